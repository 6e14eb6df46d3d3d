// The application's key makers, for vendalux-report --order: the field's
// text cut or padded to 13 characters, then the record number
// right-aligned in 6, the whole upper-cased; a D field in year-first form
// (YY.MM.DD), so the order is chronological.
#pragma once

#include <cstdint>
#include <string>

#include "platform/table/table.h"

namespace vx {

constexpr size_t OrderKeyText = 13;
constexpr size_t OrderKeyRecNo = 6;

// "12/25/91" -> "91.12.25" in the month-first format; the day-first
// formats likewise; the year-first format is used unchanged.
std::string YearFirstDate(const std::string& display);

// The 19-character key of field k of the record, numbered recNo.
std::string OrderKey(const Record& record, int k, uint32_t recNo);

}  // namespace vx
