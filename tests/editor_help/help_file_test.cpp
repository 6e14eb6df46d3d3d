/*
 * Checks the help reader from the bottom up: bytes to lines, lines to an index of topics, index to
 * window positions, and then the whole help on a scripted console. The lower tests put bytes in a
 * file, scan it, and read topics back by the place and length the scan recorded. The upper ones
 * call ShowHelp, which does not return until its keys are used up; queued steps run whenever it
 * waits for a key, look at the screen and type what moves it on. PATH, the memory budget and the
 * toolkit settings belong to the whole process, so the tests have to put them back.
 */
#include "editor/help_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/core/settings.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::editor {
namespace {

namespace fs = std::filesystem;

// A file holding exactly these bytes, open for reading.
struct Bytes {
  // A failed write is reported but does not stop the test, and a file that could not be made shows
  // up again as a failed open.
  explicit Bytes(std::string_view bytes) {
    // An array and not a pointer to the literal, because mkstemp writes the name it chose over the
    // X's. The path is copied after that call for the same reason.
    char name[] = "/tmp/vx-help-XXXXXX";
    int fd = ::mkstemp(name);
    path = name;
    if (fd >= 0) {
      if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) ADD_FAILURE() << "cannot write " << path;
      ::close(fd);
    }
    EXPECT_EQ(file.open(path), 0);
  }
  // The reader is still open here, as members are destroyed after this body. That is allowed: an
  // unlinked file lives on until its last descriptor is closed.
  ~Bytes() { ::unlink(path.c_str()); }
  std::string path;
  vx::FileReader file;
};

// Reads until next() returns false, then checks that the reader counted just the lines it handed
// out, since topics are found again by line number.
std::vector<std::string> allLines(std::string_view bytes) {
  Bytes b(bytes);
  HelpLineReader reader(b.file);
  std::vector<std::string> lines;
  for (std::string line; reader.next(line);) lines.push_back(line);
  EXPECT_EQ(reader.lineNumber(), int(lines.size()));
  return lines;
}

// CR, LF and CR LF each end one line, so CR CR LF ends two. A tab fills up to the next multiple of
// 8: "a" gets 7 blanks, and "b" at offset 8 followed by two tabs gets 15. Past 80 characters the
// rest of a line is dropped, not carried over. 0x1A ends the text even in the middle of a line.
TEST(HelpLineReader, SplitsCutsAndEndsTextAsTheFormatSays) {
  using Lines = std::vector<std::string>;
  std::string long90(90, 'x');
  // Bytes are kept as std::string so that a case can hold a NUL; that case gives its length, 9,
  // because the literal alone would stop at the NUL. In another the literal is split after \x1a,
  // as the "a" of "after" would be read as one more hex digit.
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\r\r\n", {"one", "two", ""}},
      {"\n\nx", {"", "", "x"}},
      {"", {}},
      {"a\tb\t\tc", {"a       b               c"}},
      {long90 + "\r\nnext", {std::string(80, 'x'), "next"}},
      {"before\r\n\x1a" "after\r\n", {"before"}},
      {"half\x1a line", {"half"}},
      {std::string("nul\0byte\xff", 9), {std::string("nul\0byte\xff", 9)}},
  };
  for (const Case& c : cases) EXPECT_EQ(allLines(c.bytes), c.lines) << c.bytes;
}

// There are three topics here. The first is closed by "#", the second by the "*" line of the
// third, and the third by the end of the text. The line between topics has 53 characters, more
// than the longest topic line, so measuring it by mistake would change the index.
constexpr char TwoTopics[] =
    "Lines before the first topic are ignored\r\n"
    "*Cursor keys   \r\n"
    "Left   one column left\r\n"
    "\r\n"
    "Right  one column right, a longer line here\r\n"
    "#\r\n"
    "ignored between topics, however long this line may be\r\n"
    "*Blocks\r\n"
    "F7 start\r\n"
    "*Third, ending the one above\r\n"
    "only line\r\n";

