/*
 * Turns date texts in the national format into year, month and day and back, and derives the dBase
 * form, day arithmetic and long dates from them. A text goes through ParseDate into a CivilDate,
 * sums go through DayNumber, and FormatDate writes the result. The format is asked from the
 * national setting at each call, so a text made under one format may not parse under another. The
 * clock source sets today and, through WindowYear, the century of two-digit years.
 */
#include "platform/entry/dates.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/core/text.h"

namespace vx {

namespace {

// The window of two-digit years: from this many years before the current
// year to (100 - this - 1) = 20 years after it.
constexpr int WindowYearsBack = 79;

// Tests and tools may replace the local clock.
std::function<ClockReading()>& clockSource() {
  // Built at the first call, so SetClockSource works even from another file's static initialisers.
  static std::function<ClockReading()> source;
  return source;
}

ClockReading LocalClock() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  ClockReading r;
  // The C library counts years from 1900 and months from 0; CivilDate holds the full year and
  // months from 1.
  r.date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  r.hour = tm.tm_hour;
  r.minute = tm.tm_min;
  r.second = tm.tm_sec;
  return r;
}

// Where the year, month and day digits sit in a display text.
struct DateLayout {
  int yearAt, yearLen, monthAt, dayAt;
};

// The year's width moves the other parts only where the year stands first: 1991/12/25 has its
// month at 5 and day at 8, 91/12/25 at 3 and 6.
DateLayout DisplayLayout() {
  const int yl = Century() ? 4 : 2;
  switch (CurrentDateOrder()) {
    case DateOrder::DayMonthYear: return {6, yl, 3, 0};
    case DateOrder::YearMonthDay: return {0, yl, yl + 1, yl + 4};
    case DateOrder::MonthDayYear: break;
  }
  return {6, yl, 0, 3};
}

// A part of a date text: -1 when it is blank, -2 when it is not digits.
int PartValue(std::string_view part) {
  part = Trim(part);
  if (part.empty()) return -1;
  int v = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return -2;
    // ParseDate passes at most four characters, so the sum stays below 10000 and cannot overflow.
    v = v * 10 + (c - '0');
  }
  return v;
}

// The text of the current width, or nullopt when it holds more than
// blanks past that width.
std::optional<std::string> FitToWidth(std::string_view text) {
  // Padding a short text lets ParseDate index both separators without a length check; surplus
  // blanks of a wider table field are cut.
  const size_t w = size_t(DateTextWidth());
  std::string t(text.substr(0, w));
  for (size_t i = w; i < text.size(); ++i)
    if (text[i] != ' ') return std::nullopt;
  t.resize(w, ' ');
  return t;
}

const char* const EnglishMonths[12] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};
// The escape is the CP437 a umlaut; it ends before the r, which is no hex digit.
const char* const GermanMonths[12] = {"Januar", "Februar", "M\x84rz",   "April",
                                      "Mai",    "Juni",    "Juli",      "August",
                                      "September", "Oktober", "November", "Dezember"};
const char* const EnglishDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
const char* const GermanDays[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                   "Donnerstag", "Freitag", "Samstag"};

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

}  // namespace

// --- the format ---------------------------------------------------

int DateTextWidth() { return Century() ? 10 : 8; }

std::string BlankDate() {
  std::string pattern = DatePicture();
  for (char& c : pattern)
    if (c == '9') c = ' ';
  return pattern;
}

std::string DatePicture() {
  const std::string year = Century() ? "9999" : "99";
  const std::string sep(1, DateSeparator());
  if (CurrentDateOrder() == DateOrder::YearMonthDay) return year + sep + "99" + sep + "99";
  return "99" + sep + "99" + sep + year;
}

// --- the clock ------------------------------------------------------

void SetClockSource(std::function<ClockReading()> source) { clockSource() = std::move(source); }

ClockReading ReadClock() { return clockSource() ? clockSource()() : LocalClock(); }

CivilDate TodayDate() { return ReadClock().date; }
std::string Today() { return FormatDate(TodayDate()); }

std::string TimeOfDay() {
  // One reading serves all three parts; separate readings could mix the minute 10:59 with the
  // seconds of 11:00.
  const ClockReading r = ReadClock();
  return TwoDigits(r.hour) + ":" + TwoDigits(r.minute) + ":" + TwoDigits(r.second);
}

// --- civil dates ----------------------------------------------------

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 0 days for an impossible month makes ValidDate refuse it whatever the day, and keeps the index
  // inside the array.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool ValidDate(const CivilDate& d) {
  return d.year >= 1 && d.year <= 9999 && d.day >= 1 && d.day <= DaysInMonth(d.year, d.month);
}

