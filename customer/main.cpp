// VENDALUX: the program's entry.
//
//   vendalux [DIRECTORY]
//
// Works in DIRECTORY, or in the current directory. An installed program
// first copies the report forms and the editor's help file that the
// directory lacks from its share directory, so that it runs anywhere.
#include <cstdio>
#include <string>
#include <vector>

#include "customer/app.h"
#include "platform/core/cli.h"
#include "platform/core/files.h"
#include "platform/core/install.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr std::string_view Program = "vendalux";
constexpr std::string_view Usage = "usage: vendalux [DIRECTORY]\n";
constexpr std::string_view Help =
    "usage: vendalux [DIRECTORY]\n"
    "The sales-contact manager, full screen in the terminal, working in DIRECTORY\n"
    "(default: the current directory): VENDALUX.DBF/.DBT, the index files, the\n"
    "report forms and the editor's help file live there. Missing forms and help\n"
    "file are copied from the installed share directory on start.\n"
    "  --help     this text\n"
    "  --version  the release\n"
    "Exit status: 0 after Quit, 1 no usable terminal, 2 a wrong argument,\n"
    "otherwise the code of the error that halted the program.\n";

void copyShippedFiles() {
  std::string share = vx::InstalledShareDirectory();
  if (share.empty()) return;
  std::vector<std::string> failed;
  vx::CopyMissingFiles(share, failed);
  for (const std::string& f : failed) std::fprintf(stderr, "vendalux: cannot copy %s\n", f.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  vx::KeepRunningPastFileSizeLimit();
  if (vx::cli::AnsweredHelpOrVersion(argc, argv, Program, Help)) return 0;
  if (argc > 2) return vx::cli::UsageError(Program, Usage, "one directory at most");
  if (argc == 2) {
    std::string dir = argv[1];
    if (dir.empty() || dir[0] == '-') return vx::cli::UsageError(Program, Usage, "unknown option " + dir);
    std::string why;
    if (!vx::EnterDirectory(dir, why)) return vx::cli::UsageError(Program, Usage, dir + ": " + why);
  }
  copyShippedFiles();
  if (!vx::UseTerminalConsole()) return 1;
  return vx::customer::RunVendalux();
}
