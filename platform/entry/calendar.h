// The calendar window: a month on the screen from which the user picks a
// date.
//
//   Left / Right   one day back / on       Up / Down   one week back / on
//   PgUp / PgDn    one month back / on     Ctrl-PgUp / Ctrl-PgDn  one year
//   Home           today                   Enter       pick the date shown
//   Esc            leave without picking
//
// A month move keeps the day, cut to the length of the new month
// (January 31st + PgDn is February 28th or 29th).
#pragma once

#include <string>
#include <string_view>

namespace vx {

// Opens the calendar at `date` (display format; a blank or impossible
// date opens it at today) and returns the picked date in display format.
// Esc returns `date` unchanged, so a caller that passes Today gets today
// back when the user leaves without picking. The screen under the window
// is restored.
std::string CalendarPopup(std::string_view date);

}  // namespace vx
