// `cmake --install` into a fresh prefix, and the installed program started
// on an empty directory in a real terminal: it copies the report forms and
// the editor's help file there, keeps a form the user already has, and
// creates its table.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/tmux_session.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

// Gives the command's exit code, or -1 when it did not end by exiting (a signal, say), so -1
// matches none of the codes 0, 1 and 2 expected below.
int Shell(const std::string& command) {
  int st = std::system(command.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

const char* const Programs[] = {"vendalux",     "vendalux-report", "vendalux-index",
                                "vendalux-edit", "vendalux-form",   "vendalux-contacts"};
// Spelled exactly as installed, since the names are used both as paths under the prefix and as
// paths in the data directory.
const char* const Shipped[] = {"REPORT1.rpt", "REPORT2.rpt",  "REPORT3.rpt", "Item.rpt",
                               "Purchase.rpt", "Invoice.rpt", "EDITOR.HLP"};

TEST(Installed, StartsInAnEmptyDirectoryWithItsFormsAndHelpFile) {
  vxtest::ScratchDir scratch("vx-install");
  const std::string prefix = scratch.str() + "/prefix";
  ASSERT_EQ(Shell(std::string(VX_CMAKE_COMMAND) + " --install " + VX_BINARY_DIR + " --prefix " + prefix +
                  " >install.log 2>&1"),
            0)
      << vxtest::ReadFile("install.log");
  for (const char* p : Programs) {
    EXPECT_TRUE(fs::exists(prefix + "/bin/" + p)) << p;
    EXPECT_TRUE(fs::exists(prefix + "/share/man/man1/" + std::string(p) + ".1")) << p;
    EXPECT_EQ(Shell(prefix + "/bin/" + p + " --version >/dev/null"), 0) << p;
    // A pipeline's status is that of its last command, so this judges the help text through grep
    // and not the program's own exit code.
    EXPECT_EQ(Shell(prefix + "/bin/" + p + " --help | grep -q '^Exit status: 0'"), 0) << p << " --help names its exit codes";
    EXPECT_EQ(Shell(prefix + "/bin/" + p + " --no-such-option >/dev/null 2>&1"), 2) << p;
  }
  for (const char* f : Shipped) EXPECT_TRUE(fs::exists(prefix + "/share/vendalux/" + f)) << f;
  if (Shell("command -v man >/dev/null") == 0) {
    // The redirections work left to right: stderr takes over the pipe, then stdout is dropped, so
    // grep sees only warnings. It exits with 1 when no line arrives, which is why 1 is the good
    // result.
    for (const char* p : Programs)
      EXPECT_EQ(Shell("MANWIDTH=80 man --warnings -l " + prefix + "/share/man/man1/" + p + ".1 2>&1 >/dev/null | grep ."),
                1)
          << p << ".1 renders with warnings";
  }

  // Placed after the install checks, so those still count on a machine without tmux.
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string data = scratch.str() + "/data";
  fs::create_directory(data);
  // The name differs from the shipped REPORT1.rpt only in case, so the program must compare names
  // without regard to case to find it.
  vxtest::WriteFile(data + "/report1.RPT", "the user's own phone book");
  TmuxOptions options;
  options.workDir = scratch.str();
  // Started one level above its data directory, so files made in the wrong place show up in the
  // scratch directory.
  TmuxSession s({prefix + "/bin/vendalux", "data"}, options);
  // Each wait holds back the next keys until the screen that takes them is up.
  ASSERT_TRUE(s.waitForAt(2, 24, "Record # :  1 of  0")) << s.screenText();
  ASSERT_TRUE(s.waitForAt(25, 3, " VENDALUX CUSTOMER DATA ENTRY ")) << s.screenText();
  s.sendText("first customer");
  s.sendKeys({"C-End"});
  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();
  s.sendText("Q");
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);

  for (const char* f : Shipped) {
    // The user's report1.RPT stands in for this one.
    if (std::string(f) == "REPORT1.rpt") continue;
    EXPECT_EQ(vxtest::ReadFile(data + "/" + f), vxtest::ReadFile(prefix + "/share/vendalux/" + f)) << f;
  }
  EXPECT_EQ(vxtest::ReadFile(data + "/report1.RPT"), "the user's own phone book") << "a form of its own is kept";
  EXPECT_FALSE(fs::exists(data + "/REPORT1.rpt"));
  EXPECT_TRUE(fs::exists(data + "/VENDALUX.DBF"));
  EXPECT_FALSE(fs::exists(scratch.str() + "/VENDALUX.DBF")) << "the program worked in the directory it was given";
}

}  // namespace
}  // namespace vx::e2e
