// The operating system's command interpreter, started from the program
// (the DOS gateway): the user works in a shell and comes back with the
// screen as it was.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// The interpreter to start: COMSPEC when it is set and not empty, else
// SHELL, else /bin/sh. The name is used whole, as a path (a name without
// "/" is looked up on PATH); it is never split or given to another shell.
std::string CommandInterpreter();

// Leaves full-screen mode (the terminal's own modes and screen come
// back), writes `banner` to the terminal when there is one, starts the
// interpreter without arguments in the working directory, waits for it
// to end and restores the full screen exactly: the video buffer with its
// colours and cursor, and the terminal modes the program runs in, which
// the interpreter or its programs may have changed. Ctrl-C and the quit
// key typed meanwhile reach the interpreter, never the program; the child
// starts with default signal handling and an empty signal mask.
// Returns 0 when the interpreter ran, whatever its exit status, or the
// DOS-style error code of the failed start (2 when it does not exist).
int RunCommandInterpreter(std::string_view banner = {});

}  // namespace vx
