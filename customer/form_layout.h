// The customer form's picture: where each label and field goes, how wide
// the field is and which picture it takes, in the order the cursor moves
// through them. The form draws from this table and nothing else, so the
// screen and the entry order can be read in one place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/entry/entry.h"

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

constexpr int FormFieldCount = 24;

// The fields in entry order: the left column of the address block, the
// phone and contact column beside it, then the lower block.
inline constexpr std::array<FormField, FormFieldCount> FormFields{{
    {5, 7, "CUSTOMER : ", "CUSTOMER", FieldKind::Text, 20, "@!"},
    {6, 7, "STREET   : ", "STREET", FieldKind::Text, 20, "@!"},
    {7, 7, "CITY     : ", "CITY", FieldKind::Text, 20, "@!"},
    {8, 7, "STATE    : ", "STATE", FieldKind::Text, 2, "@!"},
    {9, 7, "ZIP CODE : ", "ZIP", FieldKind::Text, 10, "@!"},
    {10, 7, "SALESREP : ", "SALESPERSO", FieldKind::Text, 20, "@!"},
    {5, 40, "MAIN   PHONE #     : ", "MAINPHONE", FieldKind::Text, 14, "(999) 999-9999"},
    {6, 40, "SECOND PHONE #     : ", "SECPHONE", FieldKind::Text, 14, "(999) 999-9999"},
    {7, 40, "1-st CONTACT NAME  : ", "CONTACT1", FieldKind::Text, 20, "@!"},
    {8, 40, "1-st CONTACT PHONE : ", "CONT1PHONE", FieldKind::Text, 14, "(999) 999-9999"},
    {9, 40, "2-nd CONTACT NAME  : ", "CONTACT2", FieldKind::Text, 20, "@!"},
    {10, 40, "2-nd CONTACT PHONE : ", "CONT2PHONE", FieldKind::Text, 14, "(999) 999-9999"},
    {11, 40, "LAST SALE LIT SENT : ", "LASTSALESL", FieldKind::Date, 0, nullptr},
    {13, 7, "CREDIT TERMS    :", "CREDITTERM", FieldKind::Text, 8, "@!"},
    {14, 7, "CUSTOMER #      :", "CUSTNUMBER", FieldKind::Text, 15, "@!"},
    {15, 7, "CUSTOMER TYPE   :", "CUSTTYPE", FieldKind::Text, 20, "@!"},
    {16, 7, "FIRST CONT DATE :", "FIRSTCDATE", FieldKind::Date, 0, nullptr},
    {17, 7, "LAST  CONT DATE :", "LASTCDATE", FieldKind::Date, 0, nullptr},
    {18, 7, "SALES POTENTIAL :", "SALESPOTEN", FieldKind::Text, 10, "@!"},
    {19, 7, "FREQUENCY       :", "FREQ", FieldKind::Text, 10, nullptr},
    {20, 7, "NEXT CONTACT    :", "NEXTCONTAC", FieldKind::Date, 0, nullptr},
    {21, 7, "NEXT CONT TIME  :", "NEXTCONTTI", FieldKind::Time, 8, "99:99:99"},
    {22, 7, "LAST SALE       :", "LASTSALE", FieldKind::Date, 0, nullptr},
    {23, 7, "EXTRA INFO 1    :", "EXTRA2", FieldKind::Text, 20, "@!"},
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