TEST(HelpScan, CollectsTopicsLinesAndSizes) {
  Bytes b(TwoTopics);
  // Starts at a value that is not success, so the check for 0 proves that the scan sets it.
  int error = -1;
  HelpIndex index = ScanHelp(b.file, HelpMaxTopics(25), error);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(index.topics.size(), 3u);
  // The blanks after the title in the file are gone.
  EXPECT_EQ(index.topics[0].title, "Cursor keys");
  // The number of the "*" line itself, counted from 1; the topic's text starts on the line after
  // it.
  EXPECT_EQ(index.topics[0].line, 2);
  EXPECT_EQ(index.topics[0].length, 3);
  EXPECT_EQ(index.topics[1].title, "Blocks");
  EXPECT_EQ(index.topics[1].line, 8);
  EXPECT_EQ(index.topics[1].length, 1);
  EXPECT_EQ(index.topics[2].length, 1);
  EXPECT_EQ(index.longestTitle, std::string("Third, ending the one above").size());
  EXPECT_EQ(index.longestTopic, 3);
  EXPECT_EQ(index.longestLine, std::string("Right  one column right, a longer line here").size());

  EXPECT_EQ(ReadHelpTopic(b.file, index.topics[0], 10),
            (std::vector<std::string>{"Left   one column left", "", "Right  one column right, a longer line here"}));
  // The last argument limits the lines read: 2 of the topic's 3.
  EXPECT_EQ(ReadHelpTopic(b.file, index.topics[0], 2).size(), 2u);
  EXPECT_EQ(ReadHelpTopic(b.file, index.topics[1], 10), (std::vector<std::string>{"F7 start"}));
  EXPECT_EQ(ReadHelpTopic(b.file, index.topics[2], 10), (std::vector<std::string>{"only line"}));
}

// The menu gets the screen's rows less two, 25 - 2 = 23, but not more than 48, so 60 rows give 48
// and not 58. Topic number i has one line of i characters, so a longest line of 23 shows that
// topics 24 to 30 were not measured either.
TEST(HelpScan, TopicsBeyondTheScreenAreIgnoredWithTheirLines) {
  EXPECT_EQ(HelpMaxTopics(25), 23);
  EXPECT_EQ(HelpMaxTopics(60), 48);
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "*T" + std::to_string(i) + "\r\n" + std::string(size_t(i), 'y') + "\r\n";
  Bytes b(text);
  int error = 0;
  HelpIndex index = ScanHelp(b.file, HelpMaxTopics(25), error);
  ASSERT_EQ(index.topics.size(), 23u);
  EXPECT_EQ(index.topics.back().title, "T23");
  EXPECT_EQ(index.longestLine, 23u);
}

// Opening a directory for reading works; it is the first read that fails. So the error has to come
// out of the scan, with no topics.
TEST(HelpScan, ReadErrorGivesItsCode) {
  vx::FileReader dir;
  ASSERT_EQ(dir.open(fs::temp_directory_path().string()), 0);
  int error = 0;
  HelpIndex index = ScanHelp(dir, 23, error);
  EXPECT_NE(error, 0);
  EXPECT_TRUE(index.topics.empty());
}

// Whatever the bytes, the topic text shown is the text the scan
// measured, and no line is longer than the format allows.
TEST(HelpScan, AnyBytesScanAndReadBackConsistently) {
  // The bytes that mean something to the format, with a few that do not. It is a char array
  // without a closing NUL, so sizeof gives just the bytes listed.
  const char alphabet[] = {'*', '#', '\r', '\n', '\t', 'a', ' ', '\0', '\x1a', '\xdb'};
  unsigned seed = 12345;
  // A fixed seed makes a failing round repeatable. The low bits of such a generator repeat after a
  // short while, so the upper half is used; the multiplication is unsigned and may wrap.
  auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    size_t size = rnd() % 400;
    for (size_t i = 0; i < size; ++i) {
      // Three times in four one byte of the alphabet, otherwise a run of 0 to 119 x's, which can
      // pass the 80-character limit.
      if (rnd() % 4) bytes += alphabet[rnd() % sizeof alphabet];
      else bytes += std::string(rnd() % 120, 'x');  // long lines get cut
    }
    Bytes b(bytes);
    int error = -1;
    HelpIndex index = ScanHelp(b.file, 5, error);
    EXPECT_EQ(error, 0);
    EXPECT_LE(index.topics.size(), 5u);
    EXPECT_LE(index.longestLine, HelpLineWidth);
    for (const HelpTopic& t : index.topics) {
      // At most 399 pieces are joined, and a piece ends one line at most, so the limit of 1000
      // cannot shorten a topic and hide a difference from the scan.
      std::vector<std::string> lines = ReadHelpTopic(b.file, t, 1000);
      EXPECT_EQ(int(lines.size()), t.length) << "round " << round;
      for (const std::string& l : lines) EXPECT_LE(l.size(), HelpLineWidth);
    }
  }
}

