// VENDALUX: the program's entry.
#include "customer/title.h"
#include "platform/core/console.h"
#include "platform/terminal/terminal.h"

int main() {
  if (!vx::UseTerminalConsole()) return 1;
  vx::customer::ShowTitleScreen();
  vx::TheConsole().readKey();
  vx::customer::ShowQuitBanner();
  return 0;
}
