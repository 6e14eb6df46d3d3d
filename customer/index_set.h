// The customer index set: how the program opens, builds and re-indexes
// the twelve index files of VENDALUX.DBF. The files and their keys are the
// customer schema's (schema/customer_keys.h).
//
// One index file orders the customer table, as order 1. The operation
// that opens it stores the file's code (the current index code) so that a
// failed open can rebuild that file, and sets the index label the main
// screen shows after "INDEX: ". The eight files built at start-up are open
// beside it and kept up to date by the index engine (OpenIndex).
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
