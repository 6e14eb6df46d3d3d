// The memo log: MiniMemo.Dat opened in the editor, beside the Options
// menu drawn again one row taller.
#include <string>

#include "editor/editor.h"
#include "phone/phone.h"
#include "platform/toolkit/toolkit.h"

namespace vx::phone {

namespace {

constexpr int OptionsCol = 60, OptionsRow = 3;

}  // namespace

void MemoLog(std::span<const char* const> optionsItems, const std::string& optionsTitle) {
  PushWindow(1, 1, 80, 25);
  DrawBox(18, 4, 62, 25, Frame::Single);
  for (size_t i = 0; i < optionsItems.size(); ++i) SayAt(OptionsCol, OptionsRow + int(i), optionsItems[i]);
  DrawBox(59, 2, 80, 12, Frame::Single, optionsTitle, false);
  SetFileWindow(20, 5, 60, 24, Frame::Single, "Mini Phone Memos");
  EditFile(MemoLogFile);
  PopWindow();
}

}  // namespace vx::phone