// Frames are given by their border cells. Columns 19 to 62 leave 42 inside: the text's 40 and a
// blank on either side. Rows 7 to 19 leave 11: the 10 lines and one for the key prompt. The menu
// is the longest title plus 4 wide, 20 + 4 = 24, with one row for each of the 5 topics.
TEST(HelpLayout, PlacesMenuAndTopicWindowAndKeepsTheLimits) {
  HelpIndex index;
  index.topics.resize(5);
  index.longestLine = 40;
  index.longestTopic = 10;
  index.longestTitle = 20;
  HelpLayout l = LayoutHelp(index, 25);
  EXPECT_EQ(l.textWidth, 40);
  EXPECT_EQ(l.textHeight, 11);
  EXPECT_EQ((std::array{l.topicLeft, l.topicTop, l.topicRight, l.topicBottom}), (std::array{19, 7, 62, 19}));
  EXPECT_EQ(l.menuWidth, 24);
  EXPECT_EQ((std::array{l.menuLeft, l.menuTop, l.menuRight, l.menuBottom}), (std::array{28, 10, 53, 16}));

  // Now the limits: a text width of 3 is raised to 18, a height of 41 is held to 23, and a menu
  // width of 79 + 4 = 83 is held to 76.
  index.longestLine = 3;
  index.longestTopic = 40;
  index.longestTitle = 79;
  l = LayoutHelp(index, 25);
  EXPECT_EQ(l.textWidth, 18);
  EXPECT_EQ(l.textHeight, 23);
  EXPECT_EQ((std::array{l.topicLeft, l.topicTop, l.topicRight, l.topicBottom}), (std::array{30, 1, 51, 25}));
  EXPECT_EQ((std::array{l.menuWidth, l.menuLeft, l.menuRight}), (std::array{76, 2, 79}));
  // The widest line the format allows must still leave the window's right border on the screen.
  index.longestLine = 80;
  EXPECT_EQ(LayoutHelp(index, 25).topicRight, 80);

  HelpTopic t{"Blocks", 1, 0};
  // Centred in 10 columns, 6 letters leave 2 blanks on each side. A title wider than the menu
  // loses its end.
  EXPECT_EQ(HelpMenuEntry(t, 10), "  Blocks  ");
  EXPECT_EQ(HelpMenuEntry(t, 4), "Bloc");
}

class HelpTest : public ::testing::Test {
 protected:
  // Settings are reset before the toolkit starts on them, and the error is cleared because the
  // tests check which one help records.
  void SetUp() override {
    backend = &UseScriptedConsole();
    Settings() = ToolkitSettings{};
    InitToolkit();
    ClearError();
    const char* p = std::getenv("PATH");
    // A std::string cannot be built from a null pointer, so a PATH that is not set is kept as
    // empty text.
    oldPath = p ? p : "";
    // Collects the message and returns at once. A failure therefore needs no key, and the tests
    // can compare its exact text.
    look.message = [this](std::string_view text, std::string_view) {
      messages.emplace_back(text);
      return '\0';
    };
  }
  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    ResetMemoryBudget();
    InitToolkit();
  }
  void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    vxtest::WriteFile(path, bytes);
  }
  std::string at(int col, int row, int len) { return TheConsole().text(col, row, len); }
  uint8_t attr(int col, int row) { return TheConsole().cell(col, row).attr; }
  // A copy of the cells, not a pointer to them, so that it can be compared with a later screen.
  std::vector<Cell> screen() {
    const Cell* c = TheConsole().cells();
    return {c, c + ScreenCols * ScreenRows};
  }
  // Runs the steps one after the other, each when help waits for a key.
  void script(std::vector<std::function<void()>> steps) {
    // A std::function must be copyable, and its copies have to share one queue; otherwise a copy
    // could run a step again.
    auto left = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    backend->onIdle = [this, left] {
      if (left->empty()) return;
      auto step = left->front();
      // Out of the queue before it runs, so the next wait for a key gets the next step.
      left->erase(left->begin());
      step();
    };
  }

  ScriptedBackend* backend = nullptr;
  vxtest::ScratchDir scratch{"vx_help"};
  // Refers into `scratch`, which must therefore be declared first.
  const fs::path& dir = scratch.path();
  std::string oldPath;
  HelpLook look;
  std::vector<std::string> messages;
};

