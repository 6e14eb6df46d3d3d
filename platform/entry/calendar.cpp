/*
 * Runs a modal date picker on the text console. The popup parses the incoming text, or starts at
 * today, then loops: draw the month, read one key, change the current date or set the result,
 * which ends the loop. The cursor shape and the screen area are saved before the first drawing and
 * put back after the loop.
 */
#include "platform/entry/calendar.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/core/console.h"
#include "platform/core/settings.h"
#include "platform/entry/dates.h"
#include "platform/toolkit/window.h"

namespace vx {

namespace {

// The window: a frame round a weekday header, six week rows and a line
// of help; the shadow takes one row below and two columns to the right.
constexpr int CalLeft = 27, CalTop = 7, CalRight = 51, CalBottom = 16;
constexpr int HeaderRow = CalTop + 1;
constexpr int FirstWeekRow = CalTop + 2;
// Six rows hold the longest case: 31 days starting on a Saturday fill 6 + 31 = 37 cells, two more
// than five rows offer.
constexpr int WeekRows = 6;
constexpr int HelpRow = FirstWeekRow + WeekRows;
constexpr int FirstDayCol = CalLeft + 2;
constexpr int DayCellWidth = 3;
constexpr int MinYear = 1, MaxYear = 9999;

std::string_view WeekdayHeader() {
  return GermanDates() ? "So Mo Di Mi Do Fr Sa" : "Su Mo Tu We Th Fr Sa";
}

std::string_view HelpText() { return GermanDates() ? "Enter=Wahl Home=heute" : "Enter=pick  Home=today"; }

// Day and week steps can leave the year range; a week after 31 December 9999 comes back as 31
// December 9999.
CivilDate ClampYear(CivilDate d) {
  if (d.year < MinYear) return {MinYear, 1, 1};
  if (d.year > MaxYear) return {MaxYear, 12, 31};
  return d;
}

CivilDate AddMonths(const CivilDate& d, int months) {
  // Counts months from year 0, so year ends need no special case: January 1991 plus 1 is 23893,
  // which splits into year 1991 and month 2.
  int index = d.year * 12 + (d.month - 1) + months;
  CivilDate r{index / 12, index % 12 + 1, 1};
  // A month step out of range leaves the date as it was, rather than moving it to the limit.
  if (r.year < MinYear || r.year > MaxYear) return d;
  r.day = std::min(d.day, DaysInMonth(r.year, r.month));
  return r;
}

void DrawMonth(const CivilDate& shown) {
  Console& con = TheConsole();
  const std::string title = " " + MonthName(shown.month) + " " + std::to_string(shown.year) + " ";
  DrawBox(CalLeft, CalTop, CalRight, CalBottom, Frame::Single + Frame::Shadow, title, true,
          Colors().say);
  con.write(FirstDayCol, HeaderRow, WeekdayHeader(), Colors().say);
  const int lead = DayOfWeek({shown.year, shown.month, 1});
  const int days = DaysInMonth(shown.year, shown.month);
  for (int day = 1; day <= days; ++day) {
    // With the 1st on a Wednesday, lead is 3, so the 5th is cell 7: first column, second row.
    const int cell = lead + day - 1;
    const int col = FirstDayCol + (cell % 7) * DayCellWidth;
    const int row = FirstWeekRow + cell / 7;
    char text[12];
    std::snprintf(text, sizeof text, "%2d", day);
    con.write(col, row, text, day == shown.day ? Colors().edit : Colors().get);
  }
  con.write(FirstDayCol, HelpRow, HelpText(), Colors().say);
}

}  // namespace

std::string CalendarPopup(std::string_view date) {
  Console& con = TheConsole();
  const std::optional<CivilDate> opened = ParseDate(date);
  CivilDate cur = opened ? *opened : TodayDate();
  const CursorShape shapeBefore = con.cursorShape();
  con.setCursorShape(CursorShape::Hidden);
  PushWindow(CalLeft, CalTop, CalRight + 2, CalBottom + 1);
  std::optional<std::string> picked;
  while (!picked) {
    DrawMonth(cur);
    const Key k = con.readKey();
    if (!k.extended()) {
      if (k.ch == Ch::Enter) picked = FormatDate(cur);
      if (k.ch == Ch::Esc) picked = std::string(date);
      continue;
    }
    switch (k.scan) {
      case Scan::Left: cur = ClampYear(AddDays(cur, -1)); break;
      case Scan::Right: cur = ClampYear(AddDays(cur, 1)); break;
      case Scan::Up: cur = ClampYear(AddDays(cur, -7)); break;
      case Scan::Down: cur = ClampYear(AddDays(cur, 7)); break;
      case Scan::PgUp: cur = AddMonths(cur, -1); break;
      case Scan::PgDn: cur = AddMonths(cur, 1); break;
      case Scan::CtrlPgUp: cur = AddMonths(cur, -12); break;
      case Scan::CtrlPgDn: cur = AddMonths(cur, 12); break;
      case Scan::Home: cur = TodayDate(); break;
      default: break;
    }
  }
  PopWindow();
  con.setCursorShape(shapeBefore);
  return *picked;
}

}  // namespace vx
