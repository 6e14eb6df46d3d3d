// VENDALUX: the program's entry. It takes no arguments and works in the
// current directory.
#include "customer/app.h"
#include "platform/terminal/terminal.h"

int main() {
  if (!vx::UseTerminalConsole()) return 1;
  return vx::customer::RunVendalux();
}