TEST_F(HelpTest, MenuTopicWindowAndBackToTheMenu) {
  write(dir / "EDITOR.HLP", TwoTopics);
  look.border = Attr(7, 1);
  look.text = Attr(0, 7);
  look.boxStyle = Frame::Double;
  look.pickAreaAfter = PickArea{};
  uint8_t pickText = Settings().pickText, pickBar = Settings().pickBar;
  // A different letter on each row, so that any cell not put back after help shows in the
  // comparison at the end.
  for (int r = 1; r <= ScreenRows; ++r) TheConsole().write(1, r, std::string(80, char('a' + r)), Attr(2, 0));
  auto before = screen();
  // Menu: 3 topics, width 27 + 4 = 31 at (24,11)-(56,15); topic window:
  // w = 43, h = 4 at (17,10)-(63,15).
  script({
      [&] {
        EXPECT_EQ(at(24, 11, 33).substr(0, 1), "\xDA");
        EXPECT_NE(at(24, 11, 33).find("EDITOR HELP MENU"), std::string::npos);
        // 31 - 11 = 20 blanks make 10 on each side. "Blocks" leaves 25, and the odd blank goes to
        // the right: 12 and 13.
        EXPECT_EQ(at(25, 12, 31), "          Cursor keys          ");
        EXPECT_EQ(attr(25, 12), Attr(7, 0));  // the bar: pair 10 reversed
        EXPECT_EQ(at(25, 13, 31), std::string(12, ' ') + "Blocks" + std::string(13, ' '));
        EXPECT_EQ(attr(25, 13), Attr(0, 7));
        backend->type("<Enter>");
      },
      [&] {
        EXPECT_EQ(at(17, 10, 15), "\xC9" + std::string(14, '\xCD'));
        EXPECT_NE(at(17, 10, 47).find(" Cursor keys "), std::string::npos);
        EXPECT_EQ(attr(17, 10), Attr(7, 1));
        // A blank comes before the text inside the frame, so the topic's own text starts at column
        // 19.
        EXPECT_EQ(at(18, 11, 45), " Left   one column left" + std::string(22, ' '));
        EXPECT_EQ(attr(19, 11), Attr(0, 7));
        EXPECT_EQ(at(18, 12, 45), std::string(45, ' '));
        EXPECT_EQ(at(19, 13, 43), "Right  one column right, a longer line here");
        EXPECT_EQ(at(19, 14, 43), std::string(13, ' ') + "Press any key..." + std::string(14, ' '));
        backend->type("x");
      },
      [&] {
        EXPECT_EQ(attr(25, 12), Attr(7, 0));  // back on the menu, same entry
        backend->type("<Down><Down><Enter>");
      },
      [&] {
        // The window is sized for the longest topic, 3 lines, and keeps that size for this
        // one-line topic, so the row below its text is blank.
        EXPECT_NE(at(17, 10, 47).find(" Third, ending the one above "), std::string::npos);
        EXPECT_EQ(at(19, 11, 9), "only line");
        EXPECT_EQ(at(19, 12, 43), std::string(43, ' '));
        // Enter closes the topic window and Esc then leaves the menu, which lets ShowHelp return.
        backend->type("<Enter><Esc>");
      },
  });
  std::string name = "editor.hlp";
  ShowHelp(name, look);
  EXPECT_EQ(name, "editor.hlp");  // found where it was named: the name stays
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(screen() == before);
  // The menu is drawn through the shared pick colours, so help must put them back as well as the
  // screen.
  EXPECT_EQ(Settings().pickText, pickText);
  EXPECT_EQ(Settings().pickBar, pickBar);
  // No key is left over, so each one typed was read by the window it was meant for.
  EXPECT_EQ(backend->keysLeft(), 0u);
}

