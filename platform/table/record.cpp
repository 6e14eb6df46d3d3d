// The record variable, the table layout and the table layer's own date
// converter (stored YYYYMMDD <-> the national display text).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/core/error.h"
#include "platform/core/national.h"
#include "platform/table/dbf_format.h"
#include "platform/table/table.h"

namespace vx {

namespace {

bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Equal bytes need no case test: key makers look fields up by name for
  // every record, mostly spelt as stored.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && std::toupper(static_cast<unsigned char>(a[i])) !=
                            std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A NUL counts as a blank here, at either end; one inside the text stays. The result is a view
// into the characters of s, so it must not outlive them.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// ---- the date format ---------------------------------------------------

// The national setting (platform/core/national.h) as the converter reads it.
struct DateFormat {
  char order = 'M';
  char separator = '/';
  bool century = false;
};

// The setting is read afresh for each conversion, so a changed national setting takes effect with
// the next date. Month-day-year needs no assignment because 'M' is the initial value.
DateFormat dateFormat() {
  DateFormat f;
  switch (CurrentDateOrder()) {
    case DateOrder::DayMonthYear: f.order = 'D'; break;
    case DateOrder::YearMonthDay: f.order = 'Y'; break;
    case DateOrder::MonthDayYear: break;
  }
  f.separator = DateSeparator();
  f.century = Century();
  return f;
}

int currentYear() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; both callers test the month earlier in the same
// condition.
int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// Empty text counts as no number: DateStored relies on this to refuse a missing part such as
// "12//91", and Record::memo to read a blank field as block 0.
bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A two-digit year in the window from 79 years back to 20 years ahead.
int windowYear(int yy) {
  // In 2024 the window starts at 1945: 45 gives 1945, while 44 first gives 1944, falls below the
  // start and becomes 2044.
  int start = currentYear() - 79;
  int y = start - start % 100 + yy;
  if (y < start) y += 100;
  return y;
}

}  // namespace

int DateWidth() { return Century() ? 10 : 8; }

// The text is as wide as DateWidth says, and DateStored turns it back into eight blanks.
std::string EmptyDate() {
  const DateFormat f = dateFormat();
  std::string y(f.century ? 4 : 2, ' ');
  std::string s = f.order == 'Y' ? y + f.separator + "  " + f.separator + "  "
                                 : std::string("  ") + f.separator + "  " + f.separator + y;
  return s;
}

// Reports and searches show a date for every record they read: the text
// is made from the stored digits without a detour through numbers' texts.
std::string DateDisplay(std::string_view stored) {
  // A blank stored date fails the digit test and so comes out as the empty display text, not as an
  // error.
  if (stored.size() != 8 || !allDigits(stored)) return EmptyDate();
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (stored[i] - '0');
    return v;
  };
  const int y = number(0, 4), m = number(4, 2), d = number(6, 2);
  // Some writers store an empty date as 00000000; no text that is not a
  // calendar date is shown as one.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return EmptyDate();
  const DateFormat f = dateFormat();
  const std::string_view year = f.century ? stored.substr(0, 4) : stored.substr(2, 2);
  const std::string_view month = stored.substr(4, 2), day = stored.substr(6, 2);
  std::string out;
  out.reserve(10);
  auto put = [&](std::string_view a, std::string_view b, std::string_view c) {
    out.append(a).append(1, f.separator).append(b).append(1, f.separator).append(c);
  };
  if (f.order == 'Y')
    put(year, month, day);
  else if (f.order == 'D')
    put(day, month, year);
  else
    put(month, day, year);
  return out;
}

