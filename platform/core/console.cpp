/*
 * Keeps the screen as an array of cells and the keyboard as a queue, with a back end behind both.
 * Drawing changes only the array; the back end gets it on present, on entering full screen, on a
 * sleep, or when a key is wanted and the queue is empty. Waiting for keys and sleeping also let
 * idle locks go. SetConsole must come before TheConsole.
 */
#include "platform/core/console.h"
#include "platform/core/locks.h"

#include <stdexcept>

namespace vx {

Console::Console(std::unique_ptr<ConsoleBackend> backend)
    : backend_(std::move(backend)), cells_(size_t(ScreenCols * ScreenRows)) {}

Cell Console::cell(int col, int row) const {
  if (!inside(col, row)) return Cell{};
  // Cells lie row by row: column 3 of row 2 is (2 - 1) * 80 + 2 = 82.
  return cells_[size_t((row - 1) * ScreenCols + (col - 1))];
}

void Console::putCell(int col, int row, Cell c) {
  if (inside(col, row)) at(col, row) = c;
}

void Console::putChar(int col, int row, uint8_t ch, uint8_t attr) { putCell(col, row, Cell{ch, attr}); }

void Console::write(int col, int row, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) putChar(col + int(i), row, uint8_t(text[i]), attr);
}

void Console::fill(int left, int top, int right, int bottom, uint8_t ch, uint8_t attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) putChar(c, r, ch, attr);
}

void Console::paint(int left, int top, int right, int bottom, uint8_t attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (inside(c, r)) at(c, r).attr = attr;
}

std::string Console::rowText(int row) const { return text(1, row, ScreenCols); }

std::string Console::text(int col, int row, int len) const {
  // Cells off the screen read as spaces, so the result keeps its full length past the edge.
  std::string s;
  for (int i = 0; i < len; ++i) s += char(cell(col + i, row).ch);
  return s;
}

std::vector<uint8_t> Console::rowAttrs(int row) const {
  std::vector<uint8_t> a;
  for (int c = 1; c <= ScreenCols; ++c) a.push_back(cell(c, row).attr);
  return a;
}

void Console::gotoXY(int col, int row) {
  cursorCol_ = col;
  cursorRow_ = row;
}

void Console::present() { backend_->present(cells_.data(), cursorCol_, cursorRow_, shape_); }

void Console::takeKeys(int timeoutMs) {
  std::deque<Key> got;
  backend_->pollKeys(got, timeoutMs);
  for (const Key& k : got) {
    // Toggles when the key arrives, not when it is read, so keys queued ahead of F12 but read
    // later carry the new state too.
    if (k.ch == 0 && k.scan == Scan::F12) scrollLock_ = !scrollLock_;
    queue_.push_back(k);
  }
}

bool Console::keyPressed() {
  if (!queue_.empty()) return true;
  present();
  ReleaseIdleLocks();  // a loop that waits by asking waits all the same
  takeKeys(0);
  return !queue_.empty();
}

Key Console::readKey() {
  if (queue_.empty()) {
    present();
    ReleaseIdleLocks();  // no other program waits for this one's idle terminal
    while (queue_.empty()) takeKeys(-1);
  }
  Key k = queue_.front();
  queue_.pop_front();
  if (scrollLock_) k.shift |= ShiftScrollLock;
  return k;
}

void Console::flushKeys() {
  // Keys dropped here bypass takeKeys, so an F12 among them does not toggle Scroll Lock.
  backend_->discardTypeAhead();
  queue_.clear();
}

void Console::delay(int ms) {
  present();
  ReleaseIdleLocks();
  backend_->sleepMs(ms);
}

void Console::enterFullScreen() {
  backend_->enterFullScreen();
  present();
}

namespace {
std::unique_ptr<Console>& consoleSlot() {
  static std::unique_ptr<Console> c;
  return c;
}
}  // namespace

Console& TheConsole() {
  auto& c = consoleSlot();
  if (!c) throw std::logic_error("no console: SetConsole was not called");
  return *c;
}

// Destroys the console held before, so references got earlier from TheConsole no longer hold.
void SetConsole(std::unique_ptr<Console> console) { consoleSlot() = std::move(console); }
bool HaveConsole() { return consoleSlot() != nullptr; }

}  // namespace vx
