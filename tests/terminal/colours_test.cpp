/*
 * Checks how PC text colours become curses looks on terminals with 256, 88, 8 or no colours.
 * LookOfAttr takes a packed attribute byte and LookOf takes the colours apart. Both give a colour
 * pair number plus flags such as bold or blink, with the numbering chosen by PairSchemeFor.
 * ForEachPair lists the pairs to set up beforehand, and its numbers and colours must agree with
 * what LookOf later asks for.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/core/console.h"
#include "platform/terminal/colours.h"

namespace vx {
namespace {

// The first two numbers are the colour and pair counts. Together the four reach each pair scheme.
const TermCaps Xterm256{256, 65536, false};
const TermCaps Rxvt88{88, 7744, false};
const TermCaps Linux8{8, 64, false};
const TermCaps Mono{0, 0, true};

// Curses colour numbers, ANSI order.
constexpr int Black = 0, Red = 1, Green = 2, Yellow = 3, Blue = 4, Magenta = 5, Cyan = 6, White = 7;

// The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round, so 1 and 4 change places,
// as do 3 and 6. PC colour 9 becomes 4 + 8 = 12 with 256 colours and falls back to 4 with 8.
TEST(TerminalColours, PcOrderBecomesAnsiOrder) {
  const int dark[8] = {Black, Blue, Green, Cyan, Red, Magenta, Yellow, White};
  for (int pc = 0; pc < 8; ++pc) {
    EXPECT_EQ(TermColourOf(pc, 16), dark[pc]) << pc;
    EXPECT_EQ(TermColourOf(pc + 8, 256), dark[pc] + 8) << pc + 8;
    EXPECT_EQ(TermColourOf(pc + 8, 8), dark[pc]) << pc + 8;
  }
}

TEST(TerminalColours, SixteenColoursUseOnePairPerCombinationAbove255) {
  for (const TermCaps& caps : {Xterm256, Rxvt88}) {
    EXPECT_EQ(PairSchemeFor(caps), PairScheme::Sixteen);
    CellLook l = LookOfAttr(Attr(11, 1), caps);  // light cyan on blue
    // Pair numbers are built from the PC colours, 1 + 11 + 16 * 1 = 28, while the two colours in
    // the look are in curses order.
    EXPECT_EQ(l, (CellLook{1 + 11 + 16 * 1, Cyan + 8, Blue}));
    // bright backgrounds have pairs of their own, the last above 255
    CellLook white = LookOf(15, 15, false, caps);
    // 1 + 15 + 16 * 15 = 256, which no longer fits in a byte.
    EXPECT_EQ(white.pair, 256);
    EXPECT_EQ(white.bg, White + 8);
    EXPECT_EQ(LookOf(0, 10, false, caps).bg, Green + 8);
    EXPECT_FALSE(white.bold);
  }
}

TEST(TerminalColours, BlinkIsBitSevenAndLeavesTheBackgroundDark) {
  for (const TermCaps& caps : {Xterm256, Linux8, Mono}) {
    CellLook l = LookOfAttr(uint8_t(Attr(1, 3) | AttrBlink), caps);
    EXPECT_TRUE(l.blink);
    EXPECT_EQ(l, LookOf(1, 3, true, caps));
    EXPECT_FALSE(LookOfAttr(Attr(1, 3), caps).blink);
  }
  // Bit 7 means blink, so the high half of 0xF0 is background 7 with blink, not background 15. A
  // bright background can be had only through LookOf.
  EXPECT_EQ(LookOfAttr(0xF0, Xterm256), LookOf(0, 7, true, Xterm256));  // "0 on 15" as a raw byte
}

TEST(TerminalColours, EightColoursShowBrightAsBoldAndFitPairs1To63) {
  EXPECT_EQ(PairSchemeFor(Linux8), PairScheme::Eight);
  CellLook yellow = LookOfAttr(Attr(14, 6), Linux8);  // yellow on brown
  // Yellow and brown are the same colour here and differ by bold alone. The pair is 6 + 8 * 6 =
  // 54.
  EXPECT_EQ(yellow, (CellLook{6 + 8 * 6, Yellow, Yellow, true}));
  CellLook brightBg = LookOf(0, 15, false, Linux8);
  EXPECT_EQ(brightBg.bg, White);
  EXPECT_FALSE(brightBg.bold);
  // Black on black would be pair 0, which curses keeps for its default colours, so the text is
  // hidden with a flag instead. Dark grey on black folds to the same number but must stay
  // readable, hence dim.
  CellLook hidden = LookOfAttr(Attr(0, 0), Linux8);
  EXPECT_TRUE(hidden.invisible);
  EXPECT_EQ(hidden.bg, Black);
  CellLook darkGrey = LookOfAttr(Attr(8, 0), Linux8);
  EXPECT_TRUE(darkGrey.dim);
  EXPECT_FALSE(darkGrey.invisible);

  std::set<int> pairs;
  ForEachPair(Linux8, [&](int pair, int fg, int bg) {
    // The insert fails for a number already seen, so a pair set up twice is caught.
    EXPECT_TRUE(pairs.insert(pair).second);
    EXPECT_GE(pair, 1);
    EXPECT_LE(pair, 63);
    (void)fg, (void)bg;
  });
  for (int attr = 0; attr < 256; ++attr) {
    CellLook l = LookOfAttr(uint8_t(attr), Linux8);
    EXPECT_TRUE(pairs.count(l.pair)) << attr;
  }
}

// Curses shows a pair in the colours it was set up with, whatever the look says. A disagreement
// between the two functions would therefore put wrong colours on the screen with no error.
TEST(TerminalColours, EveryPairIsSetUpWithTheColoursItIsUsedWith) {
  for (const TermCaps& caps : {Xterm256, Linux8}) {
    std::map<int, std::pair<int, int>> made;
    ForEachPair(caps, [&](int pair, int fg, int bg) { made[pair] = {fg, bg}; });
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 16; ++bg) {
        CellLook l = LookOf(fg, bg, false, caps);
        ASSERT_TRUE(made.count(l.pair)) << fg << " on " << bg;
        EXPECT_EQ(made[l.pair], std::make_pair(l.fg, l.bg)) << fg << " on " << bg;
      }
  }
}

TEST(TerminalColours, MonochromeFollowsThePcMonochromeDisplay) {
  EXPECT_EQ(PairSchemeFor(Mono), PairScheme::None);
  // Two colours but no pairs also counts as monochrome.
  EXPECT_EQ(PairSchemeFor(TermCaps{2, 0, false}), PairScheme::None);
  struct Case {
    uint8_t attr;
    bool bold, reverse, underline, invisible;
  };
  // Blue on black is underlined, black on grey is reversed and bright text is bold. Yellow on blue
  // has no counterpart and becomes bold and reversed.
  const Case cases[] = {
      {Attr(7, 0), false, false, false, false},  {Attr(15, 0), true, false, false, false},
      {Attr(0, 7), false, true, false, false},   {Attr(1, 0), false, false, true, false},
      {Attr(0, 0), false, false, false, true},   {Attr(14, 1), true, true, false, false},
  };
  for (const Case& c : cases) {
    CellLook l = LookOfAttr(c.attr, Mono);
    EXPECT_EQ(l.pair, 0);
    EXPECT_EQ(l.bold, c.bold) << int(c.attr);
    EXPECT_EQ(l.reverse, c.reverse) << int(c.attr);
    EXPECT_EQ(l.underline, c.underline) << int(c.attr);
    EXPECT_EQ(l.invisible, c.invisible) << int(c.attr);
  }
}

}  // namespace
}  // namespace vx
