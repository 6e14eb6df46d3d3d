// The title screen on its own in a real terminal: shown until a key is
// pressed, then Quit's banner and exit code 0. The program shows the
// title only for the moment its loading takes, too briefly to look at.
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
