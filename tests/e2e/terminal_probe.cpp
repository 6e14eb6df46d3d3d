// A small program on the terminal console for the end-to-end tests of the
// terminal back end. It shows every glyph, then each key it reads; F10
// leaves full-screen mode, reads a line in the shell's modes and comes
// back; i, o and h put the cursor at (5,20) as a block, a line, or hide
// it; q ends it with exit code 0.
#include <cstdio>
#include <string>

#include "platform/core/console.h"
#include "platform/terminal/terminal.h"

using namespace vx;

int main() {
  if (!UseTerminalConsole()) return 1;
  Console& con = TheConsole();
  con.clear();
  con.write(1, 1, "PROBE READY", Attr(14, 1));
  con.setCursorShape(CursorShape::Hidden);
  for (int i = 0; i < 256; ++i) con.putChar(1 + i % 64, 3 + i / 64, uint8_t(i), Attr(7, 0));
  int count = 0;
  for (;;) {
    Key k = con.readKey();
    char line[81];
    std::snprintf(line, sizeof line, "#%d ch=%d scan=%d shift=%d", ++count, k.ch, k.scan, k.shift);
    con.write(1, 10, std::string(line) + std::string(80, ' '), Attr(7, 0));
    if (k.ch == 'q') break;
    if (k.ch == 'i' || k.ch == 'o' || k.ch == 'h') {  // cursor shapes, at (5,20)
      con.gotoXY(5, 20);
      con.setCursorShape(k.ch == 'i' ? CursorShape::Block : k.ch == 'o' ? CursorShape::Line : CursorShape::Hidden);
    }
    if (k.extended() && k.scan == Scan::F10) {
      con.leaveFullScreen();
      std::printf("outside: type a line\n");
      std::fflush(stdout);
      char typed[64] = "";
      if (!std::fgets(typed, sizeof typed, stdin)) typed[0] = 0;
      std::string s(typed);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      con.enterFullScreen();
      con.write(1, 12, "line: " + s, Attr(7, 0));
    }
  }
  return 0;
}
