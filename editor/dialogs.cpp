#include "editor/dialogs.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "editor/screen.h"
#include "editor/state.h"
#include "platform/core/console.h"

namespace vx::editor {

namespace {

constexpr int BeepFreq = 2200, BeepMs = 30;
constexpr int LimitFreqHigh = 990, LimitFreqLow = 770, LimitMs = 30;
constexpr size_t MaxBoxText = 76;
constexpr size_t PromptWidth = 60;

struct BoxLines {
  std::vector<std::string> lines;
  bool centred = false;
};

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper(uint8_t(c)));
  return u;
}

BoxLines splitText(std::string_view text) {
  BoxLines out;
  std::string t(text);
  std::string u = upper(t);
  if (size_t at = u.find("CENTERTEXT"); at != std::string::npos) {
    out.centred = true;
    t.erase(at, 10);
  }
  size_t from = 0;
  while (true) {
    size_t semi = t.find(';', from);
    out.lines.push_back(t.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  for (auto& l : out.lines)
    if (l.size() > MaxBoxText) l.resize(MaxBoxText);
  return out;
}

// A framed box with the screen under it saved; restores it when closed.
class MessageBoxOnScreen {
 public:
  explicit MessageBoxOnScreen(const BoxLines& text) {
    size_t longest = 0;
    for (const auto& l : text.lines) longest = std::max(longest, l.size());
    int width = int(longest) + 4;
    int height = int(text.lines.size()) + 2;
    left_ = (ScreenCols - width) / 2 + 1;
    right_ = left_ + width - 1;
    top_ = std::max(1, std::min(ScreenRows / 2, ScreenRows - height + 1));
    bottom_ = top_ + height - 1;
    Console& con = TheConsole();
    for (int y = top_; y <= bottom_; ++y)
      for (int x = left_; x <= right_; ++x) saved_.push_back(con.cell(x, y));
    uint8_t frame = PairAttr(Pair::Message), inside = PairAttr(Pair::Prompt);
    con.fill(left_, top_, right_, bottom_, ' ', inside);
    con.fill(left_ + 1, top_, right_ - 1, top_, 205, frame);
    con.fill(left_ + 1, bottom_, right_ - 1, bottom_, 205, frame);
    con.fill(left_, top_ + 1, left_, bottom_ - 1, 186, frame);
    con.fill(right_, top_ + 1, right_, bottom_ - 1, 186, frame);
    con.putChar(left_, top_, 201, frame);
    con.putChar(right_, top_, 187, frame);
    con.putChar(left_, bottom_, 200, frame);
    con.putChar(right_, bottom_, 188, frame);
    for (size_t i = 0; i < text.lines.size(); ++i) {
      const std::string& l = text.lines[i];
      int x = left_ + 2 + (text.centred ? (int(longest) - int(l.size())) / 2 : 0);
      con.write(x, top_ + 1 + int(i), l, inside);
    }
  }
  ~MessageBoxOnScreen() {
    Console& con = TheConsole();
    size_t i = 0;
    for (int y = top_; y <= bottom_; ++y)
      for (int x = left_; x <= right_; ++x) con.putCell(x, y, saved_[i++]);
  }
  MessageBoxOnScreen(const MessageBoxOnScreen&) = delete;
  MessageBoxOnScreen& operator=(const MessageBoxOnScreen&) = delete;
  int left() const { return left_; }
  int top() const { return top_; }

 private:
  int left_, top_, right_, bottom_;
  std::vector<Cell> saved_;
};

}  // namespace

char EditorMessage(std::string_view text, std::string_view answers) {
  MessageBoxOnScreen box(splitText(text));
  std::string accepted = upper(answers);
  while (true) {
    Key k = TheConsole().readKey();
    char c = k.extended() ? 0 : char(std::toupper(k.ch));
    if (accepted.empty()) return c;
    if (c != 0 && accepted.find(c) != std::string::npos) return c;
  }
}

void EditorNotice(std::string_view text) {
  EditorMessage(std::string(text) + ";;Press any key...CENTERTEXT");
}

bool AskYesNo(std::string_view question) { return EditorMessage(question, "YN") == 'Y'; }

std::string PromptLine(std::string_view prompt, std::string_view answer) {
  std::string shown(prompt);
  if (shown.size() < PromptWidth) shown.append(PromptWidth - shown.size(), ' ');
  std::string value(answer);
  {
    MessageBoxOnScreen box(splitText(shown));
    int fieldCol = box.left() + 2 + int(prompt.size()) + 1;
    int fieldRow = box.top() + 1;
    size_t width = size_t(std::max(1, 59 - int(prompt.size())));
    if (value.size() > width) value.resize(width);
    uint8_t attr = PairAttr(Pair::Prompt);
    Console& con = TheConsole();
    size_t pos = 0;
    bool untouched = true;
    CursorShape shapeBefore = con.cursorShape();
    con.setCursorShape(CursorShape::Line);
    while (true) {
      std::string field = value;
      field.append(width - field.size(), ' ');
      con.write(fieldCol, fieldRow, field, attr);
      con.gotoXY(fieldCol + int(std::min(pos, width - 1)), fieldRow);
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
          pos = 0;
        }
        if (value.size() < width) value.insert(pos++, 1, char(k.ch));
      }
      untouched = false;
    }
    con.setCursorShape(shapeBefore);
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