// Days from civil and back: the era-based algorithms of H. Hinnant,
// valid over the whole proleptic Gregorian calendar.
int64_t DayNumber(const CivilDate& d) {
  // Years run from March here, so that the leap day comes last: January and February belong to the
  // year before, and mp counts March as 0, February as 11.
  const int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  // Division cuts toward zero, so a negative year is shifted first to fall into the era below: -1
  // gives era -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (d.month + 9) % 12;
  // The fraction yields the days before each month: mp 1 (April) gives 155 / 5 = 31, mp 2 (May)
  // gives 308 / 5 = 61.
  const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days; 719468 days lie between 1 March of year 0 and 1 January 1970. For
  // the latter, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

CivilDate FromDayNumber(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The terms take out the leap days before the division by 365; without them the last days of an
  // era would count as year 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = int(doy - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

int DayOfWeek(const CivilDate& d) {
  const int64_t n = DayNumber(d);  // 1 January 1970 was a Thursday
  // The remainder is negative before 1970, hence the 7; the 4 is Thursday. Day -1 gives (-1 + 11)
  // % 7 = 3, a Wednesday.
  return int(((n % 7) + 7 + 4) % 7);
}

CivilDate AddDays(const CivilDate& d, int64_t days) { return FromDayNumber(DayNumber(d) + days); }

int WindowYear(int twoDigitYear) {
  const int first = TodayDate().year - WindowYearsBack;
  // The added 100 makes a negative remainder positive. In 2026 first is 1947, and 91 gives -1856 %
  // 100 = -56, so offset 44 and the year 1991.
  const int offset = ((twoDigitYear - first) % 100 + 100) % 100;
  return first + offset;
}

// --- date texts in display format -----------------------------------

bool IsBlankDate(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != DateSeparator()) return false;
  return true;
}

std::optional<CivilDate> ParseDate(std::string_view text) {
  const std::optional<std::string> fitted = FitToWidth(text);
  if (!fitted) return std::nullopt;
  const std::string& t = *fitted;
  const DateLayout at = DisplayLayout();
  const char sep = DateSeparator();
  // Only a leading year moves the first separator; the second stands three further on in each
  // order.
  const int sep1 = CurrentDateOrder() == DateOrder::YearMonthDay ? at.yearLen : 2;
  if (t[size_t(sep1)] != sep || t[size_t(sep1 + 3)] != sep) return std::nullopt;
  const std::string_view yearPart = std::string_view(t).substr(size_t(at.yearAt), size_t(at.yearLen));
  const int year = PartValue(yearPart);
  const int month = PartValue(std::string_view(t).substr(size_t(at.monthAt), 2));
  const int day = PartValue(std::string_view(t).substr(size_t(at.dayAt), 2));
  if (year < 0 || month < 0 || day < 0) return std::nullopt;  // blank or partly blank
  // A year of one or two digits is read into the window even where four
  // are shown, and one of three digits is no year: the table layer stores
  // a record's date texts the same way, so a field never takes a date
  // that the record would read differently or refuse.
  const size_t yearDigits = Trim(yearPart).size();
  // Digits are counted, not judged by value: "0091" has four and stays the year 91, while "  91"
  // has two and goes through the window.
  if (yearDigits == 3) return std::nullopt;
  CivilDate d{yearDigits <= 2 ? WindowYear(year) : year, month, day};
  if (!ValidDate(d)) return std::nullopt;
  return d;
}

bool DateTextValid(std::string_view text) { return IsBlankDate(text) || ParseDate(text); }

std::string FormatDate(const CivilDate& d) {
  char year[8];
  if (Century())
    std::snprintf(year, sizeof year, "%04d", d.year % 10000);
  else
    std::snprintf(year, sizeof year, "%02d", d.year % 100);
  const std::string sep(1, DateSeparator());
  const std::string mm = TwoDigits(d.month), dd = TwoDigits(d.day);
  switch (CurrentDateOrder()) {
    case DateOrder::DayMonthYear: return dd + sep + mm + sep + year;
    case DateOrder::YearMonthDay: return year + sep + mm + sep + dd;
    case DateOrder::MonthDayYear: break;
  }
  return mm + sep + dd + sep + year;
}

std::string CanonicalDate(std::string_view text) {
  const std::optional<CivilDate> d = ParseDate(text);
  return d ? FormatDate(*d) : BlankDate();
}

std::string DatePlus(std::string_view text, int days) {
  const std::optional<CivilDate> d = ParseDate(text);
  if (!d) return std::string(text);
  return FormatDate(AddDays(*d, days));
}

// --- dBase III storage ------------------------------------------------

std::string DateToDbf(std::string_view text) {
  const std::optional<CivilDate> d = ParseDate(text);
  if (!d) return std::string(8, ' ');
  char buf[16];
  // ParseDate yields years 1 to 9999 with the century resolved, so this writes exactly eight
  // digits under either year width.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d->year, d->month, d->day);
  return buf;
}

std::optional<CivilDate> ParseDbfDate(std::string_view s) {
  if (s.size() != 8) return std::nullopt;
  // Eight blanks, the stored empty date, fail here, and DbfToDate turns that into the blank
  // pattern.
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  auto num = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  CivilDate d{num(0, 4), num(4, 2), num(6, 2)};
  if (!ValidDate(d)) return std::nullopt;
  return d;
}

std::string DbfToDate(std::string_view yyyymmdd) {
  const std::optional<CivilDate> d = ParseDbfDate(yyyymmdd);
  return d ? FormatDate(*d) : BlankDate();
}

// --- long dates -------------------------------------------------------

std::string_view OrdinalSuffix(int day) {
  // Tested first, since the last digit alone would give 11st, 12nd and 13rd.
  if (day % 100 >= 11 && day % 100 <= 13) return "th";
  switch (day % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

std::string MonthName(int month) {
  if (month < 1 || month > 12) return {};
  return GermanDates() ? GermanMonths[month - 1] : EnglishMonths[month - 1];
}

std::string WeekdayName(int weekday) {
  if (weekday < 0 || weekday > 6) return {};
  return GermanDates() ? GermanDays[weekday] : EnglishDays[weekday];
}

std::string LongDate(const CivilDate& d) {
  if (!ValidDate(d)) return {};
  const std::string weekday = WeekdayName(DayOfWeek(d));
  const std::string day = std::to_string(d.day);
  const std::string year = std::to_string(d.year);
  if (GermanDates()) return weekday + ", den " + day + ". " + MonthName(d.month) + " " + year;
  return weekday + ", " + MonthName(d.month) + " " + day + std::string(OrdinalSuffix(d.day)) + ", " +
         year;
}

std::string LongDate(std::string_view text) {
  const std::optional<CivilDate> d = ParseDate(text);
  return d ? LongDate(*d) : std::string();
}

std::string LongDateToday() { return LongDate(TodayDate()); }

}  // namespace vx
