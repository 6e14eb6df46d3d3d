// The text-mode console: an 80 x 25 video buffer of CP437 cells, the
// cursor, the keyboard queue of PC keys, the speaker and a millisecond
// clock. Everything above the platform draws and reads keys only here.
//
// Positions are (column,row) counted from 1, as on the PC screen the
// program was designed for. Writes outside the screen are clipped.
//
// The console does not know how it is shown: a ConsoleBackend does that
// (the terminal back end for users, the scripted back end for tests).
// The buffer is pushed to the back end whenever the program waits for a
// key or sleeps, so animations show.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;

// A cell is a CP437 byte and an attribute: foreground + 16 x background,
// bit 7 blink.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

constexpr uint8_t Attr(int fg, int bg) { return uint8_t((fg & 15) + 16 * (bg & 7)); }
constexpr uint8_t AttrBlink = 0x80;

// BIOS shift-flags byte as the terminal reported it with a key.
enum ShiftFlag : uint8_t {
  ShiftRight = 0x01,
  ShiftLeft = 0x02,
  ShiftCtrl = 0x04,
  ShiftAlt = 0x08,
  ShiftScrollLock = 0x10,
};

// A PC key as the BIOS gives it: a character code, or 0 and a scan code
// for an extended key; shift holds the shift flags seen with it.
struct Key {
  uint8_t ch = 0;
  uint8_t scan = 0;
  uint8_t shift = 0;
  bool extended() const { return ch == 0; }
  bool operator==(const Key& o) const { return ch == o.ch && scan == o.scan; }
};

// Scan codes of the extended keys the program names.
namespace Scan {
constexpr uint8_t ShiftTab = 15;
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
                  F10 = 68;
constexpr uint8_t ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104;
constexpr uint8_t F11 = 133, F12 = 134;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
                  Ins = 82, Del = 83;
constexpr uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119,
                  CtrlPgUp = 132, CtrlUp = 141, CtrlDown = 145;
}  // namespace Scan

namespace Ch {
constexpr uint8_t Bell = 7, Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
}

inline Key CharKey(uint8_t c) { return Key{c, 0, 0}; }
inline Key ExtKey(uint8_t scan, uint8_t shift = 0) { return Key{0, scan, shift}; }

// Cursor shapes the BIOS offered: a thin line for overwrite, a block for
// insert, or none.
enum class CursorShape { Hidden, Line, Block };

// What a kind of console must do; the Console owns the buffer and the
// queue, the back end shows them and supplies keys and time.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Show the buffer and the cursor.
  virtual void present(const Cell* cells, int cursorCol, int cursorRow, CursorShape shape) = 0;
  // Keys the terminal has ready, without waiting longer than timeoutMs
  // (0: only what is there; negative: wait until a key arrives).
  virtual void pollKeys(std::deque<Key>& into, int timeoutMs) = 0;
  // Drops what the user has typed ahead and not yet read.
  virtual void discardTypeAhead() {
    std::deque<Key> dropped;
    pollKeys(dropped, 0);
  }
  virtual uint64_t nowMs() = 0;
  virtual void sleepMs(int ms) = 0;
  // The speaker: a tone of freq Hz for ms milliseconds; 0 Hz is the bell.
  virtual void tone(int freq, int ms) = 0;
  // Leave full-screen mode (for a child shell or the error reporter)
  // and come back to it with the screen as it was.
  virtual void leaveFullScreen() {}
  virtual void enterFullScreen() {}
  // Whether the display shows colours (a monochrome display otherwise).
  virtual bool colour() const { return true; }
};

class Console {
 public:
  explicit Console(std::unique_ptr<ConsoleBackend> backend);

  ConsoleBackend& backend() { return *backend_; }

  // --- the video buffer ---------------------------------------------
  Cell cell(int col, int row) const;
  void putCell(int col, int row, Cell c);
  void putChar(int col, int row, uint8_t ch, uint8_t attr);
  // Writes the bytes of text from (col,row) on, clipped at the right edge.
  void write(int col, int row, std::string_view text, uint8_t attr);
  // Fills the rectangle with one character and attribute.
  void fill(int left, int top, int right, int bottom, uint8_t ch, uint8_t attr);
  void clear(uint8_t attr = 7) { fill(1, 1, ScreenCols, ScreenRows, ' ', attr); }
  // Changes only the attributes of a rectangle.
  void paint(int left, int top, int right, int bottom, uint8_t attr);
  const Cell* cells() const { return cells_.data(); }
  // The text of a row (80 bytes) and its attributes, for tests and for
  // reading menu items off the screen.
  std::string rowText(int row) const;
  std::string text(int col, int row, int len) const;
  std::vector<uint8_t> rowAttrs(int row) const;

  // --- the cursor -----------------------------------------------------
  void gotoXY(int col, int row);
  int cursorCol() const { return cursorCol_; }
  int cursorRow() const { return cursorRow_; }
  void setCursorShape(CursorShape s) { shape_ = s; }
  CursorShape cursorShape() const { return shape_; }

  // --- the keyboard ---------------------------------------------------
  // True when a key is waiting (shows the buffer first).
  bool keyPressed();
  // Waits for the next key. F12 toggles the Scroll Lock flag and is
  // still delivered, so a loop that cares can react to it.
  Key readKey();
  // Puts a key back at the front of the queue.
  void unreadKey(Key k) { queue_.push_front(k); }
  // Appends a key at the end of the queue (type-ahead).
  void pushKey(Key k) { queue_.push_back(k); }
  // Discards keys typed ahead.
  void flushKeys();
  bool scrollLock() const { return scrollLock_; }
  void setScrollLock(bool on) { scrollLock_ = on; }

  // --- time and sound -------------------------------------------------
  void delay(int ms);
  uint64_t nowMs() { return backend_->nowMs(); }
  void bell() { backend_->tone(0, 0); }
  void tone(int freq, int ms) { backend_->tone(freq, ms); }

  // Pushes the buffer to the back end now.
  void present();
  bool colour() const { return backend_->colour(); }
  void leaveFullScreen() { backend_->leaveFullScreen(); }
  void enterFullScreen();

 private:
  void takeKeys(int timeoutMs);
  bool inside(int col, int row) const {
    return col >= 1 && col <= ScreenCols && row >= 1 && row <= ScreenRows;
  }
  Cell& at(int col, int row) { return cells_[size_t((row - 1) * ScreenCols + (col - 1))]; }

  std::unique_ptr<ConsoleBackend> backend_;
  std::vector<Cell> cells_;
  int cursorCol_ = 1, cursorRow_ = 1;
  CursorShape shape_ = CursorShape::Line;
  std::deque<Key> queue_;
  bool scrollLock_ = false;
};

// The program has one console. Pre: SetConsole was called before any
// screen operation (the program's main, or a test fixture).
Console& TheConsole();
void SetConsole(std::unique_ptr<Console> console);
bool HaveConsole();

}  // namespace vx
