#include "editor/dialogs.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "editor/screen.h"
#include "editor/state.h"
#include "platform/core/console.h"
#include "platform/core/settings.h"
#include "platform/toolkit/message.h"

namespace vx::editor {

namespace {

constexpr int BeepFreq = 2200, BeepMs = 30;
constexpr int LimitFreqHigh = 990, LimitFreqLow = 770, LimitMs = 30;
constexpr size_t PromptWidth = 60;
// The longest answer a prompt takes; the field shows part of it.
constexpr size_t MaxPromptAnswer = 255;

// Message boxes take the palette's message pairs and open at the middle
// row for the duration of one box.
class EditorMessageColours {
 public:
  EditorMessageColours() : saved_(Settings()) {
    Settings().messageFrame = PairAttr(Pair::Message);
    Settings().messageText = PairAttr(Pair::Prompt);
    Settings().messageRow = ScreenRows / 2;
  }
  ~EditorMessageColours() {
    Settings().messageFrame = saved_.messageFrame;
    Settings().messageText = saved_.messageText;
    Settings().messageRow = saved_.messageRow;
  }
  EditorMessageColours(const EditorMessageColours&) = delete;
  EditorMessageColours& operator=(const EditorMessageColours&) = delete;

 private:
  ToolkitSettings saved_;
};

}  // namespace

char EditorMessage(std::string_view text, std::string_view answers) {
  EditorMessageColours colours;
  return MessageBox(text, answers);
}

void EditorNotice(std::string_view text) {
  EditorMessage(std::string(text) + ";;Press any key...CENTERTEXT");
}

bool AskYesNo(std::string_view question) { return EditorMessage(question, "YN") == 'Y'; }

std::string PromptLine(std::string_view prompt, std::string_view answer) {
  std::string shown(prompt);
  if (shown.size() < PromptWidth) shown.append(PromptWidth - shown.size(), ' ');
  // An answer longer than the field (a path in a deep directory) is kept
  // whole and the field scrolls over it; cutting it would make Enter
  // take another name than the one offered.
  std::string value(answer.substr(0, std::min(answer.size(), MaxPromptAnswer)));
  {
    EditorMessageColours colours;
    BoxRect box = ShowMessage(shown);
    int fieldCol = box.left + 2 + int(prompt.size()) + 1;
    int fieldRow = box.top + 1;
    size_t width = size_t(std::max(1, 59 - int(prompt.size())));
    uint8_t attr = PairAttr(Pair::Prompt);
    Console& con = TheConsole();
    size_t pos = 0, first = 0;  // cursor in value, first character shown
    bool untouched = true;
    CursorShape shapeBefore = con.cursorShape();
    con.setCursorShape(CursorShape::Line);
    while (true) {
      if (pos < first) first = pos;
      if (pos >= first + width) first = pos - width + 1;
      std::string field = value.substr(std::min(first, value.size()), width);
      field.append(width - field.size(), ' ');
      con.write(fieldCol, fieldRow, field, attr);
      con.gotoXY(fieldCol + int(pos - first), fieldRow);
      Key k = con.readKey();
      if (!k.extended() && k.ch == Ch::Enter) break;
      if (!k.extended() && k.ch == Ch::Esc) {
        value.clear();
        break;
      }
      if (k.extended()) {
        if (k.scan == Scan::Left && pos > 0) --pos;
        if (k.scan == Scan::Right && pos < value.size()) ++pos;
        if (k.scan == Scan::Home) pos = 0;
        if (k.scan == Scan::End) pos = value.size();
        if (k.scan == Scan::Del && pos < value.size()) value.erase(pos, 1);
      } else if (k.ch == Ch::Backspace) {
        if (pos > 0) value.erase(--pos, 1);
      } else if (k.ch >= 32 && k.ch != 127) {
        // The first character typed replaces the offered answer.
        if (untouched) {
          value.clear();
          pos = first = 0;
        }
        if (value.size() < std::max(width, MaxPromptAnswer)) value.insert(pos++, 1, char(k.ch));
      }
      untouched = false;
    }
    con.setCursorShape(shapeBefore);
    CloseMessage();
  }
  DrawStatusLine();
  return value;
}

void ShowCapacityMessage() {
  EditorNotice("Document can contain up to " + std::to_string(Store().maxLines()) + " lines.");
}

void BeepNoCommand() { TheConsole().tone(BeepFreq, BeepMs); }

void BeepLineLimit() {
  TheConsole().tone(LimitFreqHigh, LimitMs);
  TheConsole().tone(LimitFreqLow, LimitMs);
}

}  // namespace vx::editor
