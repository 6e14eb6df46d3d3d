/*
 * Translates between readable key names and Key values. ParseKeyScript walks the text and hands
 * each bracketed name to KeyByName, which tries whole names first and then splits off a Shift-,
 * Ctrl- or Alt- prefix and looks up the rest. KeyName goes the other way and gives extended keys
 * by scan number.
 */
#include "platform/core/keyscript.h"

#include <cctype>
#include <cstring>

namespace vx {

namespace {

struct NamedScan {
  const char* name;
  uint8_t scan;
};

// Extended keys without a modifier, and the Ctrl forms the PC has.
constexpr NamedScan PlainKeys[] = {
    {"Up", Scan::Up},     {"Down", Scan::Down}, {"Left", Scan::Left}, {"Right", Scan::Right},
    {"Home", Scan::Home}, {"End", Scan::End},   {"PgUp", Scan::PgUp}, {"PgDn", Scan::PgDn},
    {"Ins", Scan::Ins},   {"Del", Scan::Del},   {"Shift-Tab", Scan::ShiftTab},
};
constexpr NamedScan CtrlKeys[] = {
    {"Left", Scan::CtrlLeft}, {"Right", Scan::CtrlRight}, {"Up", Scan::CtrlUp},
    {"Down", Scan::CtrlDown}, {"End", Scan::CtrlEnd},     {"PgDn", Scan::CtrlPgDn},
    {"Home", Scan::CtrlHome}, {"PgUp", Scan::CtrlPgUp}, {"Ins", 146},
    {"Del", 147},
};

// Alt scan codes by keyboard row, as the BIOS numbers them.
constexpr const char* AltRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// The code of each row's first letter; the others count up from it. S is second in its row, so it
// gets 30 + 1 = 31. The entries must stay in step with AltRows.
constexpr uint8_t AltRowStart[] = {16, 30, 44};

// The casts to uint8_t matter: tolower is undefined for the negative values a char above 127 may
// have.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

bool startsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// Accepts F or f followed by digits only, for 1 to 12; "F", "F0", "F13" and "F1x" give nullopt.
std::optional<int> functionNumber(std::string_view s) {
  if (s.size() < 2 || (s[0] != 'F' && s[0] != 'f')) return std::nullopt;
  int n = 0;
  for (char c : s.substr(1)) {
    if (!std::isdigit(uint8_t(c))) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 12) return std::nullopt;
  return n;
}

// Expects n in 1..12, which functionNumber guarantees.
std::optional<Key> functionKey(int n, uint8_t modifier) {
  if (n == 11 || n == 12) {  // the enhanced keyboard's keys, numbered after the others
    uint8_t scan = n == 11 ? Scan::F11 : Scan::F12;
    // F11 and F12 form a pair for each modifier, and the pairs follow one another, so Ctrl-F12 is
    // the plain F12 code plus 4.
    if (modifier == ShiftRight) scan = uint8_t(scan + 2);
    if (modifier == ShiftCtrl) scan = uint8_t(scan + 4);
    if (modifier == ShiftAlt) scan = uint8_t(scan + 6);
    return ExtKey(scan, modifier);
  }
  uint8_t base = Scan::F1;
  if (modifier == ShiftRight) base = Scan::ShiftF1;
  if (modifier == ShiftCtrl) base = Scan::CtrlF1;
  if (modifier == ShiftAlt) base = Scan::AltF1;
  // F1 to F10 are consecutive within each modifier: Ctrl-F3 is the Ctrl-F1 code plus 2.
  return ExtKey(uint8_t(base + n - 1), modifier);
}

}  // namespace

uint8_t AltScanOf(char c) {
  c = char(std::toupper(uint8_t(c)));
  // Digits follow the keyboard's order, so 0 comes after 9: '1' is 120, '9' is 128 and '0' is 129.
  if (c >= '1' && c <= '9') return uint8_t(120 + (c - '1'));
  if (c == '0') return 129;
  for (int r = 0; r < 3; ++r) {
    const char* p = std::strchr(AltRows[r], c);
    // strchr also finds the terminating NUL, so c must not be 0 for a hit to count.
    if (c != 0 && p) return uint8_t(AltRowStart[r] + (p - AltRows[r]));
  }
  return 0;
}

std::optional<Key> KeyByName(std::string_view name) {
  if (equalsNoCase(name, "Enter")) return CharKey(Ch::Enter);
  if (equalsNoCase(name, "Esc")) return CharKey(Ch::Esc);
  if (equalsNoCase(name, "Tab")) return CharKey(Ch::Tab);
  if (equalsNoCase(name, "Backspace") || equalsNoCase(name, "BS")) return CharKey(Ch::Backspace);
  if (equalsNoCase(name, "Space")) return CharKey(' ');
  if (equalsNoCase(name, "lt")) return CharKey('<');
  if (equalsNoCase(name, "gt")) return CharKey('>');
  if (name.size() > 1 && name[0] == '#') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (!std::isdigit(uint8_t(c))) return std::nullopt;
      n = n * 10 + (c - '0');
      // Testing after each digit rejects "#256" and also keeps n from overflowing on a long run of
      // digits.
      if (n > 255) return std::nullopt;
    }
    return CharKey(uint8_t(n));
  }
  // Shift-Tab has to match here as a whole name; the prefix split below would look for a plain
  // "Tab" in this table and find none.
  for (const auto& k : PlainKeys)
    if (equalsNoCase(name, k.name)) return ExtKey(k.scan);
  if (auto f = functionNumber(name)) return functionKey(*f, 0);

  uint8_t modifier = 0;
  std::string_view rest;
  if (startsNoCase(name, "Shift-")) modifier = ShiftRight, rest = name.substr(6);
  else if (startsNoCase(name, "Ctrl-")) modifier = ShiftCtrl, rest = name.substr(5);
  else if (startsNoCase(name, "Alt-")) modifier = ShiftAlt, rest = name.substr(4);
  else return std::nullopt;

  if (auto f = functionNumber(rest)) return functionKey(*f, modifier);
  if (modifier == ShiftCtrl) {
    for (const auto& k : CtrlKeys)
      if (equalsNoCase(rest, k.name)) return ExtKey(k.scan, ShiftCtrl);
    // A control letter is a character key with scan 0, its code counted from A = 1: K gives 75 -
    // 65 + 1 = 11.
    if (rest.size() == 1 && std::isalpha(uint8_t(rest[0])))
      return Key{uint8_t(std::toupper(uint8_t(rest[0])) - 'A' + 1), 0, ShiftCtrl};
    return std::nullopt;
  }
  if (modifier == ShiftAlt) {
    // AltScanOf returns 0 for characters without an Alt code, which makes the name unknown.
    if (rest.size() == 1 && AltScanOf(rest[0])) return ExtKey(AltScanOf(rest[0]), ShiftAlt);
    return std::nullopt;
  }
  // Only Shift is left here: the key keeps its plain scan code and just carries the Shift flag.
  for (const auto& k : PlainKeys)
    if (equalsNoCase(rest, k.name)) return ExtKey(k.scan, ShiftRight);
  return std::nullopt;
}

