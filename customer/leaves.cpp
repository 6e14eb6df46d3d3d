/*
 * Runs three side screens of the program: the command interpreter, the calendar and the
 * information box. The interpreter and the box save the screen area they cover with PushWindow and
 * give it back with PopWindow at the end. The calendar leaves its result in the shared state of
 * Main().
 */
#include "customer/leaves.h"

#include <array>
#include <string>

#include "customer/app_state.h"
#include "customer/title.h"
#include "platform/core/console.h"
#include "platform/core/settings.h"
#include "platform/entry/calendar.h"
#include "platform/entry/dates.h"
#include "platform/shell/shell.h"
#include "platform/toolkit/toolkit.h"

namespace vx::customer {

namespace {

constexpr const char* GatewayTitle = "          D O S    G A T E W A Y              ";
constexpr const char* GatewayHint = "Type \"EXIT\" to return to the vendalux program.";
constexpr const char* NoInterpreter = "Not enough memory.  Press a key.";
constexpr int NoInterpreterRow = 25;

// Inside the frame lie columns 21 to 59 and rows 5 to 12. Text starts at column 22, so 37
// characters end at 58, and eight lines fill the rows; a ninth would overwrite the bottom frame.
constexpr int InfoLeft = 20, InfoTop = 4, InfoRight = 60, InfoBottom = 13;
constexpr int InfoTextCol = InfoLeft + 2, InfoFirstRow = InfoTop + 1;

// Eight lines of at most 37 characters: the inside of the box.
const std::array<std::string, 8>& InformationText() {
  static const std::array<std::string, 8> text{{
      std::string("      ") + ProgramName + " version " + ProgramVersion,
      "   a sales-contact manager",
      "Customers and prospects, their next",
      "contacts and memos; reports, orders",
      "and invoices, a modem dialer, call",
      "memos, letters and memoranda.",
      "All files are in the working folder.",
      "          Press any key",
  }};
  return text;
}

}  // namespace

void DosGateway() {
  PushWindow(1, 1, ScreenCols, ScreenRows);
  TheConsole().clear();
  SayAt(1, 1, GatewayTitle);
  SayAt(1, 2, GatewayHint);
  // The terminal shows the shell's own screen meanwhile: the two lines
  // are written there too, so the way back is known.
  const std::string banner = std::string(GatewayTitle) + "\r\n" + GatewayHint + "\r\n";
  // On a nonzero result the message waits for a key, since PopWindow would otherwise wipe it at
  // once.
  if (RunCommandInterpreter(banner) != 0) {
    SayAt(1, NoInterpreterRow, NoInterpreter);
    WaitKey();
  }
  PopWindow();
}

void ShowCalendar() { Main().lastPickedDate = CalendarPopup(Today()); }

void ShowInformation() {
  PushWindow(InfoLeft, InfoTop, InfoRight, InfoBottom);
  PushColors();
  // The colours change before DrawBox, so that frame and text both take them; the edit colour is
  // passed through as it was.
  if (TheConsole().colour()) {
    const uint8_t yellow = Attr(14, 0);
    SetColors(yellow, yellow, Colors().edit);
  }
  DrawBox(InfoLeft, InfoTop, InfoRight, InfoBottom, Frame::Single, "", true);
  const std::array<std::string, 8>& text = InformationText();
  for (size_t i = 0; i < text.size(); ++i) SayAt(InfoTextCol, InfoFirstRow + int(i), text[i]);
  WaitKey();
  PopColors();
  PopWindow();
}

}  // namespace vx::customer
