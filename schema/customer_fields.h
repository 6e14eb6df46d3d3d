// The customer table, VENDALUX.DBF with its memo file VENDALUX.DBT: its
// fields, and the entry rule (kind, width, picture) the customer form
// edits each field with and the importer fits values by.
//
// Schema: 25 fields, no decimals, a record of 332 bytes on disk (the
// deletion byte and the field widths). dBase III keeps 10 characters of a
// field name; five names of the list below are longer and are stored cut
// to their first 10 (SALESPOTENT -> SALESPOTEN ...). The stored names are
// the ones every other piece of the program uses.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/entry/entry.h"
#include "platform/table/table.h"

namespace vx::customer {

struct CustomerFieldDef {
  const char* name;  // as the program asks for it
  char type;
  int length;
};

inline constexpr std::array<CustomerFieldDef, 25> CustomerFieldDefs{{
    {"CUSTOMER", 'C', 20},    {"STREET", 'C', 20},       {"CITY", 'C', 20},
    {"STATE", 'C', 2},        {"ZIP", 'C', 10},          {"MAINPHONE", 'C', 14},
    {"SECPHONE", 'C', 14},    {"CONTACT1", 'C', 20},     {"CONT1PHONE", 'C', 14},
    {"CONTACT2", 'C', 20},    {"CONT2PHONE", 'C', 14},   {"CREDITTERM", 'C', 8},
    {"CUSTNUMBER", 'C', 15},  {"CUSTTYPE", 'C', 20},     {"FIRSTCDATE", 'D', 8},
    {"LASTCDATE", 'D', 8},    {"MEMO", 'M', 10},         {"SALESPOTENT", 'C', 10},
    {"FREQ", 'C', 10},        {"NEXTCONTACT", 'D', 8},   {"NEXTCONTTIME", 'C', 10},
    {"LASTSALE", 'D', 8},     {"EXTRA2", 'C', 20},       {"LASTSALESLIT", 'D', 8},
    {"SALESPERSON", 'C', 20},
}};

constexpr std::string_view CustomerTableName = "VENDALUX";
constexpr size_t CustomerRecordSize = 332;

// The field descriptions CreateDbf is given: names cut to 10 characters.
std::vector<FieldSpec> CustomerFieldSpecs();

// --- entry rules --------------------------------------------------------------

inline constexpr const char* UpperPicture = "@!";
inline constexpr const char* PhonePicture = "(999) 999-9999";
inline constexpr const char* TimePicture = "99:99:99";

// How a field is entered: the kind of entry field, its width and picture.
struct FieldEntry {
  const char* field;  // stored field name in VENDALUX.DBF
  FieldKind kind;
  int width;            // 0 for dates: the national format's width
  const char* picture;  // nullptr: no picture (text as typed; dates and times: the toolkit's own)
};

// Every field but the memo, in table order.
inline constexpr std::array<FieldEntry, 24> FieldEntries{{
    {"CUSTOMER", FieldKind::Text, 20, UpperPicture},
    {"STREET", FieldKind::Text, 20, UpperPicture},
    {"CITY", FieldKind::Text, 20, UpperPicture},
    {"STATE", FieldKind::Text, 2, UpperPicture},
    {"ZIP", FieldKind::Text, 10, UpperPicture},
    {"MAINPHONE", FieldKind::Text, 14, PhonePicture},
    {"SECPHONE", FieldKind::Text, 14, PhonePicture},
    {"CONTACT1", FieldKind::Text, 20, UpperPicture},
    {"CONT1PHONE", FieldKind::Text, 14, PhonePicture},
    {"CONTACT2", FieldKind::Text, 20, UpperPicture},
    {"CONT2PHONE", FieldKind::Text, 14, PhonePicture},
    {"CREDITTERM", FieldKind::Text, 8, UpperPicture},
    {"CUSTNUMBER", FieldKind::Text, 15, UpperPicture},
    {"CUSTTYPE", FieldKind::Text, 20, UpperPicture},
    {"FIRSTCDATE", FieldKind::Date, 0, nullptr},
    {"LASTCDATE", FieldKind::Date, 0, nullptr},
    {"SALESPOTEN", FieldKind::Text, 10, UpperPicture},
    {"FREQ", FieldKind::Text, 10, nullptr},
    {"NEXTCONTAC", FieldKind::Date, 0, nullptr},
    {"NEXTCONTTI", FieldKind::Time, 8, TimePicture},
    {"LASTSALE", FieldKind::Date, 0, nullptr},
    {"EXTRA2", FieldKind::Text, 20, UpperPicture},
    {"LASTSALESL", FieldKind::Date, 0, nullptr},
    {"SALESPERSO", FieldKind::Text, 20, UpperPicture},
}};

// The place of a stored field name in FieldEntries; -1 for the memo and
// for a name outside the table. Usable at compile time, so that a table
// naming a field the schema lacks does not build.
constexpr int FieldEntryIndex(std::string_view field) {
  for (size_t i = 0; i < FieldEntries.size(); ++i)
    if (field == FieldEntries[i].field) return int(i);
  return -1;
}

// The entry rule of a stored field name; nullptr for the memo and for a
// name outside the table.
inline const FieldEntry* FieldEntryOf(std::string_view field) {
  const int i = FieldEntryIndex(field);
  return i < 0 ? nullptr : &FieldEntries[size_t(i)];
}

}  // namespace vx::customer
