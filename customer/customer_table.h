// The customer table, VENDALUX.DBF with its memo file VENDALUX.DBT, in
// work area 1 for the whole run.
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

// The record variable the customer table is bound to. It lives for the
// whole program, as the table layer requires.
extern Record CustomerRecord;

// Creates VENDALUX.DBF and VENDALUX.DBT when the table is missing, then
// opens it in the first free work area bound to CustomerRecord, with its
// index set (OpenCustomerIndexes, customer/index_set.h): from then on the
// table is in customer-name order. Failures end the program through the
// error reporter.
void OpenCustomerTable();

}  // namespace vx::customer
