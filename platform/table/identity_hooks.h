// Where the table layer calls the identity file (identity.cpp) and the
// append batch (append_batch.cpp): after a table opened, after an append,
// around a pack and when the table closes. Internal to the table layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/table/area.h"

namespace vx::detail {

// The table of area `area` (current) opened: its identity file opened,
// created when the table keeps identities, and brought in step with the
// records. Returns a notice for OpenNotices, or "".
std::string IdentitiesOpened(int area, Area& a);
// After Append counted the new record.
void IdentityAppended(int area, Area& a);
// Before Pack moves a record: the rows of deleted records are marked.
bool IdentitiesBeforePack(int area, Area& a);
// After Pack wrote its count: the marked rows are removed.
void IdentitiesPacked(int area, Area& a);
void IdentitiesClosed(int area);
// The rows an append batch holds back are written; false when they
// cannot be.
bool IdentitiesFlushed(int area);
// Rows of the area's identity file (0: none open).
uint32_t IdentityRows(int area);
// Cuts the identity file of a table back to `rows` rows.
bool CutIdentities(const std::string& tablePath, uint32_t rows);

// At open, before the table's end is looked at: an append batch that
// never committed (append_batch.h) is undone, with a notice. False after
// an error.
bool UndoUnfinishedBatch(Area& a, std::string& notice);

}  // namespace vx::detail
