// The key makers of the command-line tools: the program's own
// (schema/customer_keys.h), so that an index a tool builds is the file the
// program opens, and a tool accepts every file the program builds. Each
// tool calls InitDates first, so that date keys follow COUNTRY and
// VENDALUX_CENTURY as the program's do.
#pragma once

#include <string>

#include "index/index.h"

namespace vx {

// The key maker of the named field of the current table for the index
// file: in one of the program's twelve files over its own field, the
// program's key maker for that file (NALAST.IND and NADATE.IND key the
// date as shown); otherwise the field's text, a date field year first.
// A numeric field wider than 13 characters is keyed at its full width
// (its key is longer than 19), so that no digit of its number is cut off.
// Empty when the table has no such field.
KeyMaker FieldKeyMaker(const std::string& fieldName, const std::string& indexFile);

}  // namespace vx