// Returns eight blanks for an empty date and an empty string for text that is no date; setDate
// tells the two apart by this. A display text of nothing but blanks and separators counts as an
// empty date.
std::string DateStored(std::string_view display) {
  const DateFormat f = dateFormat();
  std::string_view t = trimBlanks(display);
  bool blank = true;
  for (char c : t)
    if (c != ' ' && c != f.separator) blank = false;
  if (blank) return std::string(8, ' ');
  // Three parts between separators, blanks inside a part allowed around
  // the digits ("12/ 5/91").
  std::string parts[3];
  int n = 0;
  for (char c : t) {
    if (c == f.separator) {
      // Stopping at the third separator also keeps n a valid index into parts.
      if (++n > 2) return {};
    } else if (c != ' ') {
      parts[n] += c;
    }
  }
  if (n != 2) return {};
  // Positions of year, month and day among the three parts: 2, 0, 1 for month-day-year, 2, 1, 0
  // for day-month-year and 0, 1, 2 for year-month-day.
  int yi = f.order == 'Y' ? 0 : 2;
  int mi = f.order == 'D' ? 1 : (f.order == 'Y' ? 1 : 0);
  int di = f.order == 'D' ? 0 : (f.order == 'Y' ? 2 : 1);
  for (auto& p : parts)
    if (!allDigits(p) || p.size() > 4) return {};
  if (parts[mi].size() > 2 || parts[di].size() > 2) return {};
  int y = std::atoi(parts[yi].c_str());
  int m = std::atoi(parts[mi].c_str());
  int d = std::atoi(parts[di].c_str());
  // One or two digits go through the window, four are taken as written, and three are refused. The
  // length of the text decides, not its value: "0091" is the year 91.
  if (parts[yi].size() <= 2) y = windowYear(y);
  else if (parts[yi].size() != 4) return {};
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

// ---- the layout ------------------------------------------------------------

TableLayout::TableLayout(std::vector<FieldInfo> fields) : fields_(std::move(fields)) {
  // Byte 0 of a record is its deletion mark, so the fields start at 1. Fields of 10 and 8 bytes
  // get the offsets 1 and 11, and the record is 19 bytes long.
  size_t offset = 1;
  hasMemo_ = false;
  for (auto& f : fields_) {
    f.offset = static_cast<int>(offset);
    offset += static_cast<size_t>(f.length);
    if (f.type == 'M') hasMemo_ = true;
  }
  recordLength_ = offset;
}

// Fields are numbered from 1, which leaves 0 for a name that is not found. Of two fields with the
// same name the first one is returned.
int TableLayout::find(std::string_view name) const {
  std::string_view n = trimBlanks(name);
  for (size_t i = 0; i < fields_.size(); ++i)
    if (sameNoCase(fields_[i].name, n)) return static_cast<int>(i + 1);
  return 0;
}

// ---- the record variable ------------------------------------------------------

Record::Record(size_t size) : bytes_(size, ' '), declared_(size) {}

// The old contents are discarded, not carried over to the new layout. Without a layout the record
// is empty, and setDeleted then does nothing.
void Record::setLayout(std::shared_ptr<const TableLayout> layout) {
  layout_ = std::move(layout);
  bytes_.assign(layout_ ? layout_->recordLength() : 0, ' ');
}

int Record::fieldNo(std::string_view name) const { return layout_ ? layout_->find(name) : 0; }

int Record::must(std::string_view name) const {
  int k = fieldNo(name);
  if (k == 0)
    RaiseError(Err::InvalidParameter, "Unknown field: " + std::string(name) + " [Record]");
  return k;
}

const FieldInfo* Record::info(int k, const char* routine) const {
  if (k == 0) return nullptr;  // an unknown name, already reported
  // The length test matters as much as the number: once it holds, each offset and length of the
  // layout lies inside bytes_, which raw, rawView and setRaw rely on without checks of their own.
  if (!layout_ || k < 1 || k > layout_->fieldCount() ||
      bytes_.size() != layout_->recordLength()) {
    RaiseError(Err::InvalidParameter,
               "Field number " + std::to_string(k) + " out of range [" + routine + "]");
    return nullptr;
  }
  return &layout_->field(k);
}

void Record::setDeleted(bool on) {
  if (!bytes_.empty()) bytes_[0] = on ? dbf::DeletedMark : dbf::LiveMark;
}

std::string Record::raw(int k) const {
  const FieldInfo* f = info(k, "Field");
  if (!f) return {};
  return bytes_.substr(static_cast<size_t>(f->offset), static_cast<size_t>(f->length));
}

// The view points into the record's own bytes: a later change of the field shows through it, and
// setLayout can leave it dangling. Use raw for a copy that stays.
std::string_view Record::rawView(int k) const {
  const FieldInfo* f = info(k, "Field");
  if (!f) return {};
  return std::string_view(bytes_).substr(static_cast<size_t>(f->offset), static_cast<size_t>(f->length));
}

void Record::setRaw(int k, std::string_view stored) {
  const FieldInfo* f = info(k, "Field");
  if (!f) return;
  // The value is cut or padded to exactly the field's length, so the replace moves no other field
  // and the record keeps its size. Since it is copied first, stored may itself be a view from
  // rawView of this record.
  std::string v(stored.substr(0, static_cast<size_t>(f->length)));
  v.resize(static_cast<size_t>(f->length), ' ');
  bytes_.replace(static_cast<size_t>(f->offset), v.size(), v);
}

void Record::setText(int k, std::string_view text) { setRaw(k, text); }

namespace {
// types is a set of accepted letters, so "NF" admits either. A null f returns false without a
// second error, because info has dealt with it.
bool typeIs(const FieldInfo* f, std::string_view types, const char* routine) {
  if (!f) return false;
  if (types.find(f->type) != std::string_view::npos) return true;
  RaiseError(Err::InvalidParameter, "Field " + f->name + " is of type " +
                                        std::string(1, f->type) + " [" + routine + "]");
  return false;
}
}  // namespace

std::string Record::date(int k) const {
  const FieldInfo* f = info(k, "Date");
  if (!typeIs(f, "D", "Date")) return {};
  return DateDisplay(raw(k));
}

// Text that is no date leaves the field as it was and returns false; blank text clears the field
// and returns true.
bool Record::setDate(int k, std::string_view display) {
  const FieldInfo* f = info(k, "SetDate");
  if (!typeIs(f, "D", "SetDate")) return false;
  std::string stored = DateStored(display);
  if (stored.empty()) return false;
  setRaw(k, stored);
  return true;
}

double Record::number(int k) const {
  const FieldInfo* f = info(k, "Number");
  if (!typeIs(f, "NF", "Number")) return 0;
  // The trimmed view points into the temporary string from raw, so it has to be copied within this
  // statement.
  std::string s(trimBlanks(raw(k)));
  if (s.empty()) return 0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // Text that strtod cannot read gives 0, among it the asterisks setNumber stores for a value that
  // is too wide. Texts such as "inf" or "nan" do parse and are turned into 0 here.
  return std::isfinite(v) ? v : 0;
}

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3). Values beyond the 32-bit range are
// held at its limits before rounding, so the cast cannot overflow.
int32_t Record::integer(int k) const {
  double v = number(k);
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::llround(v));
}

