// Every write safe, made to fail for real: a planted symbolic link at a
// work file's name, a full tmpfs; and a replaced file keeps its mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

unsigned modeOf(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// A work file is never written through a link planted at its name (the
// victim keeps its bytes, the link stays a link, the failure names it),
// while a regular file left there by a stop is removed and replaced.
TEST(WorkFiles, APlantedLinkIsRefusedAndNamedALeftoverFileIsReplaced) {
  vxtest::ScratchDir dir;
  vxtest::WriteFile("victim", "precious");
  fs::create_symlink("victim", "VENDALUX.IN$");
  vx::File f;
  EXPECT_EQ(f.open("VENDALUX.IN$", vx::FileMode::Create), vx::Err::AccessDenied);
  EXPECT_NE(vx::LastFileFailure().reason.find("VENDALUX.IN$ is a symbolic link"), std::string::npos)
      << vx::LastFileFailure().reason;
  EXPECT_EQ(vxtest::ReadFile("victim"), "precious");
  EXPECT_TRUE(fs::is_symlink("VENDALUX.IN$"));

  // The work file of a whole-file replace, planted before it is made.
  vxtest::WriteFile("CCFILE.CCF", "old\r\n");
  fs::create_symlink("victim", "CCFILE.CCF.~vx" + std::to_string(::getpid()));
  EXPECT_FALSE(vx::ReplaceFileContent("CCFILE.CCF", "new\r\n"));
  EXPECT_EQ(vxtest::ReadFile("CCFILE.CCF"), "old\r\n");
  EXPECT_EQ(vxtest::ReadFile("victim"), "precious");

  vxtest::WriteFile("REPORT.~vxrpt", "left by a crash");
  ASSERT_EQ(f.open("REPORT.~vxrpt", vx::FileMode::Create), 0);
  uint64_t size = 1;
  EXPECT_EQ(f.size(&size), 0);
  EXPECT_EQ(size, 0u);
}

// A file written in place of another keeps its permission bits; a backup
// takes those of what it backs up.
TEST(ReplacedFiles, KeepTheirModeAndABackupTakesTheModeOfItsFile) {
  vxtest::ScratchDir dir;
  vxtest::WriteFile("SMITH.REG", "one\r\n");
  ::chmod("SMITH.REG", 0600);
  ASSERT_TRUE(vx::ReplaceFileContent("smith.reg", "two\r\n"));
  EXPECT_EQ(modeOf("SMITH.REG"), 0600u);
  ASSERT_TRUE(vx::ReplaceFileContent("SMITH.BAK", "one\r\n", "SMITH.REG"));
  EXPECT_EQ(modeOf("SMITH.BAK"), 0600u);

  vxtest::WriteFile("VENDALUX.IND", "old index");
  ::chmod("VENDALUX.IND", 0640);
  vxtest::WriteFile("VENDALUX.IN$", "new index");
  ::chmod("VENDALUX.IN$", 0644);
  ASSERT_EQ(vx::PutInPlace("VENDALUX.IN$", "vendalux.ind"), 0);
  EXPECT_EQ(modeOf("VENDALUX.IND"), 0640u);
  EXPECT_EQ(vxtest::ReadFile("VENDALUX.IND"), "new index");
  EXPECT_FALSE(fs::exists("VENDALUX.IN$"));
}

// A tmpfs that fills: a replace and an append fail with the system's
// reason, the old bytes and mode stay, no work file is left and an append
// that created its file takes it away again.
TEST(FullDisk, AReplaceOrAnAppendLeavesTheOldFileAsItWas) {
  vxtest::SmallDisk disk(64 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  const std::string old = disk.path() + "/LASTINV.DAT";
  vxtest::WriteFile(old, "     7\r\n");
  ::chmod(old.c_str(), 0600);
  const std::string big(200 * 1024, 'x');
  EXPECT_FALSE(vx::ReplaceFileContent(old, big));
  EXPECT_EQ(vx::LastFileFailure().code, vx::Err::DiskWrite);
  EXPECT_EQ(vx::LastFileFailure().reason, "No space left on device");
  EXPECT_EQ(vxtest::ReadFile(old), "     7\r\n");
  EXPECT_EQ(modeOf(old), 0600u);
  EXPECT_FALSE(vx::AppendToFile(old, big));
  EXPECT_EQ(vxtest::ReadFile(old), "     7\r\n");
  EXPECT_FALSE(vx::AppendToFile(disk.path() + "/MiniMemo.Dat", big));
  EXPECT_FALSE(fs::exists(disk.path() + "/MiniMemo.Dat"));
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), {}), 1);
}

}  // namespace
