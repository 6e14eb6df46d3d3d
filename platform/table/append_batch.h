// Appends that count as one change: an import adds all its records or
// none, also when the program is killed part-way or the disk fills.
//
//   BeginAppendBatch();            // the table's state noted in a journal
//   ... Append() and WriteMemoText() as often as needed ...
//   CommitAppendBatch();           // flushed, the journal removed
//
// Until the commit, the next open of the table (in this program or any
// other of ours) and AbandonAppendBatch put the table, its memo file and
// its identity file back as they were at the start. Other dBase programs
// know nothing of the journal: they see the appends as they are made.
#pragma once

namespace vx {

// On the current table, which must be writable; false after an error
// (error reporter).
bool BeginAppendBatch();
bool CommitAppendBatch();
// False when the table could not be put back (then the next open tries again).
bool AbandonAppendBatch();
bool AppendBatchOpen();

}  // namespace vx
