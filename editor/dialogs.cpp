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

namespace {

// The one-line prompt's keys: those of the program's entry fields, where
// every key that would leave the field takes the answer.
enum class PromptAction { None, Type, Left, Right, Home, End, Delete, Backspace, Clear, ToggleInsert, Accept, Abandon };
struct PromptKey {
  PromptAction action = PromptAction::None;
  uint8_t ch = 0;
};

PromptKey promptKeyOf(Key k) {
  using A = PromptAction;
  if (k.extended()) {
    switch (k.scan) {
      case Scan::Left: return {A::Left};
      case Scan::Right: return {A::Right};
      case Scan::Home: return {A::Home};
      case Scan::End: return {A::End};
      case Scan::Del: return {A::Delete};
      case Scan::Ins: return {A::ToggleInsert};
      case Scan::Down: case Scan::Up: case Scan::ShiftTab: case Scan::CtrlEnd: case Scan::PgUp: case Scan::PgDn:
        return {A::Accept};
      default: return {};
    }
  }
  switch (k.ch) {
    case Ch::Enter: case Ch::Tab: case 23 /*^W*/: case 24 /*^X*/: case 5 /*^E*/: return {A::Accept};
    case Ch::Esc: return {A::Abandon};
    case Ch::Backspace: return {A::Backspace};
    case 19 /*^S*/: return {A::Left};
    case 4 /*^D*/: return {A::Right};
    case 7 /*^G*/: return {A::Delete};
    case 25 /*^Y*/: return {A::Clear};
    case 22 /*^V*/: return {A::ToggleInsert};
    default: break;
  }
  if (k.ch >= 32 && k.ch != 127) return {A::Type, k.ch};
  return {};
}

}  // namespace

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
    bool insert = false;  // typing overwrites, as in every entry field
    CursorShape shapeBefore = con.cursorShape();
    while (true) {
      if (pos < first) first = pos;
      if (pos >= first + width) first = pos - width + 1;
      std::string field = value.substr(std::min(first, value.size()), width);
      field.append(width - field.size(), ' ');
      con.write(fieldCol, fieldRow, field, attr);
      con.setCursorShape(insert ? CursorShape::Block : CursorShape::Line);
      con.gotoXY(fieldCol + int(pos - first), fieldRow);
      const PromptKey key = promptKeyOf(con.readKey());
      if (key.action == PromptAction::Accept) break;
      if (key.action == PromptAction::Abandon) {
        value.clear();
        break;
      }
      switch (key.action) {
        case PromptAction::Left:
          if (pos > 0) --pos;
          break;
        case PromptAction::Right:
          if (pos < value.size()) ++pos;
          break;
        case PromptAction::Home: pos = 0; break;
        case PromptAction::End: pos = value.size(); break;
        case PromptAction::Delete:
          if (pos < value.size()) value.erase(pos, 1);
          break;
        case PromptAction::Backspace:
          if (pos > 0) value.erase(--pos, 1);
          break;
        case PromptAction::Clear: value.clear(), pos = first = 0; break;
        case PromptAction::ToggleInsert: insert = !insert; break;
        case PromptAction::Type:
          // The first character typed replaces the offered answer.
          if (untouched) {
            value.clear();
            pos = first = 0;
          }
          if (!insert && pos < value.size())
            value[pos++] = char(key.ch);
          else if (value.size() < std::max(width, MaxPromptAnswer))
            value.insert(pos++, 1, char(key.ch));
          break;
        default: break;
      }
      // Switching the mode is no edit: the answer is still offered whole.
      if (key.action != PromptAction::ToggleInsert) untouched = false;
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