TEST_F(HelpTest, HelpFileWithoutTopicsShowsAnEmptyMenu) {
  write(dir / "EDITOR.HLP", "no topics here\r\n#\r\n");
  bool shown = false;
  // Checked after ShowHelp returns, as a step that was never run would otherwise pass unnoticed.
  // The "x" must do nothing on a menu without entries; Esc leaves it.
  script({[&] {
    // Menu width 4 at (38,12)-(43,13), the title cut to fit.
    shown = at(38, 12, 6) == "\xDA" "EDIT\xBF" && at(38, 13, 6) == "\xC0\xC4\xC4\xC4\xC4\xD9";
    backend->type("x<Esc>");
  }});
  std::string name = "EDITOR.HLP";
  ShowHelp(name, look);
  EXPECT_TRUE(shown);
  EXPECT_EQ(backend->keysLeft(), 0u);
}

// The search goes past a directory that does not exist and an empty PATH entry, and matches the
// name without regard to case. The caller's name is then replaced by the full path, with the
// file's own spelling.
TEST_F(HelpTest, FoundThroughPathTheNameBecomesTheFullName) {
  write(dir / "bin" / "Editor.Hlp", TwoTopics);
  ::setenv("PATH", ("/no/such/dir::" + (dir / "bin").string()).c_str(), 1);
  EXPECT_EQ(FindHelpFile("EDITOR.HLP"), (dir / "bin" / "Editor.Hlp").string());
  EXPECT_EQ(FindHelpFile("sub/EDITOR.HLP"), "");  // a name with a directory is not searched for
  // Typed in advance: the key waits until the menu reads it, so no step is needed.
  backend->type("<Esc>");
  std::string name = "EDITOR.HLP";
  ShowHelp(name, look);
  EXPECT_EQ(name, (dir / "bin" / "Editor.Hlp").string());
  EXPECT_TRUE(messages.empty());
}

TEST_F(HelpTest, FailuresAreShownAndRecorded) {
  ::setenv("PATH", dir.c_str(), 1);
  std::string name = "NOHELP.HLP";
  ShowHelp(name, look);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Could not find the Help File named: NOHELP.HLP");
  EXPECT_EQ(ErrorCode(), Err::FileNotFound);
  // A name that was not found is left as the caller gave it.
  EXPECT_EQ(name, "NOHELP.HLP");

  name.clear();
  ShowHelp(name, look);
  EXPECT_EQ(messages.back(), "Could not find the Help File named: ");

  write(dir / "EDITOR.HLP", TwoTopics);
  // One byte less than the index needs, so the file is found but the index cannot be taken.
  SetMemoryBudget(MemTaken() + HelpIndexBytes - 1);
  name = "EDITOR.HLP";
  ShowHelp(name, look);
  EXPECT_EQ(messages.back(), "CENTERTEXTInsufficient memory to access help file.;;Press any key...");
  EXPECT_EQ(ErrorCode(), Err::NoMemory);
  // Needed before the next case, which would otherwise fail for memory again and not for the
  // file's permissions.
  ResetMemoryBudget();

  if (::geteuid() != 0) {  // root reads any file
    fs::permissions(dir / "EDITOR.HLP", fs::perms::none);
    ShowHelp(name, look);
    EXPECT_EQ(messages.back(), "CENTERTEXTCould not open the Help File, Error # 5;;Press any key...");
  }
  EXPECT_EQ(backend->keysLeft(), 0u);
}

