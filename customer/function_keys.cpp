#include "customer/function_keys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "customer/app_state.h"
#include "customer/customer_table.h"
#include "customer/form.h"
#include "customer/index_set.h"
#include "index/index.h"
#include "platform/core/console.h"
#include "platform/core/text.h"
#include "platform/entry/calendar.h"
#include "platform/entry/dates.h"
#include "platform/entry/entry.h"
#include "platform/table/index_hooks.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"

namespace vx::customer {

namespace {

// --- places and texts --------------------------------------------------------

constexpr int IndicatorCol = 55, IndicatorRow = 3;
constexpr int IndicatorWidth = 24;

constexpr int PromptCol = 1, PromptRow = 25;
constexpr std::string_view DatePrompt = "Select Date for At-A-Glance       ";
constexpr int DatePromptWidth = 34;

constexpr int SearchWidth = 20;  // the typed text, and SALESPERSO's width
constexpr const char* CapitalsPicture = "@!";

constexpr int HelpLeft = 20, HelpTop = 5, HelpRight = 60, HelpBottom = 24;
constexpr int HelpCol = 22;
struct HelpLine {
  int row;
  const char* text;  // 35 characters
};
constexpr std::array<HelpLine, 15> HelpLines{{
    {5, "       VENDALUX HELP MENU          "},
    {6, "     Description of the F keys     "},
    {7, "                                   "},
    {8, "  F1    ... This screen            "},
    {10, "  F2    ... Appointments at a      "},
    {11, "            glance!                "},
    {13, "  F3    ... Text search thru       "},
    {14, "            database for any       "},
    {15, "            user defined string    "},
    {16, "            starting at top of file"},
    {18, "  F4    ... Text search starting   "},
    {19, "            at current position.   "},
    {21, "  F5    ... Set a Filter.          "},
    {22, "  F6    ... Clear Filter.          "},
    {23, "  F7    ... Same as F2 except 1 wk."},
}};

// The appointment lists. Entry 74 takes every match from the 74th on, so
// that a count of 74 means "too many".
constexpr int MostAppointments = 74;
constexpr int BlankEntryWidth = 37;
constexpr int AppointmentTextWidth = 50;
constexpr int SalesPersonShown = 8;
constexpr int AppointmentsWaitMs = 1500;
constexpr std::string_view SearchingMessage = "Searching for appointments ... WITHSCALE";
// A list's box runs from row 5 to row count + 6, at most to row 15.
constexpr int ListTop = 5, ListExtraRows = 6, ListLastRow = 15;
constexpr int DayListLeft = 17, DayListRight = 63;
constexpr int WindowListLeft = 9, WindowListRight = 69;
constexpr std::string_view ListTitle = "Appointments for ";
constexpr std::string_view NoDayAppointments = "No appointments found for date(s)!   Press any key ...";
constexpr std::string_view NoWindowAppointments = "No appointments found for  date(s)!   Press any key ...";
constexpr std::string_view TooManyAppointments = "Too many records for memory sort!  Press any key ...";

constexpr int SearchBoxLeft = 20, SearchBoxTop = 7, SearchBoxRight = 60, SearchBoxBottom = 13;
constexpr int SearchCol = 22, SearchFromHereRow = 8, SearchRow = 10;
constexpr std::string_view FromHereText = "(Starting at current record)";
constexpr std::string_view SearchLabel = "SEARCH STRING : ";
constexpr std::string_view MatchFound = "A match found! Data record will be repositioned after key press ...";
constexpr std::string_view NoMatch = "No matches found in database!   Press any key ...";

constexpr int FilterMenuLeft = 20, FilterMenuTop = 11, FilterMenuRight = 60, FilterMenuBottom = 14;
constexpr std::array<const char*, 2> FilterItems{{
    " Filter for the Sales person          ",
    " Filter for Contact Date (min 2 days) ",
}};

constexpr int SalesBoxLeft = 11, SalesBoxTop = 7, SalesBoxRight = 70, SalesBoxBottom = 13;
constexpr int SalesCol = 19, SalesRow = 10;
constexpr std::string_view SalesLabel = "SALESPERSON FOR FILTER  : ";
constexpr std::string_view ValidSalesPerson = "Valid salesperson! Data record will be filtered!   Press any key ...";
constexpr std::string_view InvalidSalesPerson = "Not valid salesperson filter!   Press any key ...";

constexpr int WindowMenuLeft = 2, WindowMenuTop = 13, WindowMenuRight = 39;
constexpr int F5WindowMenuBottom = 23, F7WindowMenuBottom = 24;
constexpr std::array<const char*, 6> WindowItems{{
    " Selected day plus one   (2 days)  ",
    " Selected day plus two   (3 days)  ",
    " Selected day plus three (4 days)  ",
    " Selected day plus four  (5 days)  ",
    " Selected day plus five  (6 days)  ",
    " Selected day plus six   (7 days)  ",
}};
constexpr std::string_view NoDatesInWindow = "Sorry.  Cannot find date(s) in file. Press a key";

constexpr std::string_view NextContactLabel = "NEXT CONTACT     ";
constexpr const char* NextContactTextFile = "NADATE.IND";
constexpr char NextContactTextCode = 'A';

// --- state -------------------------------------------------------------------

struct FunctionKeyState {
  std::string searchText;  // typed for F3, F4 and the sales-person filter
  std::string windowStart;  // the first day of the contact-date window
  // What the installed filters compare with: the sales person padded to
  // SALESPERSO's width, and the window's days as date texts. Each filter
  // keeps its own copy, so a later F3 or F7 does not change what an
  // installed filter lets through.
  std::string salesPerson;
  std::string filterWindowStart;
  std::string daysFrom;
  int daysCount = -1;
  std::vector<std::string> windowDays;
  // The indicator of the filter F5 installed ("" when none is on).
  std::string_view indicator;
};

FunctionKeyState& state() {
  static FunctionKeyState s;
  return s;
}

// --- small pieces ---------------------------------------------------------------

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string firstChars(const std::string& text, size_t n) { return text.substr(0, std::min(n, text.size())); }

void blankIndicator() {
  state().indicator = {};
  SayAt(IndicatorCol, IndicatorRow, std::string(IndicatorWidth, ' '));
}

void showIndicator(std::string_view text) {
  state().indicator = text;
  SayAt(IndicatorCol, IndicatorRow, text);
}

void removeFilter() {
  Set_Filter_To();
  blankIndicator();
}

// The days of a window: its first day and `days` days after it.
const std::vector<std::string>& windowDays(const std::string& from, int days) {
  FunctionKeyState& s = state();
  if (s.daysFrom != from || s.daysCount != days) {
    s.windowDays.clear();
    for (int i = 0; i <= days; ++i) s.windowDays.push_back(i == 0 ? from : DatePlus(from, i));
    s.daysFrom = from;
    s.daysCount = days;
  }
  return s.windowDays;
}

void installContactWindowFilter(int days) {
  state().filterWindowStart = state().windowStart;
  Set_Filter_To([days] { return ContactWindowFilter(days); });
}

// Asks for a date on row 25 with the calendar, opened at today.
std::string pickDate() {
  SayAt(PromptCol, PromptRow, DatePrompt);
  std::string date = CalendarPopup(Today());
  SayAt(PromptCol, PromptRow, std::string(DatePromptWidth, ' '));
  return date;
}

// Asks for the window's first day and how many days follow it (1 to 6;
// 0 after Esc) in a menu down to row `bottom`; the table is then at its
// first record.
int pickWindow(int bottom) {
  state().windowStart = pickDate();
  const int k = PickList(WindowMenuLeft, WindowMenuTop, WindowMenuRight, bottom, Frame::Single, "",
                         int(WindowItems.size()), [](int i) { return std::string(WindowItems[size_t(i - 1)]); });
  GoTop();
  return k;
}

// One text typed in capitals into a box of its own over the whole screen.
std::string askText(int left, int top, int right, int bottom, int col, int row, std::string_view label,
                    std::string_view note = {}) {
  PushWindow(1, 1, ScreenCols, ScreenRows);
  DrawBox(left, top, right, bottom, Frame::Single);
  if (!note.empty()) SayAt(col, SearchFromHereRow, note);
  std::string& text = state().searchText;
  text.assign(SearchWidth, ' ');
  SayGet(col, row, label, text, FieldKind::Text, SearchWidth);
  PICTURE(CapitalsPicture);
  ReadGets();
  PopWindow();
  text = std::string(TrimRight(text));
  return text;
}

void appointmentColours() {
  if (TheConsole().colour()) SetPickListColors(Attr(2, 0), Attr(0, 2));
}

// One accepted record of an appointment scan: where it stands in the
// current order, and its number.
struct Appointment {
  std::string key;
  uint32_t recNo;
  bool operator<(const Appointment& o) const { return key != o.key ? key < o.key : recNo < o.recNo; }
};

// The slot-1 index orders by the key maker's own text (not Soundex, not
// complemented): its order among a few records is the order of their
// keys, which the scan in record order can sort by.
bool orderedByPlainKeys() {
  IndexHooks* hooks = GetIndexHooks();
  return hooks && hooks->indexActive() && !hooks->slotSoundex(1) && hooks->slotAscending(1);
}

// The accepted records in the current order as a walk in that order
// meets them, with the list's rule when there are too many: the first
// MostAppointments - 1 of them and the last. The table is read once in
// record order, which costs no seek per record as a walk of the index
// does; the keys of the customer index set end in the record number, so
// no two are equal and the keys alone give the order (equal keys would
// go by record number, as a build places them). `scanned` is false when
// a read failed: nothing is returned and the caller walks the order.
template <class Take>
std::vector<Appointment> acceptedInIndexOrder(Take take, bool* scanned) {
  constexpr size_t Firsts = MostAppointments - 1;
  std::vector<Appointment> firsts;  // a heap: the greatest of the first ones on top
  std::optional<Appointment> last;
  IndexHooks& hooks = *GetIndexHooks();
  *scanned = false;
  for (uint32_t r = 1, n = RecCount(); r <= n; ++r) {
    if (!LoadRecord(r)) return {};
    if (!RecordVisible() || !take()) continue;
    Appointment a{hooks.slotKey(1), r};
    if (!last || *last < a) last = a;
    if (firsts.size() < Firsts) {
      firsts.push_back(std::move(a));
      std::push_heap(firsts.begin(), firsts.end());
    } else if (a < firsts.front()) {
      std::pop_heap(firsts.begin(), firsts.end());
      firsts.back() = std::move(a);
      std::push_heap(firsts.begin(), firsts.end());
    }
  }
  *scanned = true;
  std::sort_heap(firsts.begin(), firsts.end());
  if (last && (firsts.empty() || firsts.back() < *last)) firsts.push_back(*last);
  return firsts;
}

// Fills the appointment list from the records the current order and
// filter show, each record that `take` accepts giving the entry `entry`
// makes; the count is at most MostAppointments. Runs under the progress
// box and leaves the table at its first record.
template <class Take, class Entry>
int collectAppointments(Take take, Entry entry) {
  std::vector<std::string>& list = Main().appointments;
  GoTop();
  list.assign(AppointmentSlots, std::string(BlankEntryWidth, ' '));
  int count = 0;
  GoTop();
  ScaleBox(ScaleLeft, ScaleTop, ScaleRight, ScaleBottom, ScaleFrame, SearchingMessage);
  ScaleOn();
  bool scanned = false;
  if (orderedByPlainKeys()) {
    for (const Appointment& a : acceptedInIndexOrder(take, &scanned)) {
      if (!LoadRecord(a.recNo)) {
        scanned = false;
        break;
      }
      count = std::min(count + 1, MostAppointments);
      list[size_t(count - 1)] = entry();
    }
    if (!scanned) {
      list.assign(AppointmentSlots, std::string(BlankEntryWidth, ' '));
      count = 0;
      GoTop();
    }
  }
  while (!scanned && !dEOF()) {
    if (take()) {
      count = std::min(count + 1, MostAppointments);
      list[size_t(count - 1)] = entry();
    }
    SKIP(1);
  }
  TheConsole().delay(AppointmentsWaitMs);
  ScaleOff();
  GoTop();
  return count;
}

void showAppointments(int left, int right, int count, const std::string& title) {
  const int bottom = std::min(count + ListExtraRows, ListLastRow);
  const std::vector<std::string>& list = Main().appointments;
  PickOptions options;
  options.letterJump = true;
  PickList(left, ListTop, right, bottom, Frame::Single, title, count,
           [&list](int i) { return list[size_t(i - 1)]; }, options);
}

// --- the keys ------------------------------------------------------------------

void help() {
  PushWindow(1, 1, ScreenCols, ScreenRows);
  DrawBox(HelpLeft, HelpTop, HelpRight, HelpBottom, Frame::Single);
  for (const HelpLine& line : HelpLines) SayAt(HelpCol, line.row, line.text);
  WaitKey();
  PopWindow();
}

void dayAppointments() {
  appointmentColours();
  const std::string day = pickDate();
  const int count = CollectDayAppointments(day);
  if (count == 0)
    MessageBox(NoDayAppointments);
  else if (count < MostAppointments)
    showAppointments(DayListLeft, DayListRight, count, std::string(ListTitle) + day);
  else
    MessageBox(TooManyAppointments);
}

void textSearch(bool fromTop) {
  const std::string text = askText(SearchBoxLeft, SearchBoxTop, SearchBoxRight, SearchBoxBottom, SearchCol, SearchRow,
                                   SearchLabel, fromTop ? std::string_view{} : FromHereText);
  if (Search(text, fromTop)) {
    MessageBox(MatchFound);
    SKIP(0);
    CustomerForm(FormMode::Display);
  } else {
    MessageBox(NoMatch);
  }
}

void salesPersonFilter() {
  const std::string text = askText(SalesBoxLeft, SalesBoxTop, SalesBoxRight, SalesBoxBottom, SalesCol, SalesRow,
                                   SalesLabel);
  showIndicator(SalesRepIndicator);
  // Found anywhere in any record, the text is taken as a sales person;
  // the filter itself wants the whole SALESPERSO field. The new filter
  // replaces the one before, which must not hide the records the test
  // looks at: another sales person's customers are all hidden by it.
  Set_Filter_To();
  if (!Search(text, true)) {
    TheConsole().bell();
    blankIndicator();
    MessageBox(InvalidSalesPerson);
  } else {
    MessageBox(ValidSalesPerson);
    GoTop();
    SKIP(0);
    state().salesPerson = padded(text, SearchWidth);
    Set_Filter_To(SalesPersonFilter);
    GoTop();
    Main().suppressAdd = true;
    CustomerForm(FormMode::Display);
    Main().suppressAdd = false;
  }
  if (dEOF()) removeFilter();
}

void contactDateFilter() {
  const int k = pickWindow(F5WindowMenuBottom);
  if (k == 0) return;
  installContactWindowFilter(k);
  GoTop();
  if (RecCount() > 0 && !dEOF()) {
    showIndicator(ContactDateIndicator);
  } else {
    MessageBox(NoDatesInWindow);
    removeFilter();
  }
  GoTop();
}

void filterMenu() {
  const int item = PickList(FilterMenuLeft, FilterMenuTop, FilterMenuRight, FilterMenuBottom, Frame::Single, "",
                            int(FilterItems.size()), [](int i) { return std::string(FilterItems[size_t(i - 1)]); });
  if (item == 1) salesPersonFilter();
  if (item == 2) contactDateFilter();
}

void windowAppointments() {
  GoTop();
  SetIndexLabel(NextContactLabel);
  CloseIndexes();
  OpenIndex(NextContactTextFile, KeyNextContactText, NextContactTextCode);
  appointmentColours();
  const int k = pickWindow(F7WindowMenuBottom);
  if (k == 0) return;
  installContactWindowFilter(k);
  const Record& c = CustomerRecord;
  const int count = collectAppointments([&] { return !IsBlankDate(c.date("NEXTCONTAC")); },
                                        [&] {
                                          return firstChars(c.date("NEXTCONTAC") + " " + c.text("CUSTOMER") + "  " +
                                                                c.text("NEXTCONTTI") + "  " +
                                                                firstChars(c.text("SALESPERSO"), SalesPersonShown),
                                                            AppointmentTextWidth);
                                        });
  const std::string& from = state().windowStart;
  if (count == 0)
    MessageBox(NoWindowAppointments);
  else if (count < MostAppointments)
    showAppointments(WindowListLeft, WindowListRight, count,
                     std::string(ListTitle) + from + " to " + DatePlus(from, k));
  removeFilter();
  if (count == MostAppointments) MessageBox(TooManyAppointments);
}

}  // namespace

int CollectDayAppointments(const std::string& day) {
  const Record& c = CustomerRecord;
  return collectAppointments([&] { return c.date("NEXTCONTAC") == day; },
                             [&] {
                               return c.text("CUSTOMER") + "  " + c.text("NEXTCONTTI") + "  " +
                                      firstChars(c.text("SALESPERSO"), SalesPersonShown);
                             });
}

bool SalesPersonFilter() { return CustomerRecord.text("SALESPERSO") == state().salesPerson; }

bool ContactWindowFilter(int days) {
  const std::vector<std::string>& window = windowDays(state().filterWindowStart, days);
  return std::find(window.begin(), window.end(), CustomerRecord.date("NEXTCONTAC")) != window.end();
}

void DrawFilterIndicator() {
  if (!FilterActive()) state().indicator = {};
  if (!state().indicator.empty()) SayAt(IndicatorCol, IndicatorRow, state().indicator);
}

void FunctionKeyHandler() {
  const Key key = MenuKey();
  if (key.ch != 0) return;
  switch (key.scan) {
    case Scan::F1: help(); break;
    case Scan::F2: dayAppointments(); break;
    case Scan::F3: textSearch(true); break;
    case Scan::F4: textSearch(false); break;
    case Scan::F5: filterMenu(); break;
    case Scan::F6: removeFilter(); break;
    case Scan::F7: windowAppointments(); break;
    default: break;
  }
}

}  // namespace vx::customer
