/*
 * Checks the stack of saved screen regions and the drawing of boxes by comparing cells of the
 * console after each call. Pushes and pops have to pair up, so the stack tests end by checking
 * that the depth is back at 0, also after a push that found no memory and a pop that found nothing
 * saved. Messages wait for a key, which a test must supply through the backend, either beforehand
 * or from its idle callback.
 */
#include "platform/toolkit/window.h"

#include "platform/core/error.h"
#include "tests/toolkit/fixture.h"

namespace vx {
namespace {

using WindowTest = ToolkitTest;

TEST_F(WindowTest, NestedPopWindowsRestoreExactlyWhatWasSaved) {
  fillPattern();
  auto before = screen();
  PushWindow(10, 5, 42, 16);  // the box and its shadow
  DrawBox(10, 5, 40, 15, Frame::Double + Frame::Shadow, "Outer");
  // Taken after the outer box is drawn: this is what the two inner pops must bring back, while
  // `before` belongs to the third.
  auto middle = screen();
  PushWindow(1, 1, 80, 25);
  con().clear(Attr(14, 1));
  PushWindow(75, 20, 90, 30);  // reaches past the screen: clipped
  con().fill(70, 18, 80, 25, 'x', 3);
  PopWindow();
  PopWindow();
  EXPECT_EQ(firstDifference(screen(), middle), "");
  PopWindow();
  EXPECT_EQ(firstDifference(screen(), before), "");
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(WindowTest, PushWindowWithoutMemoryReportsOnRowOneAndGoesOn) {
  fillPattern();
  auto before = screen();
  // The region has 100 cells, each with a character and an attribute, so 100 spare bytes cannot
  // hold it.
  SetMemoryBudget(MemTaken() + 100);  // less than a 10 x 10 region needs
  std::string shown;
  // The message is visible only while it waits for a key, so row 1 is copied here, and the Enter
  // then ends the wait.
  backend->onIdle = [&] {
    shown = row(1);
    backend->type("<Enter>");
  };
  PushWindow(1, 1, 10, 10);
  EXPECT_EQ(ErrorCode(), Err::NoMemory);
  EXPECT_NE(shown.find("Insufficient Memory [PushWindow]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("217"), std::string::npos);
  EXPECT_EQ(firstDifference(screen(), before), "") << "row 1 is put back after the key";
  // Marks the region, so that a pop that restored anything would wipe out the "#" checked below.
  con().fill(1, 1, 10, 10, '#', 7);
  PopWindow();  // the empty entry: restores nothing, keeps the stack paired
  EXPECT_EQ(at(1, 5, 3), "###");
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(WindowTest, PopWindowWithNothingSavedReportsAndKeepsGoing) {
  fillPattern();
  auto before = screen();
  // Queued first because PopWindow does not return until its message has been answered.
  backend->type("<Enter>");
  PopWindow();
  EXPECT_EQ(backend->keysLeft(), 0u) << "the message waits for a key";
  EXPECT_EQ(firstDifference(screen(), before), "");
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(WindowTest, FrameCodesDrawTheirLineCharacters) {
  struct Case {
    int frame;
    std::string corners;  // top-left, top, top-right, side, bottom-left, bottom-right
  } cases[] = {
      {1, "\xDA\xC4\xBF\xB3\xC0\xD9"}, {2, "\xC9\xCD\xBB\xBA\xC8\xBC"}, {3, "\xDB\xDB\xDB\xDB\xDB\xDB"},
      {4, "\xD5\xCD\xB8\xB3\xD4\xBE"}, {5, "\xD6\xC4\xB7\xBA\xD3\xBD"},
  };
  for (const Case& c : cases) {
    con().clear();
    DrawBox(5, 3, 15, 8, c.frame);
    // Read in the order of Case::corners: (6,3) stands for the top edge and (5,4) for the side.
    // Codes 4 and 5 mix single and double lines, so both have to be looked at.
    std::string got = {char(con().cell(5, 3).ch), char(con().cell(6, 3).ch), char(con().cell(15, 3).ch),
                       char(con().cell(5, 4).ch), char(con().cell(5, 8).ch), char(con().cell(15, 8).ch)};
    EXPECT_EQ(got, c.corners) << "frame " << c.frame;
  }
}

TEST_F(WindowTest, BoxTitleCentredInsideKeptOrClearedShadowDarkens) {
  SetColors(Attr(11, 1), Attr(4, 0), Attr(4, 7));
  con().fill(1, 1, 80, 25, '.', 7);
  SayAt(12, 4, "Menu text");
  DrawBox(10, 3, 30, 6, Frame::Single + Frame::Shadow, "Title", false);
  // 19 columns lie between the corners; the 5 letters of the title leave 14, which is 7 line
  // characters on each side.
  EXPECT_EQ(at(10, 3, 21), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4Title\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(at(12, 4, 9), "Menu text");
  EXPECT_EQ(at(11, 5, 3), "...");
  EXPECT_EQ(con().cell(10, 3).attr, Attr(11, 1));
  // Shadow: the row below from two columns in, and two columns to the right.
  EXPECT_EQ(con().cell(11, 7).attr, 7);
  // For the box 10..30 by 3..6 the shadow covers columns 12 to 32 of row 7, and columns 31 and 32
  // from row 4 down. The neighbours checked around it must keep attribute 7.
  EXPECT_EQ(con().cell(12, 7).attr, ShadowAttr);
  EXPECT_EQ(con().cell(32, 7).attr, ShadowAttr);
  EXPECT_EQ(con().cell(31, 3).attr, 7);
  EXPECT_EQ(con().cell(31, 4).attr, ShadowAttr);
  EXPECT_EQ(con().cell(33, 4).attr, 7);
  EXPECT_EQ(con().cell(32, 7).ch, '.') << "a shadow keeps the characters";

  DrawBox(10, 3, 30, 6, Frame::Single, "A title far longer than the box is wide");
  EXPECT_EQ(at(11, 3, 19), "A title far longer ");
  EXPECT_EQ(at(11, 4, 19), std::string(19, ' '));
  EXPECT_EQ(con().cell(15, 4).attr, Attr(11, 1));
}

TEST_F(WindowTest, ExplodingBoxEndsInTheSameCellsAsAPlainOneAndTakesItsSteps) {
  Settings().explodeDelayMs = 15;
  // With clear false the background shows through the final box, so a frame left behind by a
  // smaller growing box would be found.
  for (bool clear : {true, false}) {
    fillPattern();
    DrawBox(15, 7, 65, 16, Frame::Single + Frame::Shadow, "T", clear);
    auto plain = screen();
    fillPattern();
    uint64_t t0 = con().nowMs();
    int presents = backend->presents();
    DrawBox(15, 7, 65, 16, Frame::Single + Frame::Explode + Frame::Shadow, "T", clear);
    EXPECT_EQ(firstDifference(screen(), plain), "") << "clear " << clear;
    // (15..65) is 25 steps from the centre: 24 growing boxes before the last.
    EXPECT_EQ(con().nowMs() - t0, 24u * 15u);
    EXPECT_EQ(backend->presents() - presents, 24);
  }
}

TEST_F(WindowTest, SayAtWritesInTheSayColour) {
  SetColors(Attr(11, 1), 0, 0);
  // Only columns 78 to 80 are left on the row, so "DE" is cut off.
  SayAt(78, 2, "ABCDE");
  EXPECT_EQ(at(78, 2, 3), "ABC");
  EXPECT_EQ(con().cell(79, 2).attr, Attr(11, 1));
}

}  // namespace
}  // namespace vx
