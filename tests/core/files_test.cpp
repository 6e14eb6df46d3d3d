// Whole-file replace and append: the old content survives every failure.
#include "platform/core/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using vxtest::FileSizeLimit;

TEST(ReplaceFileContent, ReplacesAndMatchesNameWithoutCase) {
  vxtest::ScratchDir dir;
  vxtest::WriteFile("LastInv.dat", "000001");
  ASSERT_TRUE(vx::ReplaceFileContent("LASTINV.DAT", "000002"));
  EXPECT_EQ(vxtest::ReadFile("LastInv.dat"), "000002");
  EXPECT_FALSE(std::filesystem::exists("LASTINV.DAT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST(ReplaceFileContent, FailureKeepsOldFileWholeAndLeavesNoWorkFile) {
  vxtest::ScratchDir dir;
  vxtest::WriteFile("CCFILE.CCF", "old list\r\n");
  {
    FileSizeLimit limit(4);
    EXPECT_FALSE(vx::ReplaceFileContent("CCFILE.CCF", std::string(100, 'x')));
  }
  EXPECT_EQ(vxtest::ReadFile("CCFILE.CCF"), "old list\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST(AppendToFile, CreatesAppendsAndCutsBackOnFailure) {
  vxtest::ScratchDir dir;
  ASSERT_TRUE(vx::AppendToFile("MiniMemo.Dat", "one\r\n"));
  ASSERT_TRUE(vx::AppendToFile("MINIMEMO.DAT", "two\r\n"));
  EXPECT_EQ(vxtest::ReadFile("MiniMemo.Dat"), "one\r\ntwo\r\n");
  {
    FileSizeLimit limit(12);
    EXPECT_FALSE(vx::AppendToFile("MiniMemo.Dat", "a longer third line\r\n"));
  }
  EXPECT_EQ(vxtest::ReadFile("MiniMemo.Dat"), "one\r\ntwo\r\n");
}

}  // namespace
