// The dialer set-up screen: a list of the four settings, each with its
// own dialogue that rewrites the setting's file at once.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "phone/phone.h"
#include "platform/entry/entry.h"
#include "platform/toolkit/toolkit.h"

namespace vx::phone {

namespace {

constexpr int BoxFrame = Frame::Double + Frame::Explode;

constexpr int CurrentlyCol = 59, CurrentlyRow = 15;
constexpr int ItemNamesCol = 61, ItemNamesRow = 9;

constexpr std::array<const char*, 4> SetupItems{{
    "BAUD RATE       ",
    "COM PORT        ",
    "TONE/PULSE      ",
    "LOCAL EXTENS.   ",
}};
// The names written again before a choice is carried out.
constexpr std::array<const char*, 4> SetupItemNames{{
    "BAUD RATE    ",
    "COM PORT     ",
    "TONE/PULSE   ",
    "LOCAL EXTENS.",
}};

// One choice dialogue: a window, an optional box, a titled pick list.
struct Choice {
  bool box;
  const char* title;
  std::vector<const char*> items;
  int first;
};

const Choice BaudChoice{true, "Select BAUD", {"     300        ", "    1200        ", "    2400        "}, 2};
const Choice PortChoice{true, "Select COM ", {"    COM 1       ", "    COM 2       "}, 1};
const Choice ModeChoice{false, "Select T/P ", {"  TOUCH TONE    ", "  PULSE DIAL    "}, 1};

constexpr int BaudRatesOffered[] = {300, 1200, 2400};

// The chosen item (1-based), 0 after Esc. The caller writes its file and
// then pops the window.
int runChoice(const Choice& c) {
  PushWindow(50, 5, 79, 22);
  if (c.box) DrawBox(52, 12, 72, 21, BoxFrame);
  SayAt(55, 19, std::string(13, ' '));
  return PickList(54, 14, 70, 19, Frame::Single, c.title, int(c.items.size()),
                  [&](int i) { return std::string(c.items[size_t(i - 1)]); }, PickOptions{.first = c.first, .letterChooses = true});
}

void chooseBaudRate(DialerSettings& s) {
  const int n = runChoice(BaudChoice);
  if (n >= 1) s.baudRate = BaudRatesOffered[n - 1];
  WriteBaudRate(s.baudRate);
  PopWindow();
}

void chooseComPort(DialerSettings& s) {
  const int n = runChoice(PortChoice);
  if (n >= 1) s.comPort = n;
  WriteComPort(s.comPort);
  PopWindow();
}

void chooseDialMode(DialerSettings& s) {
  const int n = runChoice(ModeChoice);
  if (n >= 1) s.dialMode = n;
  WriteDialMode(s.dialMode);
  PopWindow();
}

// Seven pages of seven exchange entries, the area code on the first;
// whatever key ends a page (Esc too) leads to the next one.
void editLocalExtensions(DialerSettings& s) {
  constexpr int Pages = 7, PerPage = 7;
  constexpr int FieldCol = 43, AreaRow = 12, FirstRow = 13, PageRow = 20;
  PushWindow(40, 10, 75, 22);
  DrawBox(42, 11, 72, 21, Frame::Double);
  s.localAreaCode.resize(3, ' ');
  for (int p = 1; p <= Pages; ++p) {
    if (p == 1) {
      SayGet(FieldCol, AreaRow, "Local Area Code   : ", s.localAreaCode, FieldKind::Text, 3);
      PICTURE("999");
    }
    for (int i = 0; i < PerPage; ++i) {
      SayGet(FieldCol, FirstRow + i, "Local Extension : ", s.localExchanges[size_t(PerPage * (p - 1) + i)],
             FieldKind::Text, 3);
      PICTURE("999");
    }
    SayAt(44, PageRow, "Page " + std::to_string(p));
    if (p == 1) SayAt(54, PageRow, "Escape = next page");
    ReadGets();
  }
  WriteLocalExtensions(s);
  PopWindow();
}

using Dialogue = void (*)(DialerSettings&);
constexpr Dialogue Dialogues[] = {chooseBaudRate, chooseComPort, chooseDialMode, editLocalExtensions};

}  // namespace

void DialerSetup() {
  const PickListAreaSpec callersArea = CurrentPickListArea();
  DialerSettings s = ReadDialerSettings();
  PushWindow(1, 1, 80, 24);
  DrawBox(57, 8, 77, 17, BoxFrame);
  for (;;) {
    SayAt(CurrentlyCol, CurrentlyRow, "Currently:   ");
    SayAt(CurrentlyCol, CurrentlyRow + 1,
          "BAUD: " + std::to_string(s.baudRate) + " COM: " + std::to_string(s.comPort) + " ");
    const int n = PickList(59, 9, 75, 14, Frame::Single, {}, int(SetupItems.size()),
                           [](int i) { return std::string(SetupItems[size_t(i - 1)]); },
                           PickOptions{.letterChooses = true});
    if (n == 0) break;
    for (size_t i = 0; i < SetupItemNames.size(); ++i) SayAt(ItemNamesCol, ItemNamesRow + int(i), SetupItemNames[i]);
    Dialogues[n - 1](s);
  }
  PopWindow();
  SetPickListArea(callersArea.left, callersArea.top, callersArea.right, callersArea.bottom, callersArea.frame,
                  callersArea.title);
}

}  // namespace vx::phone
