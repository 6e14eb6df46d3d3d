// Whole-file replace and append: the old content survives every failure.
// The owning file type and its errors; the directory and space queries.
#include "platform/core/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/error.h"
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
  // On a case-sensitive file system this would find a second file created under the caller's
  // spelling; the count of one also rules out a leftover work file.
  EXPECT_FALSE(std::filesystem::exists("LASTINV.DAT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST(ReplaceFileContent, FailureKeepsOldFileWholeAndLeavesNoWorkFile) {
  vxtest::ScratchDir dir;
  vxtest::WriteFile("CCFILE.CCF", "old list\r\n");
  {
    // Four bytes can't hold the 100-byte replacement, so the write fails before the new content is
    // complete. The limit is scoped to the block, ahead of the checks on the directory.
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
    // The file holds 10 bytes and the new line has 21, so at most 2 of them fit under the limit.
    // Those must be cut off again to bring the file back to its two whole lines.
    FileSizeLimit limit(12);
    EXPECT_FALSE(vx::AppendToFile("MiniMemo.Dat", "a longer third line\r\n"));
  }
  EXPECT_EQ(vxtest::ReadFile("MiniMemo.Dat"), "one\r\ntwo\r\n");
}

TEST(File, ReadsWritesAndTruncatesAFileNamedInAnyCase) {
  vxtest::ScratchDir dir;
  vxtest::WriteFile("Items.Dat", "abcdef");
  vx::File f;
  ASSERT_EQ(f.open("ITEMS.DAT", vx::FileMode::ReadWrite), 0);
  char buf[8] = {};
  size_t got = 0;
  // Eight bytes are asked for at offset 2 of a 6-byte file: the call still returns 0, and got says
  // that 4 arrived.
  ASSERT_EQ(f.readAt(2, buf, 8, &got), 0);
  EXPECT_EQ(std::string(buf, got), "cdef");  // short only at the end
  // Offset 8 lies past the 6-byte end, so the file grows to 8 + 2 = 10 bytes with a gap at 6 and
  // 7.
  ASSERT_EQ(f.writeAt(8, "xy", 2), 0);
  uint64_t size = 0;
  ASSERT_EQ(f.size(&size), 0);
  EXPECT_EQ(size, 10u);
  ASSERT_EQ(f.truncate(3), 0);
  EXPECT_EQ(f.flush(), 0);
  vx::File moved = std::move(f);
  // The move hands over the open file, leaving one owner to close it.
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(moved.close(), 0);
  EXPECT_EQ(vxtest::ReadFile("Items.Dat"), "abc");
  EXPECT_FALSE(std::filesystem::exists("ITEMS.DAT"));
}

// The code File::open gives for a file whose mode lets nobody read it.
// Root reads everything, so under root the unprivileged user asks, in a
// child process.
int openCodeWithoutPermission(const std::string& path) {
  // Without root the mode bits already apply, so the file can be opened right here.
  if (::geteuid() != 0) {
    vx::File f;
    return f.open(path, vx::FileMode::Read);
  }
  pid_t pid = ::fork();
  // The identity is dropped in a child because the parent could not take root back for the tests
  // that follow. The child leaves by _exit, which skips the exit handlers and stdio buffers copied
  // from the parent.
  if (pid == 0) {
    constexpr uid_t Nobody = 65534;
    // The group goes first: once the user is no longer root, setgid would be refused. 255 reports
    // that the drop itself failed.
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(255);
    vx::File f;
    ::_exit(f.open(path, vx::FileMode::Read));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit status carries 8 bits, so the code passed back must fit in 0 to 255; -1 means the
  // child did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(File, FailuresGiveTheirDosCodes) {
  // The directory is made searchable for everyone below, so that the unprivileged child is refused
  // by the file's own mode and not by the directory's.
  vxtest::ScratchDir dir;
  ::chmod(dir.str().c_str(), 0755);
  vx::File f;
  EXPECT_EQ(f.open("MISSING.DAT", vx::FileMode::Read), vx::Err::FileNotFound);
  // Create makes the file but not its directory, and the missing directory gives the same code as
  // a missing file.
  EXPECT_EQ(f.open("NODIR/X.DAT", vx::FileMode::Create), vx::Err::FileNotFound);
  EXPECT_FALSE(f.isOpen());
  char c = 0;
  size_t got = 0;
  EXPECT_EQ(f.readAt(0, &c, 1, &got), vx::Err::FileNotOpen);
  EXPECT_EQ(f.writeAt(0, "x", 1), vx::Err::FileNotOpen);

  vxtest::WriteFile("SECRET.DAT", "s");
  ::chmod("SECRET.DAT", 0);
  EXPECT_EQ(openCodeWithoutPermission(dir.str() + "/secret.dat"), vx::Err::AccessDenied);

  // A full disk, as a file-size limit makes one.
  ASSERT_EQ(f.open("BIG.DAT", vx::FileMode::Create), 0);
  {
    FileSizeLimit limit(10);
    EXPECT_EQ(f.writeAt(0, std::string(20, 'x').data(), 20), vx::Err::DiskWrite);
  }
}

TEST(File, TheLockKeepsOutASecondOpenerUntilClosed) {
  vxtest::ScratchDir dir;
  vx::File first, second;
  ASSERT_EQ(first.open("Shared.Dbf", vx::FileMode::Create), 0);
  // Opening twice is allowed; the conflict shows only at lock(). Both files belong to one process,
  // so the lock has to tell two openers apart even there.
  ASSERT_EQ(second.open("SHARED.DBF", vx::FileMode::ReadWrite), 0);
  EXPECT_EQ(first.lock(), 0);
  EXPECT_EQ(second.lock(), vx::Err::FileInUse);
  first.close();
  EXPECT_EQ(second.lock(), 0);
}

TEST(CanCreateFile, ExistingFilesYesDirectoriesNoAndNothingLeftBehind) {
  vxtest::ScratchDir dir;
  vxtest::WriteFile("Kept.Txt", "k");
  std::filesystem::create_directory("SUB.TXT");
  EXPECT_TRUE(vx::CanCreateFile("KEPT.TXT"));
  EXPECT_TRUE(vx::CanCreateFile("new.txt"));
  EXPECT_FALSE(vx::CanCreateFile("sub.txt"));  // the directory, named in another case
  EXPECT_FALSE(vx::CanCreateFile("NODIR/new.txt"));
  EXPECT_FALSE(vx::CanCreateFile(""));
  EXPECT_EQ(vxtest::ReadFile("Kept.Txt"), "k");
  // The two entries are Kept.Txt and SUB.TXT; the successful probe for new.txt leaves no file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

TEST(Directories, CurrentChangedAbsoluteAndFreeSpace) {
  vxtest::ScratchDir dir;
  std::filesystem::create_directory("sub");
  const std::string here = vx::CurrentDirectory();
  EXPECT_EQ(here, std::filesystem::current_path().string());
  // The name is resolved without a.txt having to exist.
  EXPECT_EQ(vx::AbsoluteName("sub/../a.txt"), here + "/a.txt");
  EXPECT_EQ(vx::AbsoluteName("/x/./y/../z"), "/x/z");
  EXPECT_TRUE(vx::IsDirectory("sub"));
  EXPECT_FALSE(vx::IsDirectory("none"));
  EXPECT_GT(vx::FreeSpace(""), 0u);
  // The largest value stands for failure, so a caller that only compares sizes would take an
  // unknown path for one with ample room.
  EXPECT_EQ(vx::FreeSpace("none"), UINT64_MAX);
  EXPECT_FALSE(vx::ChangeDirectory("none"));
  EXPECT_EQ(vx::CurrentDirectory(), here);
  ASSERT_TRUE(vx::ChangeDirectory("sub"));
  EXPECT_EQ(vx::CurrentDirectory(), here + "/sub");
}

}  // namespace
