// The index engine: binary-tree index files (index/format.h) over the
// dBase III tables of the table layer's work areas.
//
// Each work area carries up to 16 open indexes in numbered slots; slot 1
// is the controlling index that GoTop, GoBottom, SKIP and FIND follow.
// Every open index of an area follows the table's appends and replaces,
// and stays in balance as it does: keys inserted in order do not make a
// chain of the tree.
//
// An index specification is a file name (".IND" added when the name has
// no ".") followed by option words in any order and case: " NOCACHE" (no
// node cache for slot 1), " SOUNDEX" (Soundex keys), " DESCENDING"
// (complemented keys: an ascending walk gives descending strings). An
// index must be opened with the options it was built with.
//
// Errors go to the platform's error reporter with the engine's codes and
// messages. With error display off the public operation is abandoned and
// the caller reads ErrorCode(); Set_Index_To, SET_ORDER_TO, FIND,
// Index_On, MakeIndex and REINDEX clear the code first.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vx {

constexpr int MaxIndexSlots = 16;

// Returns the key of the table's current record; always the index's key
// length. Empty: no key maker.
using KeyMaker = std::function<std::string()>;

// Registers the engine with the table layer (SetIndexHooks). Idempotent.
void InitIndexEngine();

// Opens the index into slot `order` (1..16) of the current area, replacing
// what was there; an empty specification closes the slot. Opening into
// slot 1 moves the table to its first record in index order.
void Set_Index_To(const std::string& spec, KeyMaker keyMaker, int order);
// Makes the index opened into slot `order` the controlling index.
void SET_ORDER_TO(int order);
// 1..16, or 0 when the current area has no open index.
int CurrentOrder();
// Closes every index of the current area.
void CloseIndexes();
// Closes every index of every area (program exit).
void CloseAllIndexes();

// Builds the file and opens it as the only index of the current area.
void Index_On(const std::string& spec, KeyMaker keyMaker);
// Builds (or rebuilds) the file; leaves nothing open and the table where
// it was. The new file is written beside the index (VENDALUX.IN$ for
// VENDALUX.IND) and renamed over it only when complete: a build that
// fails or is stopped leaves the old index file as it was.
void MakeIndex(const std::string& spec, KeyMaker keyMaker);
// Removes what a build stopped by a crash leaves: the new file of the
// index of that specification and the sort's work file. Only for a
// directory no other program builds in (the table's lock says so).
void RemoveBuildLeftovers(const std::string& spec);
// How many threads a build may sort on (0, the default: one per core).
// The file built is the same whatever the number.
void SetSortThreads(unsigned threads);
// Rebuilds every open index of the current area and reopens each in its
// slot with its options; the controlling order is kept.
void REINDEX();
// REINDEX of the controlling index alone (and of any open index that a
// failed append or replace left out of step with the table): the other
// indexes, which have followed every change, stay open as they are.
void ReindexControlling();
// Only the open indexes that a failed append or replace left out of step.
void ReindexOutOfStep();
// REINDEX for indexes the caller knows to be in step with the table (open
// and following every change since they were built): each index's entries
// are taken from an in-order walk of the open index, without reading the
// table or sorting, when it holds one entry for each record and every key
// is strictly greater than the one before it; any other index, or one
// whose walk meets a read problem, is built from the table. The files are
// byte for byte those REINDEX writes from a table the indexes agree with;
// an index whose keys no longer agree with the table keeps them.
void ReindexFromOpenIndexes();

// Searches the controlling index for the first visible entry whose key
// starts with `key`; found: the table is on it; not found: end of file.
void FIND(const std::string& key);
// The first visible record whose key starts with `key` or, failing that,
// sorts after it (end of file when none); Found() tells which.
void SeekNearest(const std::string& key);
// The result of the last FIND or SeekNearest.
bool Found();

// The integrity check. Findings are readable sentences, empty when the
// index keeps every rule of its format: one node per record, links agree,
// left subtrees strictly smaller, equal keys to the right, FirstRec and
// LastRec, EntryCount, file size; against the table also every record's
// key. The index in `slot` (1..16, the current arrangement) of the current
// area, checked as it is on disk and in memory.
std::vector<std::string> CheckIndex(int slot = 1);

// Options for checking or building a file outside the open slots.
struct IndexFileOptions {
  bool soundex = false;
  bool descending = false;
};
// Checks an index file (closed, or open: it is read as it is on disk)
// against the table of the current area, whose keys the key maker gives
// (an empty key maker checks only the tree rules and the header). The
// table is left where it was.
std::vector<std::string> CheckIndexFile(const std::string& fileName, KeyMaker keyMaker,
                                        IndexFileOptions options = {});

}  // namespace vx
