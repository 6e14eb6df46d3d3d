// The national setting: how dates are written and which letters a word has,
// chosen by the DOS country code (COUNTRY) and VENDALUX_CENTURY.
//
//   code          order  separator  example   long date
//   1 (default)   M D Y  /          12/25/91  English
//   44, 33, 39    D M Y  /          25/12/91  English
//   49            D M Y  .          25.12.91  German (also CP437 upper-casing)
//   81            Y M D  /          91/12/25  English
//
// Any other code gives the default. VENDALUX_CENTURY=ON (in any case)
// shows four-digit years. The environment is read here and nowhere else:
// at the first use, and again by InitDates. Every piece that shows,
// stores or keys a date (the table layer's record texts, the dates unit
// and its entry fields) reads this one setting, so they always agree.
#pragma once

namespace vx {

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// Reads COUNTRY and VENDALUX_CENTURY from the environment (again).
void InitDates();
// Sets the format of a DOS country code (table above).
void SetCountry(int code);
int Country();
void SetCentury(bool fourDigitYears);
bool Century();
DateOrder CurrentDateOrder();
char DateSeparator();
// True with the German setting (long date, upper-casing of umlauts).
bool GermanDates();

}  // namespace vx
