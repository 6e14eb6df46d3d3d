// The readable text of a report form, and back: what vendalux-form
// compiles into a .rpt file and prints from one.
//
//   # comment to the end of the line
//   Signature      "DBKIT RPT V2.80"
//   Heading        "CUSTOMER ADDRESS BOOK;(by name)"
//   PageLength     66
//   DoubleSpace    no
//   ...
//   Column
//     FieldRef     1
//     FieldName    "CUSTOMER"
//     ColumnHeading "Customer"
//     Width        20
//     ...
//   End
//
// Every field of the form definition and of a column is a line "Name
// value"; a field left out keeps its default (the defaults are those of
// FormDefinition and FormColumn in report/form.h). Texts are in double
// quotes with \" \\ and \xNN (any byte, for CP437 characters) as escapes;
// numbers are 0..255; flags are yes or no. ColumnCount is the number of
// Column blocks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/form.h"

namespace vx::formtext {

struct Form {
  std::string signature = std::string(rpt::SignatureV280);
  rpt::FormDefinition def;
  std::vector<rpt::FormColumn> columns;
};

// Parses the text; on failure returns false with "line N: what" in error.
bool ParseFormText(std::string_view text, Form& form, std::string& error);

// The text of a form with a comment on every field.
std::string PrintFormText(const Form& form);

}  // namespace vx::formtext
