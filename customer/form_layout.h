// The customer form's picture: where each label and field goes, in the
// order the cursor moves through them, with the width and picture the
// customer schema gives the field (schema/customer_fields.h). The form
// draws from this table and nothing else, so the screen and the entry
// order can be read in one place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/entry/entry.h"
#include "schema/customer_fields.h"

namespace vx::customer {

struct FormField {
  int row;
  int col;
  const char* label;  // written at (col,row); the value follows directly
  const char* field;  // stored field name in VENDALUX.DBF
  FieldKind kind;
  int width;            // 0 for dates: the national format's width
  const char* picture;  // nullptr: no picture (text as typed; dates and times: the toolkit's own)
};

// A form field at its place, entered by the schema's rule for the field.
consteval FormField Place(int row, int col, const char* label, const char* field) {
  const int i = FieldEntryIndex(field);
  if (i < 0) throw "the customer schema has no such field";
  const FieldEntry& e = FieldEntries[size_t(i)];
  return {row, col, label, e.field, e.kind, e.width, e.picture};
}

constexpr int FormFieldCount = 24;

// The fields in entry order: the left column of the address block, the
// phone and contact column beside it, then the lower block.
inline constexpr std::array<FormField, FormFieldCount> FormFields{{
    Place(5, 7, "CUSTOMER : ", "CUSTOMER"),
    Place(6, 7, "STREET   : ", "STREET"),
    Place(7, 7, "CITY     : ", "CITY"),
    Place(8, 7, "STATE    : ", "STATE"),
    Place(9, 7, "ZIP CODE : ", "ZIP"),
    Place(10, 7, "SALESREP : ", "SALESPERSO"),
    Place(5, 40, "MAIN   PHONE #     : ", "MAINPHONE"),
    Place(6, 40, "SECOND PHONE #     : ", "SECPHONE"),
    Place(7, 40, "1-st CONTACT NAME  : ", "CONTACT1"),
    Place(8, 40, "1-st CONTACT PHONE : ", "CONT1PHONE"),
    Place(9, 40, "2-nd CONTACT NAME  : ", "CONTACT2"),
    Place(10, 40, "2-nd CONTACT PHONE : ", "CONT2PHONE"),
    Place(11, 40, "LAST SALE LIT SENT : ", "LASTSALESL"),
    Place(13, 7, "CREDIT TERMS    :", "CREDITTERM"),
    Place(14, 7, "CUSTOMER #      :", "CUSTNUMBER"),
    Place(15, 7, "CUSTOMER TYPE   :", "CUSTTYPE"),
    Place(16, 7, "FIRST CONT DATE :", "FIRSTCDATE"),
    Place(17, 7, "LAST  CONT DATE :", "LASTCDATE"),
    Place(18, 7, "SALES POTENTIAL :", "SALESPOTEN"),
    Place(19, 7, "FREQUENCY       :", "FREQ"),
    Place(20, 7, "NEXT CONTACT    :", "NEXTCONTAC"),
    Place(21, 7, "NEXT CONT TIME  :", "NEXTCONTTI"),
    Place(22, 7, "LAST SALE       :", "LASTSALE"),
    Place(23, 7, "EXTRA INFO 1    :", "EXTRA2"),
}};

// Where the form's frame texts go.
constexpr int StatusCol = 2, StatusRow = 24;
// Where "DELETED" shows on the status line, in the gap after the count.
constexpr int DeletedOffset = 22;
constexpr int TitleCol = 25, TitleRow = 3;
inline constexpr std::string_view FormTitle = " VENDALUX CUSTOMER DATA ENTRY ";

// "Record # :  7 of 12 ... File: VENDALUX.dbf": numbers right-aligned in
// three characters, wider ones at their full width.
std::string StatusLine(uint32_t recNo, uint32_t recCount, std::string_view tableName);

}  // namespace vx::customer
