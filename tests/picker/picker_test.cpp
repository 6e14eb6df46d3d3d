/*
 * Checks file-name pattern matching, the splitting of a mask into directory, pattern and attribute
 * words, and the list a user picks a file from. The first two are called as plain functions on
 * tables of cases. The rest run over a scratch directory and a scripted console: keys are queued
 * before the blocking PickFile call, and screen checks sit in the onIdle callback, which runs once
 * the queued keys are used up. Console and settings are global, so the fixture resets them before
 * each test.
 */
#include "platform/picker/picker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/core/scripted.h"
#include "platform/core/settings.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/scratch_dir.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// "*.*" also takes a name without a dot, while "*." takes nothing but such names. "?" stands for
// exactly one character, so "A?.TXT" takes A1.TXT but not A.TXT.
TEST(FilePattern, MatchesAsDosDidWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"LETTER.REG", "*.REG", true},  {"letter.reg", "*.REG", true},  {"LETTER.REGX", "*.REG", false},
      {"LETTER.REG", "*.reg", true},  {"README", "*.*", true},        {"a.b.c", "*.*", true},
      {"LETTER", "LETTER.*", true},   {"LETTERS", "LETTER.*", false}, {"NOTES", "*.", true},
      {"NOTES.TXT", "*.", false},     {"A1.TXT", "A?.TXT", true},     {"A.TXT", "A?.TXT", false},
      {"a.b.mem", "*.MEM", true},     {"SMITH.MEM", "S*H.M?M", true}, {"SMITHS.MEM", "S*H.M?M", false},
      {"X", "*", true},               {"", "?", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesFilePattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

// "d:no\such\*.MEM" loses its drive, gets forward slashes and splits into "no/such/" and "*.MEM".
// A directory that does not exist keeps its typed spelling, and a mask without a pattern means
// "*.*". Normal and ReadOnly switch nothing on, AnyFile both flags.
TEST(FileMaskWords, DriveDroppedAttributesTakenOffTheEnd) {
  struct Case {
    const char* mask;
    const char* prefix;
    const char* pattern;
    bool hidden, directories;
  } cases[] = {
      {"*.* Normal", "", "*.*", false, false},
      {"C:*.TXT", "", "*.TXT", false, false},
      {"", "", "*.*", false, false},
      {"  *.REG  ", "", "*.REG", false, false},
      {"*.* hidden Directory", "", "*.*", true, true},
      {"*.* AnyFile", "", "*.*", true, true},
      {"*.* ReadOnly", "", "*.*", false, false},
      {"/no/such/dir/", "/no/such/dir/", "*.*", false, false},
      {"d:no\\such\\*.MEM", "no/such/", "*.MEM", false, false},
  };
  for (const Case& c : cases) {
    FileMask m = ParseFileMask(c.mask);
    EXPECT_EQ(m.prefix, c.prefix) << c.mask;
    EXPECT_EQ(m.pattern, c.pattern) << c.mask;
    EXPECT_EQ(m.hidden, c.hidden) << c.mask;
    EXPECT_EQ(m.directories, c.directories) << c.mask;
  }
}

class PickFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &UseScriptedConsole();
    Settings() = ToolkitSettings{};
    InitToolkit();
    SetPickListColors(Attr(2, 0), Attr(0, 2));
    // The frame takes columns 5 to 20, which leaves 14 for names, from column 6 and row 9 on.
    SetPickListArea(5, 8, 20, 17, 1, "Pick-File");
    for (const char* name : {"b.reg", "A.REG", "c.txt", ".hidden.reg", "Letters/Old/SMITH.MEM"}) {
      fs::create_directories((dir / name).parent_path());
      std::ofstream(dir / name) << "x\r\n";
    }
    // A directory whose name fits *.REG, so that the attribute word alone decides whether it is
    // listed.
    fs::create_directory(dir / "Archive.reg");
    prefix = dir.string() + "/";
  }
  std::string at(int col, int row, int len) { return TheConsole().text(col, row, len); }

  ScriptedBackend* backend = nullptr;
  vxtest::ScratchDir scratch{"vx_picker", vxtest::ScratchDir::Enter::No};
  // Refers into scratch, so it must stay declared after it.
  const fs::path& dir = scratch.path();
  std::string prefix;
};

