// What every VENDALUX program does with its command line before its own
// work: --help prints the usage, the options and the exit codes on
// standard output and exits 0; --version prints the program's name and
// the release; a wrong argument gets the usage on standard error and the
// exit status 2.
#pragma once

#include <string_view>

namespace vx::cli {

constexpr std::string_view Version = "1.0";
constexpr int ExitUsage = 2;

// When the only argument is --help (or -h) or --version, answers it and
// returns true: the program then exits 0. When the answer cannot be
// written (a full disk, a closed pipe) the program says so on standard
// error and exits 1 here.
bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view program, std::string_view help);

// Writes "PROGRAM: WHY" (when why is given) and the usage to standard
// error; returns ExitUsage.
int UsageError(std::string_view program, std::string_view usage, std::string_view why = {});

// The exit status of a program that wrote to standard output: `status`,
// but 1 with "PROGRAM: cannot write to standard output" on standard
// error when what was written did not all arrive and status was 0.
int FinishStandardOutput(std::string_view program, int status);

}  // namespace vx::cli
