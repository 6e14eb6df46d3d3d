// The customer schema's keys: the twelve index files that order
// VENDALUX.DBF, the key of each and the key makers that make them. The
// program (customer/index_set.h), the tools and the importer all key the
// customer table through this one table, so an index one of them builds
// is the file the others open. Nothing here draws or holds screen state.
//
// Keys. Every key is 19 characters: the first 13 characters of the key
// text, padded with blanks, then the record number right-aligned in 6,
// the whole upper-cased. The record number keeps records with equal key
// text in record-number order. Key texts:
//
//   file          key text                    key maker            codes
//   VENDALUX.IND  CUSTOMER                    KeyCustomer          1 B E
//   ZIP.IND       ZIP                         KeyZip               2
//   PHONE.IND     MAINPHONE                   KeyPhone             3
//   TYPE.IND      CUSTTYPE                    KeyType              4
//   NUMB.IND      CUSTNUMBER                  KeyNumber            5
//   LAST.IND      LASTCDATE, year first       KeyLastContact       6
//   DATE.IND      NEXTCONTAC, year first      KeyNextContact       7 F
//   SALE.IND      LASTSALE, year first        KeyLastSale          8
//   NALAST.IND    LASTCDATE as shown          KeyLastContactText   9
//   NADATE.IND    NEXTCONTAC as shown         KeyNextContactText   A
//   CITY.IND      CITY                        KeyCity              C
//   STATE.IND     STATE                       KeyState             D
//
// The year-first files sort chronologically (within one century unless
// VENDALUX_CENTURY=ON gives four-digit years); the files keyed on the
// date as shown sort by the text itself, so that FIND with a date in the
// display format matches their keys.
//
// The key makers read the record variable of the current work area and
// its record number, so they serve any table of the customer table's
// fields: the program's table in area 1, or the one a tool opens. Dates
// are read in the national format (COUNTRY, VENDALUX_CENTURY) that
// InitDates set up; a tool that keys dates calls InitDates first, as the
// program does, or its keys differ from the program's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "index/index.h"

namespace vx::customer {

// --- keys -------------------------------------------------------------------

constexpr size_t KeyTextWidth = 13;
constexpr size_t KeyNumberWidth = 6;
constexpr size_t KeyLength = KeyTextWidth + KeyNumberWidth;
// A larger record number makes a longer key, which the index engine
// refuses: the table holds at most this many customers.
constexpr uint32_t MaxIndexedRecords = 999999;

// The key of a key text and a record number.
std::string IndexKey(std::string_view text, uint32_t recNo);

// A date text in the current national format, year first: the year
// (two or four digits), a full stop, the month, a full stop, the day, so
// 12/25/91 gives 91.12.25 and 25.12.1991 gives 1991.12.25. The
// year-first format's own text is used unchanged (91/12/25). The empty
// date gives "  .  .  ".
std::string YearFirst(std::string_view displayDate);

// How a field's text becomes its key text.
enum class KeyText {
  Stored,     // the field's bytes (character fields)
  YearFirst,  // a date field, YearFirst of its display text
  Shown,      // a date field, its display text
};

// The key maker of any field of the current table's record variable. A
// field the table does not have keys as blanks.
KeyMaker FieldKeyMaker(std::string_view fieldName, KeyText form);

std::string KeyCustomer();
std::string KeyZip();
std::string KeyPhone();
std::string KeyType();
std::string KeyNumber();
std::string KeyLastContact();
std::string KeyNextContact();
std::string KeyLastSale();
std::string KeyLastContactText();
std::string KeyNextContactText();
std::string KeyCity();
std::string KeyState();

// --- the files ------------------------------------------------------------------

struct CustomerIndexFile {
  const char* file;   // as the program names it: "VENDALUX.IND"
  const char* field;  // the key field
  KeyText form;
  std::string (*keyMaker)();
  const char* codes;  // the codes of the operations that open it
};

// The twelve files, in the order of the table above.
std::span<const CustomerIndexFile> CustomerIndexFiles();
// The file of that name (without regard to case; a path before the name
// is ignored); nullptr for a name outside the set.
const CustomerIndexFile* IndexFileNamed(std::string_view fileName);
// The file a code names; nullptr for a code outside the table.
const CustomerIndexFile* IndexFileForCode(char code);

// The key text of a field in an index file as the program keys it: the
// program's own form in one of its twelve files over that field;
// otherwise the field's bytes, a date field year first. A tool that
// builds or checks a file of the set gets the program's keys this way.
KeyText KeyTextFor(std::string_view fileName, std::string_view fieldName, char fieldType);

}  // namespace vx::customer
