// The memo log: MiniMemo.Dat opened in the editor, beside the Options
// menu drawn again one row taller.
#include <array>
#include <string>

#include "editor/editor.h"
#include "phone/phone.h"
#include "platform/toolkit/toolkit.h"

namespace vx::phone {

namespace {

// The Options menu's items as the main screen shows them, written again
// beside the log.
constexpr std::array<const char*, 8> OptionsItems{{
    " View/print reports  ",
    " Dial the phone      ",
    " Set up phone dialer ",
    " Incoming phone call ",
    " Edit phone memo log ",
    " DOS gateway         ",
    " Letters/notes       ",
    " Purchases Info      ",
}};
constexpr int OptionsCol = 60, OptionsRow = 3;
// The Options box's top edge: a line with a tee below where the command
// bar's item stands.
const std::string OptionsTitle = std::string("\xC4\xC1") + std::string(6, '\xC4');

}  // namespace

void MemoLog() {
  PushWindow(1, 1, 80, 25);
  DrawBox(18, 4, 62, 25, Frame::Single);
  for (size_t i = 0; i < OptionsItems.size(); ++i) SayAt(OptionsCol, OptionsRow + int(i), OptionsItems[i]);
  DrawBox(59, 2, 80, 12, Frame::Single, OptionsTitle, false);
  SetFileWindow(20, 5, 60, 24, Frame::Single, "Mini Phone Memos");
  EditFile(MemoLogFile);
  PopWindow();
}

}  // namespace vx::phone