void Record::setNumber(int k, double value) {
  const FieldInfo* f = info(k, "SetNumber");
  if (!typeIs(f, "NF", "SetNumber")) return;
  char buf[64];
  if (!std::isfinite(value)) value = 0;
  int n = std::snprintf(buf, sizeof buf, "%*.*f", f->length, f->decimals, value);
  std::string s(buf);
  // True for a negative value that rounds to zero: -0.004 with two decimals prints as "-0.00",
  // which holds nothing but these characters and a minus.
  if (s.find_first_not_of(" -0.") == std::string::npos && s.find('-') != std::string::npos) {
    n = std::snprintf(buf, sizeof buf, "%*.*f", f->length, f->decimals, 0.0);  // no "-0.00"
    s = buf;
  }
  // A value too wide for the field is shown as asterisks, as dBase does.
  if (n < 0 || n > f->length) s.assign(static_cast<size_t>(f->length), '*');
  setRaw(k, s);
}

void Record::setInteger(int k, int32_t value) {
  const FieldInfo* f = info(k, "SetInteger");
  if (!typeIs(f, "NF", "SetInteger")) return;
  // A field with decimals needs its point and zeros, which setNumber writes; otherwise the digits
  // are right-aligned directly, -5 in a field of 4 becoming two blanks and "-5".
  if (f->decimals > 0) {
    setNumber(k, value);
    return;
  }
  std::string s = std::to_string(value);
  if (s.size() > static_cast<size_t>(f->length)) s.assign(static_cast<size_t>(f->length), '*');
  setRaw(k, std::string(static_cast<size_t>(f->length) - s.size(), ' ') + s);
}

// Any other character, a blank included, reads as false, so a field not yet filled in cannot be
// told from a stored F.
bool Record::logical(int k) const {
  const FieldInfo* f = info(k, "Logical");
  if (!typeIs(f, "L", "Logical")) return false;
  char c = raw(k)[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

void Record::setLogical(int k, bool value) {
  const FieldInfo* f = info(k, "SetLogical");
  if (!typeIs(f, "L", "SetLogical")) return;
  setRaw(k, value ? "T" : "F");
}

uint32_t Record::memo(int k) const {
  const FieldInfo* f = info(k, "Memo");
  if (!typeIs(f, "M", "Memo")) return 0;
  std::string s(trimBlanks(raw(k)));
  // The digit limit keeps strtoull far from overflow, but ten digits can still exceed 32 bits,
  // hence the second test. Either way the result is 0, the number that stands for no memo.
  if (!allDigits(s) || s.size() > 10) return 0;
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  return v > UINT32_MAX ? 0 : static_cast<uint32_t>(v);
}

void Record::setMemo(int k, uint32_t block) {
  const FieldInfo* f = info(k, "SetMemo");
  if (!typeIs(f, "M", "SetMemo")) return;
  // No memo is stored as a blank field, which memo reads back as 0.
  if (block == 0) {
    setRaw(k, "");
    return;
  }
  std::string s = std::to_string(block);
  size_t w = static_cast<size_t>(f->length);
  setRaw(k, s.size() >= w ? s : std::string(w - s.size(), ' ') + s);
}

// Byte 0 is blanked too, and a blank there marks a live record in dBase files, so a deleted record
// does not stay deleted. Layout and length are kept.
void Record::clear() { std::fill(bytes_.begin(), bytes_.end(), ' '); }

}  // namespace vx
