// Keys made as the application's key makers make them, for any field of
// the current table: the field's text cut or padded to 13 characters, then
// the record number right-aligned in 6, the whole upper-cased. A D field
// gives its date year first, YY.MM.DD ("  .  .  " when empty).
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
std::string FieldKey(const std::string& text, uint32_t recNo);
// YYYYMMDD (or blanks) as YY.MM.DD.
std::string YearFirst(const std::string& stored);

}  // namespace vx
