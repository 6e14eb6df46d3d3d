// The keys of the customer index set and the table of its files.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/text.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "schema/customer_keys.h"

namespace vx::customer {

namespace {

// Positions in a date text of the national format: "12/25/91",
// "25.12.1991". The year follows the second separator.
constexpr size_t FirstPartAt = 0, SecondPartAt = 3, YearAt = 6, PartWidth = 2;
constexpr size_t ShortDateWidth = 8;
constexpr std::string_view EmptyYearFirst = "  .  .  ";

bool allBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The text of a stored date (YYYYMMDD) for a key, in the national
// format of the dates unit: as shown, or year first. The same texts as
// YearFirst(display) and the display text, made from the stored bytes at
// once: a key maker runs for every record an index build reads.
constexpr size_t MaxDateText = 10;

size_t dateKeyText(std::string_view stored, KeyText form, char* out) {
  const std::optional<CivilDate> d = ParseDbfDate(stored);
  if (!d) {
    const std::string blank = form == KeyText::YearFirst ? std::string(EmptyYearFirst) : BlankDate();
    const size_t n = std::min(blank.size(), MaxDateText);
    blank.copy(out, n);
    return n;
  }
  const DateOrder order = CurrentDateOrder();
  const char sep = form == KeyText::YearFirst && order != DateOrder::YearMonthDay ? '.' : DateSeparator();
  char* p = out;
  auto two = [&](int v) {
    *p++ = char('0' + v / 10 % 10);
    *p++ = char('0' + v % 10);
  };
  auto year = [&] {
    if (Century()) two(d->year / 100);
    two(d->year % 100);
  };
  auto part = [&](auto&& write) {
    if (p != out) *p++ = sep;
    write();
  };
  auto month = [&] { two(d->month); };
  auto day = [&] { two(d->day); };
  if (form == KeyText::YearFirst || order == DateOrder::YearMonthDay) {
    part(year), part(month), part(day);
  } else if (order == DateOrder::DayMonthYear) {
    part(day), part(month), part(year);
  } else {
    part(month), part(day), part(year);
  }
  return size_t(p - out);
}

// A key maker bound to a field by name. The field's number is looked up
// once per table.
class FieldKey {
 public:
  FieldKey(std::string_view name, KeyText form) : name_(name), form_(form) {}

  std::string operator()() const {
    const Record* rec = CurrentRecord();
    const int k = rec ? fieldNumber(*rec) : 0;
    if (k == 0) return IndexKey({}, RecNo());
    const FieldInfo& f = rec->layout()->field(k);
    const std::string_view bytes(rec->data() + f.offset, size_t(f.length));
    if (form_ == KeyText::Stored) return IndexKey(bytes, RecNo());
    char text[MaxDateText];
    return IndexKey({text, dateKeyText(bytes, form_, text)}, RecNo());
  }

 private:
  // The layout is kept alive with the number found in it, so the same
  // address is the same table.
  int fieldNumber(const Record& rec) const {
    const std::shared_ptr<const TableLayout>& layout = rec.layout();
    if (layout != layout_) {
      layout_ = layout;
      fieldNo_ = layout ? layout->find(name_) : 0;
    }
    return fieldNo_;
  }

  std::string name_;
  KeyText form_;
  mutable std::shared_ptr<const TableLayout> layout_;
  mutable int fieldNo_ = 0;
};

// The program's twelve key makers, one object each for the whole run.
const FieldKey& programKey(size_t i);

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

const FieldKey& programKey(size_t i) {
  static const std::vector<FieldKey> keys = [] {
    std::vector<FieldKey> k;
    for (const CustomerIndexFile& f : Files) k.emplace_back(f.field, f.form);
    return k;
  }();
  return keys[i];
}

bool sameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAsciiChar(x) == UpperAsciiChar(y); });
}

// The file name without its directory, with ".IND" when it has no
// extension (as the index engine completes it).
std::string indexFileName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (name.find('.') == std::string::npos) name += ".IND";
  return name;
}

}  // namespace

std::string IndexKey(std::string_view text, uint32_t recNo) {
  std::string key(KeyLength, ' ');
  const size_t n = std::min(text.size(), KeyTextWidth);
  for (size_t i = 0; i < n; ++i) key[i] = UpperAsciiChar(text[i]);
  if (recNo > MaxIndexedRecords) return key.substr(0, KeyTextWidth) + std::to_string(recNo);
  for (size_t at = KeyLength; at > KeyTextWidth; recNo /= 10) {
    key[--at] = char('0' + recNo % 10);
    if (recNo < 10) break;
  }
  return key;
}

std::string YearFirst(std::string_view d) {
  if (allBlank(d) || d == BlankDate()) return std::string(EmptyYearFirst);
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

const CustomerIndexFile* IndexFileNamed(std::string_view fileName) {
  const std::string name = indexFileName(fileName);
  for (const CustomerIndexFile& f : Files)
    if (sameNoCase(name, f.file)) return &f;
  return nullptr;
}

const CustomerIndexFile* IndexFileForCode(char code) {
  for (const CustomerIndexFile& f : Files)
    if (std::string_view(f.codes).find(code) != std::string_view::npos && code != '\0') return &f;
  return nullptr;
}

KeyText KeyTextFor(std::string_view fileName, std::string_view fieldName, char fieldType) {
  if (const CustomerIndexFile* f = IndexFileNamed(fileName); f && sameNoCase(fieldName, f->field)) return f->form;
  return fieldType == 'D' ? KeyText::YearFirst : KeyText::Stored;
}

}  // namespace vx::customer
