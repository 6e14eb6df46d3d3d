// The customer index set: how the program opens, builds and re-indexes
// the twelve index files of VENDALUX.DBF. The files and their keys are the
// customer schema's (schema/customer_keys.h).
//
// Exactly one index file is open on the customer table at a time, as
// order 1. The operation that opens it stores the file's code (the
// current index code) so that a failed open can rebuild that file, and
// sets the index label the main screen shows after "INDEX: ".
#pragma once

#include <string>
#include <string_view>

#include "index/index.h"
#include "schema/customer_keys.h"

namespace vx::customer {

// --- the open index ----------------------------------------------------------------

// The index label the main screen shows after "INDEX: ".
void SetIndexLabel(std::string_view label);
const std::string& IndexLabel();

// The code of the file open as order 1; ' ' before the first open.
char CurrentIndexCode();

// Makes the file the only open index of the current table, as order 1
// (the table moves to its first record), and stores the code. When the
// open fails for any reason the file is rebuilt from the table and opened
// again, with no message (RebuildCurrentIndex). A failure of that rebuild
// goes to the error reporter.
void OpenIndex(std::string_view file, KeyMaker keyMaker, char code);

// Builds the file the current index code names and opens it as order 1.
// A code outside the table does nothing.
void RebuildCurrentIndex();

// Rebuilds the open index in place under the progress box "Re-indexing
// active index...". The current record stays current. Without an open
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
// re-indexes the open index at once. The open index has followed the
// append, so it is rebuilt from its own entries (ReindexFromOpenIndexes),
// from the table when they cannot give the file (an append whose key did
// not reach the index among them); the file is the one ReindexActive
// writes.
void ReindexAfterAdd();
// Before the Edit-Srch menu opens: a pending re-index is run (and
// cleared) under the progress box, as after an Add.
void ReindexIfPending();
bool ReindexPending();

}  // namespace vx::customer
