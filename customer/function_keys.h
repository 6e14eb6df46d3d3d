// The function keys of the main screen's menus: F1 help, F2 the
// appointments of one day, F3 and F4 text search, F5 a filter by sales
// person or by a window of next-contact dates, F6 filter off, F7 the
// appointments of a window of days.
//
// FunctionKeyHandler is the menus' hot-key handler: the command loop
// registers it for F1 to F7 at every pass, the Options menu for F1 only.
// It runs inside the menu's wait for a key and leaves the main screen as
// it finds it (apart from the filter indicator at (55,3)); the next pass
// of the command loop redraws the rest.
//
// At most one filter is installed on the customer table. While it is,
// every movement, the searches, the reports and F2 see only the records
// that pass it; it stays until F6, until F5 finds that nothing passes,
// or until F7 ends.
#pragma once

#include <string>
#include <string_view>

namespace vx::customer {

// Acts on the hot key the menu reports (MenuKey(): F1 to F7); any other
// key does nothing.
void FunctionKeyHandler();

// The filter indicator at (55,3): the text of the filter that is on, or
// 24 blanks.
inline constexpr std::string_view SalesRepIndicator = "   FILTER: ON SALESREP ";
inline constexpr std::string_view ContactDateIndicator = " FILTER: ON CONTACT DATE";

// Writes the indicator again while the filter it tells of is on (other
// windows, the Options menu's among them, blank its place).
void DrawFilterIndicator();

// The filter functions F5 installs. The sales person's text is the one
// typed for the filter, padded with blanks to the 20 characters of
// SALESPERSO; the whole field must equal it. The contact-date window
// passes records whose NEXTCONTAC text (as shown) is the window start or
// one of the `days` days after it.
bool SalesPersonFilter();
bool ContactWindowFilter(int days);

// F2 once its date is picked: the customers of the current order and
// filter whose next contact is `day` (a date as shown) become the
// appointment list, under the progress box; the table is left at its
// first record. Returns how many, at most 74 (the list is full).
int CollectDayAppointments(const std::string& day);

}  // namespace vx::customer