std::vector<Key> ParseKeyScript(std::string_view script) {
  std::vector<Key> keys;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '<') {
      keys.push_back(CharKey(uint8_t(script[i])));
      continue;
    }
    // A '>' outside brackets is a plain byte. "<>" yields an empty name, which KeyByName does not
    // know, so it throws.
    size_t close = script.find('>', i + 1);
    if (close == std::string_view::npos)
      throw KeyScriptError("key script: unclosed '<' at " + std::to_string(i));
    std::string_view name = script.substr(i + 1, close - i - 1);
    auto k = KeyByName(name);
    if (!k) throw KeyScriptError("key script: unknown key <" + std::string(name) + ">");
    keys.push_back(*k);
    // The loop's own step then moves past the '>': in "a<Up>b" it is at index 4, and reading goes
    // on with b at 5.
    i = close;
  }
  return keys;
}

std::string KeyName(Key k) {
  if (!k.extended()) {
    // The named keys come before the 1..26 range, where a code would otherwise be shown as a Ctrl
    // letter.
    if (k.ch == Ch::Enter) return "<Enter>";
    if (k.ch == Ch::Esc) return "<Esc>";
    if (k.ch == Ch::Tab) return "<Tab>";
    if (k.ch == Ch::Backspace) return "<Backspace>";
    if (k.ch >= 1 && k.ch <= 26) return std::string("<Ctrl-") + char('A' + k.ch - 1) + ">";
    if (k.ch == '<') return "<lt>";
    // Bytes outside printable ASCII are written by number, so 176 gives "<#176>", which KeyByName
    // reads back.
    if (k.ch < 32 || k.ch > 126) return "<#" + std::to_string(k.ch) + ">";
    return std::string(1, char(k.ch));
  }
  return "<scan " + std::to_string(k.scan) + ">";
}

}  // namespace vx
