/*
 * Feeds raw terminal byte strings to DecodeKeys and compares the keys that come out with expected
 * ones, mostly written as key scripts. Tables of byte strings pass through expectDecodes, which
 * decodes each with the last argument true, so that a trailing Esc or half a sequence is settled
 * at once. One table runs for four terminal families, then each family gets a table of its own
 * forms. Later tests call DecodeKeys directly to see how many bytes it takes while more may
 * follow, and how many characters gave no key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/keyscript.h"
#include "platform/terminal/keys.h"

namespace vx {
namespace {

// Writes a letter a as "[ch 97 shift ...]" and an extended key with its scan code instead. Besides
// filling failure messages, the text is what the later tests compare, since it covers kind, code
// and shift flags together.
std::string show(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys)
    s += (k.extended() ? "[scan " + std::to_string(k.scan) : "[ch " + std::to_string(k.ch)) + " shift " +
         std::to_string(k.shift) + "]";
  return s;
}

// Keys with their shift flags, as the key script names them.
std::vector<Key> keys(std::string_view script) { return ParseKeyScript(script); }
// The scan code goes in as it is, so callers pass the code of the Alt combination, such as 152 for
// Alt-Up, not that of the plain key.
Key alt(uint8_t scan) { return ExtKey(scan, ShiftAlt); }

// The bytes are a std::string rather than a C string so that a zero byte can be part of the input.
struct Case {
  std::string bytes;
  std::vector<Key> want;
};

// Runs each case from an empty decoder call, so a case can't depend on the one before. A case may
// hold several sequences back to back, which also checks where each one ends.
void expectDecodes(TermFamily family, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    DecodedKeys d = DecodeKeys(c.bytes, family, true);
    std::vector<Key> got = d.keys;
    // The sizes are compared first so that the loop can't index past the shorter list. It stops at
    // the first key that differs.
    bool same = got.size() == c.want.size();
    // The shift flags are compared by themselves, so the check holds whether or not the == of Key
    // looks at them.
    for (size_t i = 0; same && i < got.size(); ++i)
      same = got[i] == c.want[i] && got[i].shift == c.want[i].shift;
    EXPECT_TRUE(same) << "bytes " << ::testing::PrintToString(c.bytes) << ": got " << show(got) << ", want "
                      << show(c.want);
    // All the bytes must be taken and none counted as unmapped, even where no key is expected.
    // Characters without a PC code therefore need a test of their own.
    EXPECT_EQ(d.used, c.bytes.size());
    EXPECT_EQ(d.unmapped, 0);
  }
}

// What every terminal sends alike.
TEST(KeyDecoder, KeysEveryTerminalSendsAlike) {
  // The modifier number in a sequence is one plus 1 for Shift, 2 for Alt and 4 for Ctrl: 7 in
  // "[1;7A" is 1 + 2 + 4, Alt with Ctrl. Literals such as "\x1b" "5" are split because a hex
  // escape would swallow the following digit. The zero byte is built with a count, as a literal
  // would end at it and give an empty string.
  const std::vector<Case> cases = {
      {"aZ 9~", keys("aZ 9~")},
      {"\r\t\x7f\x08", keys("<Enter><Tab><Backspace><Backspace>")},
      {"\x03\x13\x11\x1a\x01", keys("<Ctrl-C><Ctrl-S><Ctrl-Q><Ctrl-Z><Ctrl-A>")},
      {"\x1b", keys("<Esc>")},
      {"\x1bx\x1bq\x1bh\x1b" "5", keys("<Alt-X><Alt-Q><Alt-H><Alt-5>")},
      {"\x1b" "A", {ExtKey(30, ShiftAlt | ShiftRight)}},
      {"\x1b\x7f\x1b\r", {alt(14), alt(28)}},
      {"\x1b!", keys("<Esc>!")},  // Alt with a key the PC has no Alt code for
      {"\x1b[A\x1b[B\x1b[C\x1b[D", keys("<Up><Down><Right><Left>")},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", keys("<Ins><Del><PgUp><PgDn>")},
      {"\x1b[Z", keys("<Shift-Tab>")},
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", keys("<Ctrl-Left><Ctrl-Right><Ctrl-Up><Ctrl-Down>")},
      {"\x1b[1;5F\x1b[1;5H\x1b[5;5~\x1b[6;5~", keys("<Ctrl-End><Ctrl-Home><Ctrl-PgUp><Ctrl-PgDn>")},
      {"\x1b[1;2A\x1b[1;2D", keys("<Shift-Up><Shift-Left>")},
      {"\x1b[1;3A\x1b[1;3D\x1b[3;3~", {alt(152), alt(155), alt(163)}},
      {"\x1b[1;7A", {ExtKey(152, ShiftAlt | ShiftCtrl)}},  // Alt wins over Ctrl
      {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R", keys("<Shift-F1><Ctrl-F2><Alt-F3>")},
      {"\x1b[15;2~\x1b[21;5~\x1b[17;3~", keys("<Shift-F5><Ctrl-F10><Alt-F6>")},
      {"\x1b[23~\x1b[24~", keys("<F11><F12>")},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", keys("<F1><F2><F3><F4><F5>")},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", keys("<F1><F2><F3><F4>")},
      {"\x1bO5P\x1bO2S", keys("<Ctrl-F1><Shift-F4>")},
      {"\x1b[[A\x1b[[E", keys("<F1><F5>")},
      {"\x1b[7~\x1b[8~\x1b[1~\x1b[4~", keys("<Home><End><Home><End>")},
      {"\x1b\x1b[A\x1b\x1bOP", {alt(152), ExtKey(Scan::AltF1, ShiftAlt)}},
      {"\x1bOM\x1bOp\x1bOy", keys("<Enter>09")},
      {"\xc3\xb1\xe2\x96\x91", keys("<#164><#176>")},
      {std::string(1, '\0'), {ExtKey(3, ShiftCtrl)}},
  };
  for (TermFamily f : {TermFamily::Xterm, TermFamily::Rxvt, TermFamily::Linux, TermFamily::Screen})
    expectDecodes(f, cases);
}

// Modifier 6 is 1 + 1 + 4, Shift with Ctrl, and keeps the Ctrl scan code with both flags. The
// numbers 25 to 34 count shifted function keys from F1 here, but from F3 for rxvt and PuTTY, so
// the family decides what the same bytes mean.
TEST(KeyDecoder, XtermForms) {
  EXPECT_EQ(TermFamilyOf("xterm-256color"), TermFamily::Xterm);
  expectDecodes(TermFamilyOf("xterm-256color"),
                {
                    {"\x1b[H\x1b[F\x1bOH\x1bOF", keys("<Home><End><Home><End>")},
                    {"\x1bOA\x1bOD", keys("<Up><Left>")},  // application cursor mode
                    {"\x1b[1;6D", {ExtKey(Scan::CtrlLeft, ShiftCtrl | ShiftRight)}},
                    {"\x1b[1;9A", {alt(152)}},  // Meta counts as Alt
                    {"\x1b[25~\x1b[34~", keys("<Shift-F1><Shift-F8>")},
                });
}

// The modifier sits in the final byte here: "$" for Shift, "^" for Ctrl and "@" for both, so
// "[11^" is Ctrl-F1 where "[11~" is F1. Lower-case arrow letters mean Shift after "[" and Ctrl
// after "O". An Esc in front adds Alt, whose scan code wins while the Ctrl flag stays.
TEST(KeyDecoder, RxvtForms) {
  EXPECT_EQ(TermFamilyOf("rxvt-unicode"), TermFamily::Rxvt);
  expectDecodes(TermFamilyOf("rxvt-unicode-256color"),
                {
                    {"\x1b[7~\x1b[8~", keys("<Home><End>")},
                    {"\x1b[25~\x1b[26~\x1b[34~", keys("<Shift-F3><Shift-F4><Shift-F10>")},
                    {"\x1b[23$\x1b[3$", {ExtKey(135, ShiftRight), keys("<Shift-Del>")[0]}},
                    {"\x1b[11^\x1b[7^\x1b[8^\x1b[6^", keys("<Ctrl-F1><Ctrl-Home><Ctrl-End><Ctrl-PgDn>")},
                    {"\x1b[13@", {ExtKey(Scan::CtrlF1 + 2, ShiftCtrl | ShiftRight)}},
                    {"\x1b[a\x1b[d", keys("<Shift-Up><Shift-Left>")},
                    {"\x1bOa\x1bOb\x1bOc\x1bOd", keys("<Ctrl-Up><Ctrl-Down><Ctrl-Right><Ctrl-Left>")},
                    {"\x1b\x1b[D\x1b\x1bOd", {alt(155), ExtKey(155, ShiftAlt | ShiftCtrl)}},
                });
}

TEST(KeyDecoder, LinuxConsoleForms) {
  EXPECT_EQ(TermFamilyOf("linux"), TermFamily::Linux);
  expectDecodes(TermFamilyOf("linux"),
                {
                    {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", keys("<F1><F2><F3><F4><F5>")},
                    {"\x1b[17~\x1b[21~\x1b[24~", keys("<F6><F10><F12>")},
                    {"\x1b[25~\x1b[26~\x1b[34~", keys("<Shift-F1><Shift-F2><Shift-F8>")},
                    {"\x1b[1~\x1b[4~\x1b[2~\x1b[3~", keys("<Home><End><Ins><Del>")},
                    {"\x7f", keys("<Backspace>")},
                });
}

TEST(KeyDecoder, ScreenAndTmuxForms) {
  EXPECT_EQ(TermFamilyOf("screen"), TermFamily::Screen);
  EXPECT_EQ(TermFamilyOf("screen-256color"), TermFamily::Screen);
  EXPECT_EQ(TermFamilyOf("tmux-256color"), TermFamily::Screen);
  expectDecodes(TermFamilyOf("tmux-256color"),
                {
                    {"\x1b[1~\x1b[4~\x1bOP\x1b[24~", keys("<Home><End><F1><F12>")},
                    {"\x1b[1;5D\x1b[6;5~\x1b[1;2P", keys("<Ctrl-Left><Ctrl-PgDn><Shift-F1>")},
                    {"\x1bx\x1b[Z", keys("<Alt-X><Shift-Tab>")},
                });
}

// Esc O D is Ctrl-Left here but plain Left for xterm, while Esc [ D is Left for both.
TEST(KeyDecoder, PuttyForms) {
  EXPECT_EQ(TermFamilyOf("putty-256color"), TermFamily::Putty);
  expectDecodes(TermFamilyOf("putty"),
                {
                    {"\x1bOD\x1bOC\x1bOA\x1bOB", keys("<Ctrl-Left><Ctrl-Right><Ctrl-Up><Ctrl-Down>")},
                    {"\x1b[D\x1b[A", keys("<Left><Up>")},
                    {"\x1b[11~\x1b[1~\x1b[4~", keys("<F1><Home><End>")},
                    {"\x1b[25~\x1b[34~", keys("<Shift-F3><Shift-F10>")},
                });
}

// A sequence that names no key must be taken up to its final byte, or its parameters would appear
// as typed text. The ordinary key after it shows that decoding picks up at the right place.
TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  expectDecodes(TermFamily::Xterm, {
                                       {"\x1b[?1;2cz", keys("z")},  // a device report
                                       {"\x1b[200~x\x1b[201~", keys("x")},
                                       {"\x1b[99~\x1b[1;5E\x1bOE!", keys("!")},
                                       {"\x1b[1;\x1b[A", keys("<Up>")},  // cut off by the next key
                                   });
  // An overlong sequence must give no keys and still use up bytes with the last argument false, or
  // a caller would offer the same bytes again without getting on.
  DecodedKeys d = DecodeKeys("\x1b[" + std::string(100, '1') + "q", TermFamily::Xterm, false);
  EXPECT_TRUE(d.keys.empty());
  EXPECT_GT(d.used, 0u);
}

TEST(KeyDecoder, UnfinishedSequencesWaitUntilTheEscDelayDecides) {
  // With the last argument false, an unfinished tail stays unused for the caller to offer again:
  // for "a" and Esc only 1 byte is taken. With it true, the tail is used up, and either becomes
  // keys, as Esc and "[" do, or gives nothing, as for half a UTF-8 character.
  struct Step {
    std::string bytes;
    size_t usedWhileWaiting;
    std::vector<Key> whenDecided;
  };
  const Step steps[] = {
      {"\x1b", 0, keys("<Esc>")},
      {"a\x1b", 1, keys("a<Esc>")},
      {"\x1b[", 0, keys("<Esc>[")},
      {"\x1bO", 0, {ExtKey(24, ShiftAlt | ShiftRight)}},  // Alt-O typed alone
      {"\x1b[1;5", 0, {}},
      {"\x1b\x1b", 0, keys("<Esc><Esc>")},
      {"\xc3", 0, {}},
  };
  for (const Step& s : steps) {
    DecodedKeys waiting = DecodeKeys(s.bytes, TermFamily::Xterm, false);
    EXPECT_EQ(waiting.used, s.usedWhileWaiting) << ::testing::PrintToString(s.bytes);
    DecodedKeys decided = DecodeKeys(s.bytes, TermFamily::Xterm, true);
    EXPECT_EQ(decided.used, s.bytes.size());
    EXPECT_EQ(show(decided.keys), show(s.whenDecided)) << ::testing::PrintToString(s.bytes);
  }
  // The rest of a sequence arriving later completes it.
  EXPECT_EQ(show(DecodeKeys("\x1b[1;5D", TermFamily::Xterm, false).keys), show(keys("<Ctrl-Left>")));
}

// The count goes by characters, not bytes: the three-byte euro sign, the stray 0xFF and the
// three-byte Chinese character make 3, and the letters between them still come through. A lead
// byte that never gets its second byte counts as 1.
TEST(KeyDecoder, CharactersWithoutAPcCodeAreCountedForTheBeep) {
  DecodedKeys d = DecodeKeys("a\xe2\x82\xac" "b\xff" "c\xe4\xb8\xad", TermFamily::Xterm, true);
  EXPECT_EQ(show(d.keys), show(keys("abc")));
  EXPECT_EQ(d.unmapped, 3);
  EXPECT_EQ(DecodeKeys("\xc3", TermFamily::Xterm, true).unmapped, 1);
}

}  // namespace
}  // namespace vx
