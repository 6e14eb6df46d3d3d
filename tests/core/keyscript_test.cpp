/*
 * Checks how key names and whole scripts turn into the keys a program reads. KeyByName resolves a
 * single name and gives an empty result for none, while ParseKeyScript walks mixed text, taking
 * plain characters as they are and names from angle brackets. Its errors come as exceptions.
 */
#include "platform/core/keyscript.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Ctrl with a letter gives the letter's place in the alphabet as a character, so Ctrl-K is 11.
// "#176" gives a character by its decimal code, and "lt" is needed because a bare '<' opens a
// name.
TEST(KeyScript, NamesBecomePcKeys) {
  struct Case {
    const char* name;
    Key key;
  } cases[] = {
      {"Enter", CharKey(13)},          {"Esc", CharKey(27)},
      {"Down", ExtKey(Scan::Down)},    {"F2", ExtKey(Scan::F2)},
      {"Ctrl-End", ExtKey(117)},       {"Alt-X", ExtKey(45)},
      {"Alt-Q", ExtKey(16)},           {"Alt-H", ExtKey(35)},
      {"Ctrl-K", CharKey(11)},         {"Shift-F1", ExtKey(84)},
      {"Ctrl-F10", ExtKey(103)},       {"Alt-F1", ExtKey(104)},
      {"F12", ExtKey(134)},            {"Shift-Tab", ExtKey(15)},
      {"Ctrl-PgUp", ExtKey(132)},      {"Ctrl-Down", ExtKey(145)},
      {"#176", CharKey(176)},          {"lt", CharKey('<')},
  };
  for (const auto& c : cases) {
    auto k = KeyByName(c.name);
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(*k, c.key) << c.name;
  }
}

TEST(KeyScript, ScriptMixesTextAndNamedKeys) {
  auto keys = ParseKeyScript("SM<Enter><Down><Ctrl-K>b");
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0], CharKey('S'));
  EXPECT_EQ(keys[2], CharKey(13));
  EXPECT_EQ(keys[3], ExtKey(Scan::Down));
  EXPECT_EQ(keys[4], CharKey(11));
  EXPECT_EQ(keys[5], CharKey('b'));
}

// The scan codes the terminal decoder gives for these keys, so a script
// can stand for anything a user types.
TEST(KeyScript, ModifiedF11F12AndCtrlInsDelHaveTheirPcScanCodes) {
  struct Case {
    const char* name;
    uint8_t scan;
    uint8_t shift;
  } cases[] = {
      {"Shift-F11", 135, ShiftRight}, {"Shift-F12", 136, ShiftRight}, {"Ctrl-F11", 137, ShiftCtrl},
      {"Ctrl-F12", 138, ShiftCtrl},   {"Alt-F11", 139, ShiftAlt},     {"Alt-F12", 140, ShiftAlt},
      {"Ctrl-Ins", 146, ShiftCtrl},   {"Ctrl-Del", 147, ShiftCtrl},
  };
  for (const auto& c : cases) {
    auto k = KeyByName(c.name);
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(*k, ExtKey(c.scan)) << c.name;
    // Key equality holds whatever the shift flags are, so they need a check of their own.
    EXPECT_EQ(k->shift, c.shift) << c.name;
  }
}

TEST(KeyScript, ShiftedArrowCarriesTheShiftFlag) {
  auto k = KeyByName("Shift-Up");
  ASSERT_TRUE(k);
  // The scan code is the plain arrow's, which leaves the flag as the only difference.
  EXPECT_EQ(k->scan, Scan::Up);
  EXPECT_EQ(k->shift, ShiftRight);
}

TEST(KeyScript, BadScriptsAreRefused) {
  EXPECT_THROW(ParseKeyScript("<Nope>"), KeyScriptError);
  // A name left open refuses the whole script, including the valid "abc" before it.
  EXPECT_THROW(ParseKeyScript("abc<Enter"), KeyScriptError);
}

}  // namespace
}  // namespace vx
