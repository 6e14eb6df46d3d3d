/*
 * Answers the help and version options, reports wrong arguments on standard error, and turns a
 * failed write to standard output into an exit status. The help and version answers end in that
 * same check.
 */
#include "platform/core/cli.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace vx::cli {

namespace {

void put(std::FILE* to, std::string_view s) { std::fwrite(s.data(), 1, s.size(), to); }

}  // namespace

bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view program, std::string_view help) {
  if (argc != 2) return false;
  std::string_view a = argv[1];
  if (a == "--help" || a == "-h") {
    put(stdout, help);
  } else if (a == "--version") {
    put(stdout, program);
    put(stdout, " ");
    put(stdout, Version);
    put(stdout, "\n");
  } else {
    return false;
  }
  if (FinishStandardOutput(program, 0) != 0) std::exit(1);
  return true;
}

int FinishStandardOutput(std::string_view program, int status) {
  std::cout.flush();
  bool failed = !std::cout;
  // Buffered output may fail only when flushed, so both the C++ and the C stream are flushed
  // before the verdict. A nonzero status is returned as it is, without the message.
  failed |= std::fflush(stdout) != 0 || std::ferror(stdout);
  if (!failed || status != 0) return status;
  put(stderr, program);
  put(stderr, ": cannot write to standard output\n");
  return 1;
}

int UsageError(std::string_view program, std::string_view usage, std::string_view why) {
  if (!why.empty()) {
    put(stderr, program);
    put(stderr, ": ");
    put(stderr, why);
    put(stderr, "\n");
  }
  put(stderr, usage);
  return ExitUsage;
}

}  // namespace vx::cli
