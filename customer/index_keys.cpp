// The keys of the customer index set and the table of its files.
#include <algorithm>
#include <array>
#include <vector>

#include "customer/index_set.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"

namespace vx::customer {

namespace {

// Positions in a date text of the national format: "12/25/91",
// "25.12.1991". The year follows the second separator.
constexpr size_t FirstPartAt = 0, SecondPartAt = 3, YearAt = 6, PartWidth = 2;
constexpr size_t ShortDateWidth = 8;
// Blanks sort below digits, so customers without a date come before every dated one in a
// year-first index.
constexpr std::string_view EmptyYearFirst = "  .  .  ";

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool allBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A key maker bound to a field by name. The field's number is looked up
// once per table: a key maker runs for every record a build reads.
class FieldKey {
 public:
  FieldKey(std::string_view name, KeyText form) : name_(name), form_(form) {}

  // With no current record the text is empty, and the key is then blanks followed by the record
  // number.
  std::string operator()() const {
    const Record* rec = CurrentRecord();
    return IndexKey(rec ? keyText(*rec) : std::string(), RecNo());
  }

 private:
  // A field the table lacks gives an empty text rather than an error, so such keys differ only in
  // their record number.
  std::string keyText(const Record& rec) const {
    const int k = fieldNumber(rec);
    if (k == 0) return {};
    switch (form_) {
      case KeyText::Stored: return rec.raw(k);
      case KeyText::YearFirst: return YearFirst(rec.date(k));
      case KeyText::Shown: return rec.date(k);
    }
    return {};
  }
  int fieldNumber(const Record& rec) const {
    const TableLayout* layout = rec.layout().get();
    if (!layout) return 0;
    // The cached number is trusted only while the same name still stands at that position, so a
    // table with another layout causes a new lookup.
    if (cachedNo_ > 0 && cachedNo_ <= layout->fieldCount() && layout->field(cachedNo_).name == name_)
      return cachedNo_;
    cachedNo_ = layout->find(name_);
    // The check above compares exactly, so keeping a different spelling here would make it fail
    // and repeat the lookup for every record.
    if (cachedNo_ > 0) name_ = layout->field(cachedNo_).name;  // as the table spells it
    return cachedNo_;
  }

  mutable std::string name_;
  KeyText form_;
  mutable int cachedNo_ = 0;
};

// The program's twelve key makers, one object each for the whole run.
const FieldKey& programKey(size_t i);

// The row order is fixed by the numbers that KeyCustomer to KeyState pass to programKey. Each
// character of the last column is a code of its own: '1', 'B' and 'E' all lead to VENDALUX.IND.
constexpr std::array<CustomerIndexFile, 12> Files{{
    {"VENDALUX.IND", "CUSTOMER", KeyText::Stored, KeyCustomer, "1BE"},
    {"ZIP.IND", "ZIP", KeyText::Stored, KeyZip, "2"},
    {"PHONE.IND", "MAINPHONE", KeyText::Stored, KeyPhone, "3"},
    {"TYPE.IND", "CUSTTYPE", KeyText::Stored, KeyType, "4"},
    {"NUMB.IND", "CUSTNUMBER", KeyText::Stored, KeyNumber, "5"},
    {"LAST.IND", "LASTCDATE", KeyText::YearFirst, KeyLastContact, "6"},
    {"DATE.IND", "NEXTCONTAC", KeyText::YearFirst, KeyNextContact, "7F"},
    {"SALE.IND", "LASTSALE", KeyText::YearFirst, KeyLastSale, "8"},
    {"NALAST.IND", "LASTCDATE", KeyText::Shown, KeyLastContactText, "9"},
    {"NADATE.IND", "NEXTCONTAC", KeyText::Shown, KeyNextContactText, "A"},
    {"CITY.IND", "CITY", KeyText::Stored, KeyCity, "C"},
    {"STATE.IND", "STATE", KeyText::Stored, KeyState, "D"},
}};

// Built from Files on the first call, so key i reads the field of row i. The index is not checked
// and must be 0 to 11.
const FieldKey& programKey(size_t i) {
  static const std::vector<FieldKey> keys = [] {
    std::vector<FieldKey> k;
    for (const CustomerIndexFile& f : Files) k.emplace_back(f.field, f.form);
    return k;
  }();
  return keys[i];
}

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool sameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

// The file name without its directory, with ".IND" when it has no
// extension (as the index engine completes it).
std::string indexFileName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // The directory is already gone, so a dot in its name does not count: "data.old/CITY" becomes
  // "CITY.IND".
  if (name.find('.') == std::string::npos) name += ".IND";
  return name;
}

}  // namespace

