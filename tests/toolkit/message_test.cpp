/*
 * Shows message boxes, the progress scale and the activity indicator on the scripted console and
 * checks the cells they draw. Several tests copy the screen first and compare it after closing, so
 * a box has to put back all it covered, its shadow included. No database runs here: the scale and
 * the indicator move because the tests call the activity listener's recordRead and tick
 * themselves. The message row set with SetMessageRow lasts from one message to the next.
 */
#include "platform/toolkit/message.h"

#include "platform/core/activity.h"
#include "tests/toolkit/fixture.h"

namespace vx {
namespace {

using MessageTest = ToolkitTest;

TEST_F(MessageTest, AnswerKeysAreTakenInEitherCaseAndReturnedUpperCased) {
  // An empty answer list takes the first key whatever it is, and an extended key such as F1 then
  // gives 0. With a list, other keys are skipped: in "<F1><Down>yn" the y answers and 1 key stays
  // unread.
  struct Case {
    const char* answers;
    const char* keys;
    char result;
    size_t left;
  } cases[] = {
      {"yn", "xy", 'Y', 0},        {"yn", "<Enter>N", 'N', 0},   {"YN", "n", 'N', 0},
      {"yn\r\x1b", "<Esc>", 27, 0}, {"\r", "y<Enter>", 13, 0},   {"", "q", 'Q', 0},
      {"", "<F1>", 0, 0},          {"yn", "<F1><Down>yn", 'Y', 1},
  };
  for (const Case& c : cases) {
    fillPattern();
    auto before = screen();
    backend->type(c.keys);
    EXPECT_EQ(MessageBox("Do you really want to delete this record? ", c.answers), c.result) << c.keys;
    EXPECT_EQ(backend->keysLeft(), c.left) << c.keys;
    EXPECT_EQ(firstDifference(screen(), before), "") << c.keys;
    while (backend->keysLeft()) con().readKey();
  }
}

TEST_F(MessageTest, LinesSplitAtSemicolonsCentredBoxAndCentredText) {
  Settings().messageFrame = Attr(7, 6);
  Settings().messageText = Attr(15, 6);
  con().clear();
  // The last semicolon makes the empty third line. The box is the longest line plus 4 wide, so it
  // starts in column (80 - 14) / 2 + 1 = 34, and its 5 rows start in row (25 - 5) / 2 + 1 = 11.
  ShowMessage("First line;2nd;");
  // Lines of 10, 3 and 0 characters: a box 14 wide and 5 high, centred.
  EXPECT_EQ(at(34, 11, 14), "\xC9" + std::string(12, '\xCD') + "\xBB");
  EXPECT_EQ(at(34, 12, 14), "\xBA First line \xBA");
  EXPECT_EQ(at(34, 13, 14), "\xBA 2nd        \xBA");
  EXPECT_EQ(at(34, 14, 14), "\xBA            \xBA");
  EXPECT_EQ(con().cell(34, 11).attr, Attr(7, 6));
  EXPECT_EQ(con().cell(36, 12).attr, Attr(15, 6));
  EXPECT_EQ(con().cell(48, 12).attr, ShadowAttr);
  CloseMessage();
  EXPECT_EQ(row(12), std::string(80, ' '));

  // Outer blanks are dropped, so "is gone" with 7 characters sets the width of 11, and "Rec" gets
  // two more blanks on each side. The line of the option word stays as an empty row.
  BoxRect r = ShowMessage("  Rec;CENTERTEXT;is gone  ");
  EXPECT_EQ(at(r.left, r.top + 1, 11), "\xBA   Rec   \xBA");
  EXPECT_EQ(at(r.left, r.top + 2, 11), "\xBA         \xBA") << "CENTERTEXT is not shown";
  EXPECT_EQ(at(r.left, r.top + 3, 11), "\xBA is gone \xBA");
  CloseMessage();
}

TEST_F(MessageTest, SplitMessageTakesOutTheOptionWords) {
  MessageLines m = SplitMessage("INDEXING PHONE... WITHSCALE");
  EXPECT_EQ(m.lines, std::vector<std::string>{"INDEXING PHONE..."});
  EXPECT_TRUE(m.withScale);
  // Option words are found in either case. CENTERTEXT goes wherever it stands here, while
  // WITHSCALE in the middle stays as text.
  m = SplitMessage("centertext Two;lines withscale more");
  EXPECT_EQ(m.lines, (std::vector<std::string>{"Two", "lines withscale more"}));
  EXPECT_TRUE(m.centred);
  EXPECT_FALSE(m.withScale) << "only a final WITHSCALE counts";
  // 76 characters and the 4 cells for frame and blanks just fill the 80 columns.
  EXPECT_EQ(SplitMessage(std::string(100, 'x')).lines[0].size(), 76u);
}

TEST_F(MessageTest, PlacementRowAndBoxesKeptOnTheScreen) {
  SetMessageRow(20);
  BoxRect r = ShowMessage("Add another  ? ");
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.bottom, 22);
  CloseMessage();
  // Seven lines need 9 rows, so from row 20 the box would end in row 28; it moves up to rows 17 to
  // 25.
  r = ShowMessage("1;2;3;4;5;6;7");
  EXPECT_EQ(r.bottom, 25) << "moved up to stay on the screen";
  CloseMessage();
  // Row 0 brings back centring: a box of 3 rows starts in row 12.
  SetMessageRow(0);
  r = ShowMessage("centred");
  EXPECT_EQ(r.top, 12);
  CloseMessage();
}

TEST_F(MessageTest, TimedMessageClosesByItselfAfterItsTime) {
  fillPattern();
  auto before = screen();
  uint64_t t0 = con().nowMs();
  TimedMessage("Transaction will not be saved!", 1500);
  // Both times come from the console's clock, so the wait can be compared exactly.
  EXPECT_EQ(con().nowMs() - t0, 1500u);
  EXPECT_EQ(firstDifference(screen(), before), "");
}

TEST_F(MessageTest, WaitKeyShowsItsTextOnTheLastRowUntilAKey) {
  con().clear();
  backend->onIdle = [&] {
    EXPECT_EQ(at(1, 25, 14), "Press any key.");
    backend->onIdle = nullptr;
    backend->type("<F3>");
  };
  EXPECT_EQ(WaitKey("Press any key.").scan, Scan::F3);
  EXPECT_EQ(row(25), std::string(80, ' '));
}

TEST_F(MessageTest, ScaleFollowsRecordReads) {
  Settings().scaleText = Attr(7, 0);
  Settings().scaleBar = Attr(4, 0);
  fillPattern();
  auto before = screen();
  ScaleBox(10, 12, 70, 16, 131, "INDEXING PHONE... WITHSCALE");
  EXPECT_EQ(firstDifference(screen(), before), "") << "ScaleBox only sets the box up";
  ScaleOn();
  ASSERT_TRUE(ScaleShown());
  // The option word is left out, and the 17 characters are centred in the 61 columns from 10 to
  // 70: 10 + (61 - 17) / 2 = 32.
  EXPECT_EQ(at(32, 13, 17), "INDEXING PHONE...");
  EXPECT_EQ(con().cell(10, 12).ch, 219);
  EXPECT_EQ(con().cell(72, 17).attr, ShadowAttr);
  EXPECT_EQ(con().cell(12, 15), (Cell{176, Attr(7, 0)}));
  // Two of 4 records give 57 * 2 / 4 = 28.5, cut to 28 cells, so column 39 is the last one filled.
  for (uint32_t rec = 1; rec <= 2; ++rec) GetActivityListener()->recordRead(rec, 4);
  // 57 cells of scale from column 12; half the records read fills 28.
  EXPECT_EQ(con().cell(12, 15), (Cell{219, Attr(4, 0)}));
  EXPECT_EQ(con().cell(39, 15), (Cell{219, Attr(4, 0)}));
  EXPECT_EQ(con().cell(40, 15), (Cell{176, Attr(7, 0)}));
  EXPECT_EQ(con().cell(68, 15), (Cell{176, Attr(7, 0)}));
  for (uint32_t rec = 3; rec <= 6; ++rec) GetActivityListener()->recordRead(rec, 4);
  EXPECT_EQ(con().cell(68, 15).ch, 219) << "full, and more reads keep it full";
  ScaleOff();
  EXPECT_FALSE(ScaleShown());
  EXPECT_EQ(firstDifference(screen(), before), "");
  // The listener stays in place after ScaleOff, so it must cope with reads when no scale is shown.
  GetActivityListener()->recordRead(1, 4);
  EXPECT_EQ(firstDifference(screen(), before), "") << "reads after ScaleOff show nothing";
}

TEST_F(MessageTest, ActivityIndicatorTurnsAtItsPlaceOnlyWhileOn) {
  con().clear(Attr(11, 1));
  PlaceActivityIndicator(7, 3);
  GetActivityListener()->tick();
  EXPECT_EQ(con().cell(7, 3).ch, ' ');
  ActivityIndicatorOn();
  std::string turns;
  // Four shapes take turns, so the fifth tick shows the first one again. The indicator changes
  // only the character and keeps the colour of the cell.
  for (int i = 0; i < 5; ++i) {
    GetActivityListener()->tick();
    turns += char(con().cell(7, 3).ch);
  }
  EXPECT_EQ(turns, "\x10\x1F\x11\x1E\x10");
  EXPECT_EQ(con().cell(7, 3).attr, Attr(11, 1));
  ActivityIndicatorOff();
  GetActivityListener()->tick();
  // Switching off stops the turning but leaves the last shape on the screen.
  EXPECT_EQ(con().cell(7, 3).ch, 0x10);
}

}  // namespace
}  // namespace vx
