// The terminal back end: the console shown on a real terminal through
// ncursesw, keys read and decoded by our own decoder (keys.h).
//
// While the screen is in use the terminal is in raw mode: Ctrl-C, Ctrl-Z,
// Ctrl-S, Ctrl-Q and Ctrl-\ reach the program as keys, and SIGINT,
// SIGQUIT and SIGTSTP sent from elsewhere neither end nor suspend it
// (a child program started while the screen is left gets them as usual).
// The terminal is given back as it was on every way out: a normal exit,
// the error reporter, an uncaught exception, and fatal signals (SIGTERM,
// SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, ...), after which the
// signal takes its usual course.
//
// Environment: TERM chooses the terminal description and the key family;
// VENDALUX_MONO=1 asks for the monochrome display even on a colour
// terminal. A terminal larger than 80 x 25 shows the screen at its top
// left; a smaller one shows a one-line request to enlarge the window and
// the program waits until it is large enough.
#pragma once

#include <string>

namespace vx {

// Makes the terminal the program's console and enters full-screen mode.
// Returns false when there is no usable terminal (standard input or
// output is not a terminal, TERM is unknown); the reason goes to *whyNot,
// or to standard error when whyNot is null.
bool UseTerminalConsole(std::string* whyNot = nullptr);

// How long a lone ESC waits for the rest of a sequence (milliseconds).
constexpr int EscDelayMs = 25;

}  // namespace vx