TEST_F(PickFileTest, ListsRegularFilesSortedAndHonoursAttributeWords) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(MatchingFiles(ParseFileMask(prefix + "*.REG")), (Names{"A.REG", "b.reg"}));
  EXPECT_EQ(MatchingFiles(ParseFileMask(prefix + "*.reg Hidden")), (Names{".hidden.reg", "A.REG", "b.reg"}));
  EXPECT_EQ(MatchingFiles(ParseFileMask(prefix + "*.REG Directory")), (Names{"A.REG", "Archive.reg", "b.reg"}));
  EXPECT_EQ(MatchingFiles(ParseFileMask(prefix + "*.*")), (Names{"A.REG", "b.reg", "c.txt"}));
}

TEST_F(PickFileTest, DirectoryPartIsMatchedWithoutRegardToCaseAndPutInFront) {
  FileMask m = ParseFileMask(prefix + "LETTERS\\OLD\\*.mem");
  EXPECT_EQ(m.prefix, prefix + "Letters/Old/");
  // The editor upper-cases the whole name it was given, directories too.
  std::string shouted = prefix + "LETTERS/OLD/*.MEM";
  // This changes the scratch directory's own path too, so the parser has to find the real spelling
  // of each part from the root down.
  for (char& c : shouted) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ParseFileMask(shouted).prefix, prefix + "Letters/Old/");
  backend->type("<Enter>");
  EXPECT_EQ(PickFile(prefix + "LETTERS/OLD/*.MEM"), prefix + "Letters/Old/SMITH.MEM");
}

TEST_F(PickFileTest, ShowsTheNamesInTheCallersAreaAndReturnsTheChoice) {
  backend->type("<Down>");
  // Runs after <Down> has been taken, hence the highlight on the second name.
  backend->onIdle = [&] {
    EXPECT_EQ(at(5, 8, 16), "\xDA\xC4\xC4Pick-File\xC4\xC4\xC4\xBF");
    EXPECT_EQ(at(6, 9, 14), "A.REG         ");
    EXPECT_EQ(at(6, 10, 14), "b.reg         ");
    EXPECT_EQ(TheConsole().cell(6, 10).attr, Attr(0, 2));
    EXPECT_EQ(at(6, 11, 14), "              ");
    backend->onIdle = nullptr;
    backend->type("<Enter>");
  };
  EXPECT_EQ(PickFile(prefix + "*.REG Normal"), prefix + "b.reg");
}

TEST_F(PickFileTest, EscGivesAnEmptyNameAndLettersJump) {
  backend->type("<Esc>");
  EXPECT_EQ(PickFile(prefix + "*.*"), "");
  backend->type("c<Enter>");
  EXPECT_EQ(PickFile(prefix + "*.*"), prefix + "c.txt");
  // A capital B finds b.reg: the jump ignores case as the patterns do.
  backend->type("B<Enter>");
  EXPECT_EQ(PickFile(prefix + "*.*"), prefix + "b.reg");
}

TEST_F(PickFileTest, NothingMatchingShowsAnEmptyListUntilAnswered) {
  for (const char* keys : {"<Esc>", "<Enter>"}) {
    // Proves that the callback ran; without it the checks inside could be skipped unnoticed.
    bool shown = false;
    backend->onIdle = [&] {
      shown = at(5, 8, 3) == "\xDA\xC4\xC4";
      EXPECT_EQ(at(6, 9, 14), "              ");
      EXPECT_EQ(TheConsole().cell(6, 9).attr, Attr(2, 0));  // no highlight
      backend->type(keys);
      backend->onIdle = nullptr;
    };
    EXPECT_EQ(PickFile(prefix + "*.XYZ"), "") << keys;
    EXPECT_TRUE(shown);
    // The list is drawn without a bar, but the colour set for the bar must still be there for the
    // next list.
    EXPECT_EQ(Settings().pickBar, Attr(0, 2));
  }
}

TEST_F(PickFileTest, WorkingDirectoryNamesComeBackWithoutDirectory) {
  fs::path was = fs::current_path();
  fs::current_path(dir);
  backend->type("<Enter>");
  std::string picked = PickFile("C:*.TXT");
  // Put back before the check, so later tests do not start in this scratch directory.
  fs::current_path(was);
  EXPECT_EQ(picked, "c.txt");
}

}  // namespace
}  // namespace vx
