/*
 * Checks the translation between the PC's code page 437 and Unicode, for single characters and for
 * whole strings. Cp437ToUnicode gives the glyph drawn for a code and GlyphToCp437 reverses it,
 * while UnicodeToCp437 serves typed input and refuses glyphs that stand for control codes.
 * DecodeUtf8 takes characters off a byte stream.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

#include "platform/terminal/cp437.h"

namespace vx {
namespace {

TEST(Cp437Glyphs, CharactersTheScreensUse) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      // frames: single, double and mixed lines
      {179, U'│'}, {180, U'┤'}, {191, U'┐'}, {192, U'└'}, {193, U'┴'}, {194, U'┬'}, {195, U'├'},
      {196, U'─'}, {197, U'┼'}, {217, U'┘'}, {218, U'┌'}, {186, U'║'}, {187, U'╗'}, {188, U'╝'},
      {200, U'╚'}, {201, U'╔'}, {205, U'═'}, {181, U'╡'}, {198, U'╞'}, {213, U'╒'}, {214, U'╓'},
      {219, U'█'}, {220, U'▄'}, {223, U'▀'},
      // shades
      {176, U'░'}, {177, U'▒'}, {178, U'▓'},
      // the activity indicator, scroll marks, bullets and the check mark
      {16, U'►'}, {17, U'◄'}, {30, U'▲'}, {31, U'▼'}, {174, U'«'}, {175, U'»'}, {249, U'∙'},
      {250, U'·'}, {251, U'√'}, {254, U'■'},
      // control codes show their PC glyphs
      {1, U'☺'}, {7, U'•'}, {13, U'♪'}, {127, U'⌂'},
      // letters the PC has
      {'A', U'A'}, {129, U'ü'}, {154, U'Ü'}, {164, U'ñ'}, {225, U'ß'}, {227, U'π'}, {255, U'\u00A0'},
      {0, U' '},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph) << "code " << int(c.code);
}

// A screen cell is one column wide, so a glyph of another width would shift the rest of its row.
// Distinct glyphs are what makes the way back exact.
TEST(Cp437Glyphs, EveryCodeHasItsOwnSingleWidthGlyph) {
  // wcwidth depends on the locale, whose name is spelt in two ways across systems.
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8") || std::setlocale(LC_CTYPE, "C.utf8"));
  std::set<char32_t> seen;
  // Code 0 is left out because it shows as a space, like code 32.
  for (int c = 1; c < 256; ++c) {
    char32_t g = Cp437ToUnicode(uint8_t(c));
    EXPECT_TRUE(seen.insert(g).second) << "code " << c << " shares its glyph";
    EXPECT_EQ(wcwidth(wchar_t(g)), 1) << "code " << c;
    EXPECT_EQ(GlyphToCp437(g), uint8_t(c)) << "code " << c;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437Glyphs, TypedCharactersMapToPrintableCodesOnly) {
  EXPECT_EQ(UnicodeToCp437(U'é'), 130);
  EXPECT_EQ(UnicodeToCp437(U'½'), 171);
  // One way only: 225 itself is drawn as ß.
  EXPECT_EQ(UnicodeToCp437(U'β'), 225);  // look-alike of the PC's sharp s
  EXPECT_EQ(UnicodeToCp437(U'μ'), 230);
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  EXPECT_EQ(UnicodeToCp437(U'☺'), std::nullopt);  // code 1 is Ctrl-A when typed
  EXPECT_EQ(UnicodeToCp437(U'⌂'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'中'), std::nullopt);
}

TEST(Cp437Text, ConvertsBothWays) {
  std::string cp = "\xDA\xC4\xBF Caf\x82 \xB0\x10";
  std::string utf8 = Cp437ToUtf8(cp);
  EXPECT_EQ(utf8, "┌─┐ Café ░►");
  // 0x10 survives the round trip although it is a control code, so text conversion accepts glyphs
  // that typing does not.
  EXPECT_EQ(Utf8ToCp437(utf8), cp);
  // One question mark replaces each character without a code, each invalid byte and the unfinished
  // sequence at the end. The literal is split because the c would be read as another hex digit.
  EXPECT_EQ(Utf8ToCp437("a€b\xFF" "c\xE2\x94"), "a?b?c?");
}

// The result is the number of bytes used, 0 when more are needed, or -1 when no further byte could
// help. Keeping 0 apart from -1 lets a reader wait for the rest of a character that arrives in
// pieces.
TEST(Utf8Decoding, RejectsMalformedAndWaitsForUnfinished) {
  char32_t u = 0;
  EXPECT_EQ(DecodeUtf8("\xC3\xA9!", u), 2);
  EXPECT_EQ(u, U'é');
  EXPECT_EQ(DecodeUtf8("\xE2\x94", u), 0);          // more to come
  // These two bytes would spell a slash, which has a one-byte form.
  EXPECT_EQ(DecodeUtf8("\xC0\xAF", u), -1);         // overlong
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80", u), -1);     // surrogate
  EXPECT_EQ(DecodeUtf8("\xE2" "A", u), -1);         // broken continuation
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80", u), 4);
}

}  // namespace
}  // namespace vx
