// Dates and the time of day.
//
// The program holds and compares dates as text in the current national
// format (the "display format"), as dBase did: "12/25/91" by default, and
// the empty date is the format's pattern of blanks, "  /  /  ". dBase III
// tables store dates as YYYYMMDD whatever is shown; DateToDbf / DbfToDate
// convert between the two.
//
// The format follows the national setting (platform/core/national.h:
// COUNTRY and VENDALUX_CENTURY, set once at start by InitDates), which the
// table layer's record date texts read too. VENDALUX_CENTURY=ON shows
// four-digit years (12/25/1991, width 10). A two-digit year is read into
// the century window: from 79 years before the current year to 20 years
// after it, so in 2026 "47" is 1947 and "46" is 2046.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/national.h"

namespace vx {

struct CivilDate {
  int year = 0;  // four digits
  int month = 0;  // 1..12
  int day = 0;  // 1..31
  bool operator==(const CivilDate&) const = default;
};

// A moment of the local clock.
struct ClockReading {
  CivilDate date;
  int hour = 0, minute = 0, second = 0;
};

// --- the format -------------------------------------------------------
// Width of a date text in the current format: 8, or 10 with the century.
int DateTextWidth();
// The empty date: "  /  /  ", "  .  .  ", "  /  /    " ...
std::string BlankDate();
// The entry-field picture of a date: "99/99/99", "99.99.9999" ...
std::string DatePicture();

// --- the clock ------------------------------------------------------
// The local clock by default; tests and tools may replace it (an empty
// function restores the local clock).
void SetClockSource(std::function<ClockReading()> source);
ClockReading ReadClock();

// Today's date in display format.
std::string Today();
CivilDate TodayDate();
// The time of day as HH:MM:SS.
std::string TimeOfDay();

// --- civil dates ----------------------------------------------------
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool ValidDate(const CivilDate& d);
// Days since 1 January 1970 (negative before); and back.
int64_t DayNumber(const CivilDate& d);
CivilDate FromDayNumber(int64_t days);
// 0 Sunday .. 6 Saturday.
int DayOfWeek(const CivilDate& d);
CivilDate AddDays(const CivilDate& d, int64_t days);
// The four-digit year of a two-digit one, in the century window around
// the current year.
int WindowYear(int twoDigitYear);

// --- date texts in display format -----------------------------------
// True for a text of blanks and date separators only: the blank pattern
// of either width, or a blanked table field of 10 blanks.
bool IsBlankDate(std::string_view text);
// The date a display text names; nullopt for the blank date and for any
// text that is not a possible date (13/01/91, 02/30/91, 1x/01/91). Each
// part may be padded with blanks (" 1/ 5/91"); a part of blanks only is
// refused unless every part is blank.
std::optional<CivilDate> ParseDate(std::string_view text);
// A blank date or a possible one: what an entry field accepts. With
// four-digit years shown, a year typed with one or two digits is read
// into the century window ("12/25/91  " is 1991) and one of three digits
// is refused, as the table layer reads a record's date texts.
bool DateTextValid(std::string_view text);
// The display text of the date a text names, in the format's own digits
// (" 1/ 5/91" gives "01/05/91"); the blank date for anything else.
std::string CanonicalDate(std::string_view text);
std::string FormatDate(const CivilDate& d);
// text + days, across month and year ends; the blank date and texts that
// are not dates come back unchanged.
std::string DatePlus(std::string_view text, int days);

// --- dBase III storage (YYYYMMDD) -----------------------------------
// "19911225" for 12/25/91; 8 blanks for the blank date or a text that is
// not a date.
std::string DateToDbf(std::string_view text);
// The display text of a stored date; the blank date for blanks, an empty
// text, or bytes that are not a possible date (stored bytes are never
// trusted).
std::string DbfToDate(std::string_view yyyymmdd);
std::optional<CivilDate> ParseDbfDate(std::string_view yyyymmdd);

// --- long dates -----------------------------------------------------
// "Monday, March 4th, 1991"; with the German setting
// "Montag, den 4. März 1991" (CP437 bytes). Empty for a blank or
// impossible date.
std::string LongDate(const CivilDate& d);
std::string LongDate(std::string_view text);
std::string LongDateToday();
// "st", "nd", "rd" or "th" for a day of the month.
std::string_view OrdinalSuffix(int day);
// Month and weekday names of the current language (month 1..12,
// weekday 0 Sunday .. 6 Saturday).
std::string MonthName(int month);
std::string WeekdayName(int weekday);

}  // namespace vx
