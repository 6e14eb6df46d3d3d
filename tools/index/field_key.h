// Keys made as the application's key makers make them, for any field of
// the current table: the field's text cut or padded to 13 characters, then
// the record number right-aligned in 6, the whole upper-cased. A D field
// gives its date as shown, turned year first (12/25/91 -> 91.12.25), so the
// order is chronological. vendalux-index and vendalux-report both key with
// these, so an index one of them builds serves the other.
#pragma once

#include <string>

#include "index/index.h"

namespace vx {

constexpr size_t FieldKeyTextWidth = 13;
constexpr size_t FieldKeyNumberWidth = 6;

// The key maker for the named field of the current table; empty when the
// table has no such field.
KeyMaker FieldKeyMaker(const std::string& fieldName);

// The key of a field text and a record number, as the key maker makes it.
// An N field wider than 13 characters is keyed at its full width (its key
// is longer than 19), so that no digit of its number is cut off.
std::string FieldKey(const std::string& text, uint32_t recNo, size_t textWidth = FieldKeyTextWidth);
// A date text in the current national format, year first: the year, a
// full stop, the month, a full stop, the day ("  .  .  " when empty); the
// year-first format is used unchanged.
std::string YearFirst(const std::string& display);

}  // namespace vx