// NUL bytes or a line of 70,000 characters: no help text, and the help
// says the file is damaged instead of showing an empty menu.
TEST_F(HelpTest, ADamagedHelpFileIsSaidToBeDamaged) {
  // Both contents go to the same file, one after the other. The name is given with its directory,
  // yet the message shows the file name alone.
  for (const std::string& bytes : {std::string(2000, '\0'), "*Topic\r\n" + std::string(70000, 'x') + "\r\n#\r\n"}) {
    write(dir / "EDITOR.HLP", bytes);
    std::string name = (dir / "EDITOR.HLP").string();
    ShowHelp(name, look);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "CENTERTEXTThe Editor Help file EDITOR.HLP is damaged.;;Press any key...");
    EXPECT_EQ(ErrorCode(), Err::InvalidFormat);
  }
  // The counterpart: a sound file, with ignored lines and a topic lacking its "#", must not be
  // taken for damaged.
  write(dir / "EDITOR.HLP", TwoTopics);
  int error = 0;
  vx::FileReader good;
  ASSERT_EQ(good.open((dir / "EDITOR.HLP").string()), 0);
  EXPECT_FALSE(ScanHelp(good, 23, error).damaged);
}

// While the menu is up at least the index is taken, and windows may add to it. Afterwards the
// amount must be exactly what it was, or each call of help would leave less memory.
TEST_F(HelpTest, HelpIndexIsTakenFromTheBudgetWhileHelpRuns) {
  write(dir / "EDITOR.HLP", TwoTopics);
  size_t taken = MemTaken(), during = 0;
  script({[&] {
    during = MemTaken();
    backend->type("<Esc>");
  }});
  std::string name = "EDITOR.HLP";
  ShowHelp(name, look);
  EXPECT_GE(during, taken + HelpIndexBytes);
  EXPECT_EQ(MemTaken(), taken);
}

// The help file shipped with the program.
TEST(ShippedHelpFile, DocumentsTheEditorInTopicsThatFitTheScreen) {
  // Read from the source tree, so a change to the shipped text is tested without installing it.
  std::string path = std::string(VX_SOURCE_DIR) + "/editor/EDITOR.HLP";
  vx::FileReader f;
  ASSERT_EQ(f.open(path), 0) << path;
  int error = 0;
  HelpIndex index = ScanHelp(f, HelpMaxTopics(ScreenRows), error);
  EXPECT_EQ(error, 0);
  std::vector<std::string> titles;
  for (const HelpTopic& t : index.topics) titles.push_back(t.title);
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "Cursor movement", "Inserting and deleting", "Blocks", "Find and replace",
                        "Find and replace options", "Files", "Printing", "Settings",
                        "Word wrap and reformatting", "Moving and resizing the window", "Leaving the editor",
                    }));
  HelpLayout l = LayoutHelp(index, ScreenRows);
  // Every topic shows whole: its lines fit above "Press any key...".
  EXPECT_LE(index.longestTopic, ScreenRows - 3);
  EXPECT_LE(index.longestLine, size_t(HelpMaxTextWidth));
  // sizeof counts the closing NUL of the literal, hence the - 1.
  EXPECT_GE(l.menuWidth, int(sizeof "EDITOR HELP MENU" - 1));  // the menu's title shows whole
  for (const HelpTopic& t : index.topics) EXPECT_GT(t.length, 0) << t.title;

  // Joins the lines of the topic with this title. A title that is not in the index gives empty
  // text, so the key checks below fail for it too.
  auto topicText = [&](const char* title) {
    std::string all;
    for (const HelpTopic& t : index.topics)
      if (t.title == title)
        for (const std::string& line : ReadHelpTopic(f, t, ScreenRows)) all += line + "\n";
    return all;
  };
  // A key has to be named in its own topic; a mention elsewhere in the help does not count.
  for (const char* key : {"Ctrl-K B", "Ctrl-K K", "Ctrl-K C", "Ctrl-K V", "Ctrl-K Y", "Ctrl-Q B"})
    EXPECT_NE(topicText("Blocks").find(key), std::string::npos) << key;
  for (const char* key : {"Ctrl-Q F", "Ctrl-Q A", "Ctrl-L"})
    EXPECT_NE(topicText("Find and replace").find(key), std::string::npos) << key;
  for (const char* key : {"F2", "F3", "Ctrl-K R", "Ctrl-K W"})
    EXPECT_NE(topicText("Files").find(key), std::string::npos) << key;
  EXPECT_NE(topicText("Moving and resizing the window").find("F12"), std::string::npos);
}

}  // namespace
}  // namespace vx::editor