// The text is cut or padded to KeyTextWidth, and the record number is set to the right of its
// field. The leading blanks make text order agree with number order: " 9" sorts before "10".
std::string IndexKey(std::string_view text, uint32_t recNo) {
  std::string key(text.substr(0, std::min(text.size(), KeyTextWidth)));
  key.resize(KeyTextWidth, ' ');
  const std::string number = std::to_string(recNo);
  if (number.size() < KeyNumberWidth) key.append(KeyNumberWidth - number.size(), ' ');
  key += number;
  for (char& c : key) c = upperAscii(c);
  return key;
}

// Turns a shown date into text that sorts by time: "12/25/91" in month-day-year order gives
// "91.12.25", and "25.12.1991" in day-month-year order gives "1991.12.25".
std::string YearFirst(std::string_view d) {
  if (allBlank(d) || d == BlankDate()) return std::string(EmptyYearFirst);
  // A shorter text is passed on unchanged, since substr throws when its start lies beyond the end.
  if (d.size() < ShortDateWidth) return std::string(d);
  const std::string year(d.substr(YearAt));
  const std::string first(d.substr(FirstPartAt, PartWidth)), second(d.substr(SecondPartAt, PartWidth));
  switch (CurrentDateOrder()) {
    case DateOrder::YearMonthDay: return std::string(d);
    case DateOrder::DayMonthYear: return year + "." + second + "." + first;
    case DateOrder::MonthDayYear: break;
  }
  return year + "." + first + "." + second;
}

// The key maker returned holds its own copy of the name and its own cached field number, apart
// from the program's twelve.
KeyMaker FieldKeyMaker(std::string_view fieldName, KeyText form) { return FieldKey(fieldName, form); }

std::string KeyCustomer() { return programKey(0)(); }
std::string KeyZip() { return programKey(1)(); }
std::string KeyPhone() { return programKey(2)(); }
std::string KeyType() { return programKey(3)(); }
std::string KeyNumber() { return programKey(4)(); }
std::string KeyLastContact() { return programKey(5)(); }
std::string KeyNextContact() { return programKey(6)(); }
std::string KeyLastSale() { return programKey(7)(); }
std::string KeyLastContactText() { return programKey(8)(); }
std::string KeyNextContactText() { return programKey(9)(); }
std::string KeyCity() { return programKey(10)(); }
std::string KeyState() { return programKey(11)(); }

std::span<const CustomerIndexFile> CustomerIndexFiles() { return Files; }

// The result points into Files, so two spellings of one file give the same pointer, which sameFile
// in index_set.cpp relies on.
const CustomerIndexFile* IndexFileNamed(std::string_view fileName) {
  const std::string name = indexFileName(fileName);
  for (const CustomerIndexFile& f : Files)
    if (sameNoCase(name, f.file)) return &f;
  return nullptr;
}

// Codes match by exact case. The blank code held before an index is opened finds nothing, and
// RebuildCurrentIndex then returns without building.
const CustomerIndexFile* IndexFileForCode(char code) {
  for (const CustomerIndexFile& f : Files)
    if (std::string_view(f.codes).find(code) != std::string_view::npos && code != '\0') return &f;
  return nullptr;
}

// The table decides first, because LASTCDATE is year-first in LAST.IND but as shown in NALAST.IND.
// For other pairs of file and field, type 'D' alone selects year-first.
KeyText KeyTextFor(std::string_view fileName, std::string_view fieldName, char fieldType) {
  if (const CustomerIndexFile* f = IndexFileNamed(fileName); f && sameNoCase(fieldName, f->field)) return f->form;
  return fieldType == 'D' ? KeyText::YearFirst : KeyText::Stored;
}

}  // namespace vx::customer
