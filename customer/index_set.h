// The customer index set: the twelve index files that order VENDALUX.DBF,
// the key of each, and how the program opens, builds and re-indexes them.
//
// One index file orders the customer table, as order 1. The operation
// that opens it stores the file's code (the current index code) so that a
// failed open can rebuild that file, and sets the index label the main
// screen shows after "INDEX: ". The eight files built at start-up are open
// beside it and kept up to date by the index engine (OpenIndex).
//
// Keys. Every key is 19 characters: the first 13 characters of the key
// text, padded with blanks, then the record number right-aligned in 6,
// the whole upper-cased. The record number keeps records with equal key
// text in record-number order. Key texts:
//
//   file          key text                    key maker            codes
//   VENDALUX.IND  CUSTOMER                    KeyCustomer          1 B E
//   ZIP.IND       ZIP                         KeyZip               2
//   PHONE.IND     MAINPHONE                   KeyPhone             3
//   TYPE.IND      CUSTTYPE                    KeyType              4
//   NUMB.IND      CUSTNUMBER                  KeyNumber            5
//   LAST.IND      LASTCDATE, year first       KeyLastContact       6
//   DATE.IND      NEXTCONTAC, year first      KeyNextContact       7 F
//   SALE.IND      LASTSALE, year first        KeyLastSale          8
//   NALAST.IND    LASTCDATE as shown          KeyLastContactText   9
//   NADATE.IND    NEXTCONTAC as shown         KeyNextContactText   A
//   CITY.IND      CITY                        KeyCity              C
//   STATE.IND     STATE                       KeyState             D
//
// The year-first files sort chronologically (within one century unless
// VENDALUX_CENTURY=ON gives four-digit years); the files keyed on the
// date as shown sort by the text itself, so that FIND with a date in the
// display format matches their keys.
//
// The key makers read the record variable of the current work area and
// its record number, so they serve any table of the customer table's
// fields: the program's table in area 1, or the one a tool opens. Dates
// are read in the national format (COUNTRY, VENDALUX_CENTURY) that
// InitDates set up; a tool that keys dates calls InitDates first, as the
// program does, or its keys differ from the program's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "index/index.h"

namespace vx::customer {

// --- keys -------------------------------------------------------------------

constexpr size_t KeyTextWidth = 13;
constexpr size_t KeyNumberWidth = 6;
constexpr size_t KeyLength = KeyTextWidth + KeyNumberWidth;
// A larger record number makes a longer key, which the index engine
// refuses: the table holds at most this many customers.
constexpr uint32_t MaxIndexedRecords = 999999;

// The key of a key text and a record number.
std::string IndexKey(std::string_view text, uint32_t recNo);

// A date text in the current national format, year first: the year
// (two or four digits), a full stop, the month, a full stop, the day, so
// 12/25/91 gives 91.12.25 and 25.12.1991 gives 1991.12.25. The
// year-first format's own text is used unchanged (91/12/25). The empty
// date gives "  .  .  ".
std::string YearFirst(std::string_view displayDate);

// How a field's text becomes its key text.
enum class KeyText {
  Stored,     // the field's bytes (character fields)
  YearFirst,  // a date field, YearFirst of its display text
  Shown,      // a date field, its display text
};

// The key maker of any field of the current table's record variable. A
// field the table does not have keys as blanks.
KeyMaker FieldKeyMaker(std::string_view fieldName, KeyText form);

std::string KeyCustomer();
std::string KeyZip();
std::string KeyPhone();
std::string KeyType();
std::string KeyNumber();
std::string KeyLastContact();
std::string KeyNextContact();
std::string KeyLastSale();
std::string KeyLastContactText();
std::string KeyNextContactText();
std::string KeyCity();
std::string KeyState();

// --- the files ------------------------------------------------------------------

struct CustomerIndexFile {
  const char* file;   // as the program names it: "VENDALUX.IND"
  const char* field;  // the key field
  KeyText form;
  std::string (*keyMaker)();
  const char* codes;  // the codes of the operations that open it
};

// The twelve files, in the order of the table above.
std::span<const CustomerIndexFile> CustomerIndexFiles();
// The file of that name (without regard to case; a path before the name
// is ignored); nullptr for a name outside the set.
const CustomerIndexFile* IndexFileNamed(std::string_view fileName);
// The file a code names; nullptr for a code outside the table.
const CustomerIndexFile* IndexFileForCode(char code);

// The key text of a field in an index file as the program keys it: the
// program's own form in one of its twelve files over that field;
// otherwise the field's bytes, a date field year first. A tool that
// builds or checks a file of the set gets the program's keys this way.
KeyText KeyTextFor(std::string_view fileName, std::string_view fieldName, char fieldType);

// --- the open index ----------------------------------------------------------------

// The index label the main screen shows after "INDEX: ".
void SetIndexLabel(std::string_view label);
const std::string& IndexLabel();

// The code of the file open as order 1; ' ' before the first open.
char CurrentIndexCode();

// Makes the file the open index of the current table, as order 1 (the
// table moves to its first record), and stores the code. When the open
// fails for any reason the file is rebuilt from the table and opened
// again, with no message (RebuildCurrentIndex). A failure of that rebuild
// goes to the error reporter.
//
// Beside it, in orders 2 and up, the eight files built at start-up
// (VENDALUX, PHONE, LAST, NALAST, STATE, DATE, NADATE, CITY) are open so
// that every Add, Edit and browse edit keeps them up to date, and a pack
// rebuilds them; one that does not open is rebuilt first under its
// start-up message. ZIP, TYPE, NUMB and SALE are rebuilt when chosen.
void OpenIndex(std::string_view file, KeyMaker keyMaker, char code);

// Builds the file the current index code names and opens it as order 1.
// A code outside the table does nothing.
void RebuildCurrentIndex();

// Rebuilds the open index in place under the progress box "Re-indexing
// active index..." (with any file kept up to date beside it that a failed
// write left behind). The current record stays current. Without an open
// index nothing happens.
void ReindexActive();

// --- start-up and the re-index after an Add -----------------------------------------

// Right after the customer table is opened: builds each missing file of
// the seven below, in this order, under a progress box with its message;
// then VENDALUX.IND when missing, without a box; then opens VENDALUX.IND
// as order 1. When that open fails with one of the toolkit's own errors
// (above 200) the file is rebuilt under "INDEXING VENDALUX..."; a second
// open that still fails ends the program through the error reporter.
//   PHONE.IND   "INDEXING PHONE..."     LAST.IND    "INDEXING DATE..."
//   NALAST.IND  "INDEXING DATE..."      STATE.IND   "INDEXING STATE..."
//   DATE.IND    "INDEXING CO DATE..."   NADATE.IND  "INDEXING CO DATE..."
//   CITY.IND    "INDEXING CITY..."
void OpenCustomerIndexes();

// After an accepted Add appended a record: marks a re-index pending and
// shows the re-index under its progress box. The open indexes have
// followed the append and are kept in balance by the index engine, so
// only one that the append could not bring up to date (a failed write) is
// rebuilt from the table.
void ReindexAfterAdd();
// Before the Edit-Srch menu opens: a pending re-index is run (and
// cleared) under the progress box, as after an Add.
void ReindexIfPending();
bool ReindexPending();

}  // namespace vx::customer
