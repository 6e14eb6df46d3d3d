// vendalux-form as a user runs it: the form named in any case is the one
// the program reads, a compile puts the new form in place only when whole
// and keeps the old one's mode, and a file-size limit is a failure the
// tool reports, not a signal that kills it half-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string Tool = std::string(VX_BINARY_DIR) + "/tools/form/vendalux-form";
const std::string Source = std::string(VX_SOURCE_DIR) + "/forms/REPORT1.form";

// Runs the tool with its output on /dev/null; the exit status, or 128 + the
// signal that ended it. limit: RLIMIT_FSIZE in bytes (0: none). The child
// starts with SIGXFSZ at its default, as from a shell, so that only the
// tool itself can ignore it.
int runTool(const std::vector<std::string>& args, rlim_t limit = 0) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    if (limit) {
      rlimit lim{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (!::freopen("/dev/null", "w", stdout) || !::freopen("/dev/null", "w", stderr)) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(Tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(Tool.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

unsigned modeOf(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

size_t entries() { return size_t(std::distance(fs::directory_iterator("."), {})); }

TEST(FormTool, CompileAndPrintFindTheFormInAnyCaseAndKeepItsMode) {
  vxtest::ScratchDir dir;
  ASSERT_EQ(runTool({"compile", Source, "REPORT1.rpt"}), 0);
  const std::string first = vxtest::ReadFile("REPORT1.rpt");
  ASSERT_FALSE(first.empty());
  ::chmod("REPORT1.rpt", 0600);
  ASSERT_EQ(runTool({"compile", Source, "report1.RPT"}), 0);
  EXPECT_EQ(entries(), 1u) << "a second form beside REPORT1.rpt";
  EXPECT_EQ(vxtest::ReadFile("REPORT1.rpt"), first);
  EXPECT_EQ(modeOf("REPORT1.rpt"), 0600u);
  EXPECT_EQ(runTool({"print", "report1.rpt"}), 0);
}

TEST(FormTool, AFileSizeLimitIsAFailureAndTheOldFormStaysWhole) {
  vxtest::ScratchDir dir;
  vxtest::WriteFile("REPORT1.rpt", "an old form");
  EXPECT_EQ(runTool({"compile", Source, "REPORT1.rpt"}, 1024), 1);
  EXPECT_EQ(vxtest::ReadFile("REPORT1.rpt"), "an old form");
  EXPECT_EQ(entries(), 1u) << "a work file is left";
}

}  // namespace
