// The dialer settings: the four files as read and as the set-up screen
// writes them.
#include <filesystem>
#include <string>

#include "tests/phone/fixture.h"
#include "tests/support/file_size_limit.h"

namespace vx::phonetest {
namespace {

using phone::DialerSettings;
using phone::DialerSetup;
using phone::ReadDialerSettings;

const std::string Blank3 = "   ";

// The whole file as the set-up screen writes it: 50 lines, the area code and then 49 entries, with
// three blanks for each value not given.
std::string extenLines(const std::vector<std::string>& first) {
  std::string s;
  for (int i = 0; i < 50; ++i) s += (size_t(i) < first.size() ? first[size_t(i)] : Blank3) + "\r\n";
  return s;
}

using SettingsFiles = PhoneTest;

TEST_F(SettingsFiles, MissingFilesGiveTheDefaults) {
  // The test directory is fresh, so none of the four files exists.
  const DialerSettings s = ReadDialerSettings();
  EXPECT_EQ(s.baudRate, 1200);
  EXPECT_EQ(s.comPort, 1);
  EXPECT_EQ(s.dialMode, 1);
  EXPECT_EQ(s.localAreaCode, "");
  for (const std::string& e : s.localExchanges) ASSERT_EQ(e, Blank3);
}

TEST_F(SettingsFiles, NumbersAreTheFirstLineReadAsAWholeNumber) {
  struct Case {
    const char* content;
    int value;
  };
  // Content that is not a whole number gives 0, not the default of 1200, which is for a missing
  // file only; an empty file therefore also gives 0. Leading blanks are skipped, but a trailing
  // blank or letter spoils the number. Values that are too large, such as 99999, become 0 as well,
  // while -1 is passed on as it is.
  const Case cases[] = {
      {"2400\r\n", 2400}, {"300", 300},       {"  1200\r\n", 1200}, {"2400\nrest\n", 2400},
      {"2\r\n1\r\n", 2},  {"12x\r\n", 0},     {"1200 \r\n", 0},     {"", 0},
      {"99999\r\n", 0},   {"1234567\r\n", 0}, {"-1\r\n", -1},       {"\r\n2400\r\n", 0},
  };
  for (const Case& c : cases) {
    write("baud.par", c.content);  // found without regard to case
    EXPECT_EQ(ReadDialerSettings().baudRate, c.value) << '"' << c.content << '"';
  }
}

TEST_F(SettingsFiles, ExtensionsTakeThreeCharactersOfEachLineUpToFiftyEntries) {
  write("EXTEN.PAR", "303\r\n");
  DialerSettings s = ReadDialerSettings();
  EXPECT_EQ(s.localAreaCode, "303");
  for (const std::string& e : s.localExchanges) ASSERT_EQ(e, Blank3) << "an area code alone leaves every entry blank";

  // Lines longer than three characters are cut, so 30345 gives 303, and the short 44 is not
  // padded. A bare LF ends a line as well as CR LF does.
  std::string many = "30345\r\n5551\r\n44\n";
  // Fifty more lines, 103 to 152. The number 100 + i lands in entry index i - 1, so index 49 holds
  // 150, and 151 and 152 have no entry left.
  for (int i = 3; i <= 52; ++i) many += std::to_string(100 + i) + "\r\n";
  write("EXTEN.PAR", many);
  s = ReadDialerSettings();
  EXPECT_EQ(s.localAreaCode, "303");
  EXPECT_EQ(s.localExchanges[0], "555");
  EXPECT_EQ(s.localExchanges[1], "44");
  EXPECT_EQ(s.localExchanges[2], "103");
  EXPECT_EQ(s.localExchanges[49], "150") << "lines after the fiftieth entry are ignored";
}

using SetupScreen = PhoneTest;

TEST_F(SetupScreen, ShowsTheCurrentRateAndPortWithoutFiles) {
  bool looked = false;
  line_->onIdle = [&] {
    if (looked) return;
    looked = true;
    EXPECT_EQ(at(59, 15, 13), "Currently:   ");
    EXPECT_EQ(at(59, 16, 18), "BAUD: 1200 COM: 1 ");
    EXPECT_EQ(at(60, 10, 15), "BAUD RATE      ") << "the item cut to the list's width";
    type("<Esc>");
  };
  DialerSetup();
  EXPECT_TRUE(looked);
  EXPECT_FALSE(vxtest::ReadFile("BAUD.PAR").size()) << "leaving writes nothing";
}

TEST_F(SetupScreen, EachChoiceRewritesItsFileAtOnce) {
  // BAUD RATE: 2400; COM PORT: COM 2; TONE/PULSE: pulse.
  type("<Enter><Down><Enter>");
  type("<Down><Enter><Down><Enter>");
  type("<Down><Down><Enter><Down><Enter>");
  bool looked = false;
  line_->onIdle = [&] {
    if (looked) return;
    looked = true;
    EXPECT_EQ(at(59, 16, 18), "BAUD: 2400 COM: 2 ");
    type("<Esc>");
  };
  DialerSetup();
  EXPECT_EQ(read("BAUD.PAR"), "2400\r\n");
  EXPECT_EQ(read("COMNUM.PAR"), "2\r\n");
  EXPECT_EQ(read("TONE.PAR"), "2\r\n");
}

TEST_F(SetupScreen, AnItemsFirstLetterChoosesIt) {
  // B: BAUD RATE, 3: 300; C: COM PORT, where both entries start with C:
  // the next one highlighted, Enter chooses; T: TONE/PULSE, P: pulse.
  type("b3");
  type("cc<Enter>");
  type("tp");
  bool looked = false;
  line_->onIdle = [&] {
    if (looked) return;
    looked = true;
    EXPECT_EQ(at(59, 16, 17), "BAUD: 300 COM: 2 ");
    type("<Esc>");
  };
  DialerSetup();
  EXPECT_EQ(read("BAUD.PAR"), "300\r\n");
  EXPECT_EQ(read("COMNUM.PAR"), "2\r\n");
  EXPECT_EQ(read("TONE.PAR"), "2\r\n");
}

TEST_F(SetupScreen, EscInAChoiceRewritesTheValueTheFileHeld) {
  struct Case {
    const char* file;
    const char* keys;  // to the item, then Esc in its choice
    const char* held;
    const char* written;
  };
  // The first Esc leaves the choice and the last one leaves the set-up screen. The held values
  // have no line end but the written ones do, which shows that the file was really rewritten. For
  // 9600 and COM 3 the file ends up empty.
  const Case cases[] = {
      {"BAUD.PAR", "<Enter><Esc><Esc>", "300", "300\r\n"},
      {"COMNUM.PAR", "<Down><Enter><Esc><Esc>", "2", "2\r\n"},
      {"TONE.PAR", "<Down><Down><Enter><Esc><Esc>", "1", "1\r\n"},
      // a value the screen does not offer cannot be written back
      {"BAUD.PAR", "<Enter><Esc><Esc>", "9600", ""},
      {"COMNUM.PAR", "<Down><Enter><Esc><Esc>", "3", ""},
  };
  for (const Case& c : cases) {
    write(c.file, c.held);
    type(c.keys);
    DialerSetup();
    EXPECT_EQ(read(c.file), c.written) << c.file << " held " << c.held;
  }
}

// A full disk: the choice is told as not written and the file keeps its
// bytes, with no work file beside it.
TEST_F(SetupScreen, AChoiceThatCannotBeWrittenIsToldAndTheFileKept) {
  write("BAUD.PAR", "300\r\n");
  type("<Enter><Down><Down><Enter>");  // 2400
  bool told = false;
  // Runs once the typed keys are used up, which is when the question about trying again is
  // waiting. The "n" declines and Esc then leaves the menu.
  line_->onIdle = [&] {
    if (told) return;
    told = true;
    EXPECT_TRUE(screenShows("Sorry. BAUD.PAR could not be written."));
    EXPECT_TRUE(screenShows("File too large. Try again?"));
    type("n<Esc>");
  };
  {
    // The limit begins only after the old file is in place and ends with this block, before the
    // file is read back. Three bytes are too few for the six of "2400\r\n".
    vxtest::FileSizeLimit full(3);
    DialerSetup();
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(read("BAUD.PAR"), "300\r\n");
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << "a work file is left";
}

TEST_F(SetupScreen, ExtensionPagesWriteTheAreaCodeAndFortyNineEntries) {
  // Entry 50 comes from the file but is never shown or written back.
  write("EXTEN.PAR", extenLines({"719", "111"}) + "999\r\n");
  type("<Down><Down><Down><Enter>");
  bool lookedAtPage1 = false;
  line_->onIdle = [&] {
    if (lookedAtPage1) return;
    lookedAtPage1 = true;
    EXPECT_EQ(at(43, 12, 23), "Local Area Code   : 719");
    EXPECT_EQ(at(43, 13, 21), "Local Extension : 111");
    EXPECT_EQ(at(44, 20, 6), "Page 1");
    EXPECT_EQ(at(54, 20, 18), "Escape = next page");
    // Page 1: area code, first entry kept by Enter, second entry typed
    // ("abc" refused by the digits-only picture); pages 2 to 6 left with
    // Esc; on page 7 the last entry, number 49.
    type("303<Enter>5a5b5c<Esc>");
    type("<Esc><Esc><Esc><Esc><Esc>");
    // Six steps down go from the first field of page 7 to its last. Ctrl-End finishes the page,
    // and the Esc typed after it leaves the menu.
    type("<Down><Down><Down><Down><Down><Down>777<Ctrl-End>");
    type("<Esc>");
  };
  DialerSetup();
  std::vector<std::string> expect{"303", "111", "555"};
  expect.resize(49, Blank3);
  expect.push_back("777");
  std::string want;
  for (const std::string& e : expect) want += e + "\r\n";
  EXPECT_EQ(read("EXTEN.PAR"), want);
}

TEST_F(SetupScreen, EscOnEveryPageStillWritesFiftyLines) {
  type("<Down><Down><Down><Enter>");
  // One Esc for each of the seven pages; the one on the next line leaves the menu.
  type("<Esc><Esc><Esc><Esc><Esc><Esc><Esc>");
  type("<Esc>");
  DialerSetup();
  // With no file to start from, the empty area code is also written as three blanks.
  EXPECT_EQ(read("EXTEN.PAR"), extenLines({}));
}

}  // namespace
}  // namespace vx::phonetest
