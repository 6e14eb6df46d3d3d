// The main screen's data: the bar's start item and commands, the submenu
// tables, the status line, the dial number and the letter heading.
#include <gtest/gtest.h>

#include "customer/form_layout.h"
#include "customer/handover.h"
#include "customer/menus.h"

namespace vx::customer {
namespace {

// Items count from 1 along the bar, so Options is 8. T and B also lead back to Options, unlike the
// moves N and P, which stay highlighted for repeating.
TEST(CommandBar, PresetFollowsTheLastCommand) {
  struct Case {
    char last;
    int item;
  } cases[] = {{'D', 7}, {'A', 6}, {'E', 5}, {'P', 4}, {'N', 3}, {'T', 8}, {'B', 8}, {'O', 8}, {' ', 8}, {0, 8}};
  // The letter is printed as a number so that a failure for the 0 case can be read.
  for (const Case& c : cases) EXPECT_EQ(PresetItem(c.last), c.item) << "last command " << int(c.last);
}

// The arrows win over the highlighted letter, so Down on Quit still moves on. PgDn leaves the
// choice to the letter, Esc gives no command, and neither does a letter that is not on the bar.
TEST(CommandBar, DownAndUpMoveWhateverIsHighlighted) {
  EXPECT_EQ(CommandFor('Q', ExtKey(Scan::Down)), Command::NextRec);
  EXPECT_EQ(CommandFor('A', ExtKey(Scan::Up)), Command::PrevRec);
  EXPECT_EQ(CommandFor('A', CharKey(Ch::Enter)), Command::Add);
  EXPECT_EQ(CommandFor('N', ExtKey(Scan::PgDn)), Command::NextRec);
  EXPECT_EQ(CommandFor(' ', CharKey(Ch::Esc)), Command::None);
  EXPECT_EQ(CommandFor('Z', CharKey('Z')), Command::None);
}

TEST(CommandBar, ItemsAreTheWordsOfTheBar) {
  EXPECT_EQ(CommandBar.size(), 80u);
  // Each item's first letter picks its command, in bar order.
  const Command order[] = {Command::TopFile, Command::BottomFile, Command::NextRec, Command::PrevRec,
                           Command::EditSearch, Command::Add, Command::Delete, Command::Options, Command::Quit};
  size_t pos = 0;
  for (Command want : order) {
    // Finds the start of the next word; the search for a blank below then steps past its end. This
    // relies on items without inner blanks, hence names such as Next-Rec.
    pos = CommandBar.find_first_not_of(' ', pos);
    ASSERT_NE(pos, std::string_view::npos);
    EXPECT_EQ(CommandFor(CommandBar[pos], CharKey(Ch::Enter)), want) << CommandBar.substr(pos, 10);
    pos = CommandBar.find(' ', pos);
  }
}

TEST(SubMenus, ItemLettersAreTheFirstLetterOfEachText) {
  for (const EditSearchItem& item : EditSearchItems) {
    std::string_view text = item.text;
    EXPECT_EQ(text.size(), 26u) << text;
    EXPECT_EQ(text[text.find_first_not_of(' ')], item.letter) << text;
    // Compares addresses, so the loop must use a reference into the table. It also fails if two
    // items share a letter, as one lookup cannot return both.
    EXPECT_EQ(EditSearchItemFor(item.letter), &item);
  }
  EXPECT_EQ(EditSearchItemFor(' '), nullptr);
  for (const char* item : OptionsItems) EXPECT_EQ(std::string_view(item).size(), 21u) << item;
  EXPECT_EQ(EditSearchBoxTitle(), "\xC4\xC1" + std::string(18, '\xC4'));
  EXPECT_EQ(OptionsBoxTitle(), "\xC4\xC1" + std::string(6, '\xC4'));
}

TEST(StatusLine, NumbersTakeThreeColumnsOrTheirFullWidth) {
  // The usual gap of 41 blanks, with numbers of three columns each, makes a line of 78.
  const std::string gap = std::string(41, ' ') + "File: VENDALUX.dbf";
  EXPECT_EQ(StatusLine(7, 12, "VENDALUX"), "Record # :  7 of 12" + gap);
  EXPECT_EQ(StatusLine(1, 0, "VENDALUX"), "Record # :  1 of  0" + gap);
  // Wider numbers take their room from the gap: the line still fits from
  // column 2, the file name whole.
  EXPECT_EQ(StatusLine(1000, 1000, "VENDALUX"), "Record # :1000 of1000" + gap.substr(2));
  EXPECT_EQ(StatusLine(8624, 999999, "VENDALUX"),
            "Record # :8624 of999999" + std::string(37, ' ') + "File: VENDALUX.dbf");
  EXPECT_EQ(StatusLine(999999, 999999, "VENDALUX"),
            "Record # :999999 of999999" + std::string(35, ' ') + "File: VENDALUX.dbf");
  for (uint32_t n : {1u, 999u, 1000u, 99999u, 999999u}) EXPECT_EQ(StatusLine(n, n, "VENDALUX").size(), 78u) << n;
}

TEST(FormLayout, FieldsStayInTheirScreenBlocks) {
  int upper = 0, lower = 0;
  for (const FormField& f : FormFields) {
    // A width of 0 in the table counts as 8 columns here.
    int width = f.width ? f.width : 8;
    // The last column the field covers: column 7 with a label of 11 and a width of 8 ends at 7 +
    // 11 + 8 - 1 = 25.
    int end = f.col + int(std::string_view(f.label).size()) + width - 1;
    // From row 13 down the memo window's frame stands at column 45, so a field there must end by
    // 44.
    if (f.row >= 13) {
      ++lower;
      EXPECT_LE(end, 44) << f.field << " runs into the memo window";
    } else {
      ++upper;
      EXPECT_GE(f.row, 5);
      EXPECT_LE(end, 80) << f.field;
      if (f.col == 7) {
        EXPECT_LT(end, 40) << f.field << " runs into the right column";
      }
    }
  }
  EXPECT_EQ(upper, 13);
  EXPECT_EQ(lower, 11);
}

// The result is 10 characters long whatever comes in: "(303) 5" gives four digits and six blanks,
// and an empty phone gives ten blanks.
TEST(DialCustomer, PhoneLosesItsPunctuation) {
  EXPECT_EQ(DialNumberFrom("(303) 555-0123"), "3035550123");
  EXPECT_EQ(DialNumberFrom("              "), "          ");
  EXPECT_EQ(DialNumberFrom("(303) 5"), "3035      ");
  EXPECT_EQ(DialNumberFrom(""), "          ");
}

TEST(LetterHeading, EightTextsInOrder) {
  // There is no second street line in the source, so the third text comes out empty and the city
  // is fourth. The blank contact passes through with its 20 blanks.
  HeadingSource c{"ACME", "1 MAIN ST", "DENVER", "CO", "80202", std::string_view("                    ")};
  auto t = LetterHeadingTexts(c);
  const std::array<std::string, 8> want{"ACME", "1 MAIN ST", "", "DENVER", "CO", "80202", "Dear Mr(s)  ",
                                        std::string(20, ' ')};
  EXPECT_EQ(t, want);
}

}  // namespace
}  // namespace vx::customer
