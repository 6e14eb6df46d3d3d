#include "platform/terminal/keys.h"

#include <optional>

#include "platform/core/keyscript.h"
#include "platform/terminal/cp437.h"

namespace vx {

namespace {

constexpr char Esc = '\x1b';

// A sequence longer than this without its final byte is garbage.
constexpr size_t MaxSequence = 32;

// xterm's modifier bits (the parameter minus one).
constexpr int ModShift = 1, ModAlt = 2, ModCtrl = 4, ModMeta = 8;

enum KeyId : uint8_t { Up, Down, Right, Left, Home, End, PgUp, PgDn, Ins, Del, BackTab, F1 };

// The BIOS scan code of each key, plain and with Shift, Ctrl, Alt.
struct ScanSet {
  uint8_t plain, shift, ctrl, alt;
};

constexpr ScanSet scanSet(int id) {
  constexpr ScanSet Named[] = {
      {Scan::Up, Scan::Up, Scan::CtrlUp, 152},         {Scan::Down, Scan::Down, Scan::CtrlDown, 160},
      {Scan::Right, Scan::Right, Scan::CtrlRight, 157}, {Scan::Left, Scan::Left, Scan::CtrlLeft, 155},
      {Scan::Home, Scan::Home, Scan::CtrlHome, 151},   {Scan::End, Scan::End, Scan::CtrlEnd, 159},
      {Scan::PgUp, Scan::PgUp, Scan::CtrlPgUp, 153},   {Scan::PgDn, Scan::PgDn, Scan::CtrlPgDn, 161},
      {Scan::Ins, Scan::Ins, 146, 162},                {Scan::Del, Scan::Del, 147, 163},
      {Scan::ShiftTab, Scan::ShiftTab, 148, 165},
  };
  if (id < F1) return Named[id];
  int n = id - F1;  // 0 for F1
  if (n < 10)
    return {uint8_t(Scan::F1 + n), uint8_t(Scan::ShiftF1 + n), uint8_t(Scan::CtrlF1 + n),
            uint8_t(Scan::AltF1 + n)};
  return n == 10 ? ScanSet{Scan::F11, 135, 137, 139} : ScanSet{Scan::F12, 136, 138, 140};
}

// The BIOS gives Alt precedence over Ctrl, and Ctrl over Shift.
Key pcKey(int id, int mods) {
  ScanSet s = scanSet(id);
  uint8_t flags = uint8_t((mods & ModShift ? ShiftRight : 0) | (mods & ModCtrl ? ShiftCtrl : 0) |
                          (mods & (ModAlt | ModMeta) ? ShiftAlt : 0));
  uint8_t scan = mods & (ModAlt | ModMeta) ? s.alt : mods & ModCtrl ? s.ctrl : mods & ModShift ? s.shift : s.plain;
  return Key{0, scan, flags};
}

// What one step of decoding found.
struct Step {
  enum Kind { Found, Dropped, Incomplete, NotASequence } kind;
  size_t len = 0;
  Key key{};
  int id = -1;  // the named key found, so that an Alt prefix can be added
  int mods = 0;
};

Step found(size_t len, Key k) { return {Step::Found, len, k}; }
Step named(size_t len, int id, int mods) { return {Step::Found, len, pcKey(id, mods), id, mods}; }
Step dropped(size_t len) { return {Step::Dropped, len}; }
Step incomplete() { return {Step::Incomplete, 0}; }

// The key of "CSI n ~": 1-8 the editing keys, 11-24 the function keys,
// 25-34 shifted function keys as the family numbers them.
Step tildeKey(size_t len, int n, int mods, TermFamily family) {
  switch (n) {
    case 1: case 7: return named(len, Home, mods);
    case 2: return named(len, Ins, mods);
    case 3: return named(len, Del, mods);
    case 4: case 8: return named(len, End, mods);
    case 5: return named(len, PgUp, mods);
    case 6: return named(len, PgDn, mods);
    default: break;
  }
  constexpr int FunctionCodes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int i = 0; i < 12; ++i)
    if (FunctionCodes[i] == n) return named(len, F1 + i, mods);
  constexpr int ShiftedCodes[] = {25, 26, 28, 29, 31, 32, 33, 34};
  int first = family == TermFamily::Rxvt || family == TermFamily::Putty ? 2 : 0;
  for (int i = 0; i < 8; ++i)
    if (ShiftedCodes[i] == n) return named(len, F1 + first + i, mods | ModShift);
  return dropped(len);
}

std::optional<int> letterKey(char c) {
  switch (c) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P': return F1;
    case 'Q': return F1 + 1;
    case 'R': return F1 + 2;
    case 'S': return F1 + 3;
    case 'Z': return BackTab;
    default: return std::nullopt;
  }
}

// Parameters "a;b;c" of a sequence; missing ones are 0.
struct Params {
  int value[4] = {0, 0, 0, 0};
  int count = 0;
};

Params parseParams(std::string_view p) {
  Params r;
  if (p.empty()) return r;
  r.count = 1;
  for (char c : p) {
    if (c == ';') {
      if (r.count < 4) ++r.count;
      continue;
    }
    if (c < '0' || c > '9') continue;
    int& v = r.value[r.count - 1];
    if (v < 10000) v = v * 10 + (c - '0');
  }
  return r;
}

// The modifier bits of parameter m (xterm: m = 1 + bits); 0 when absent.
int modsOf(int m) { return m > 1 ? (m - 1) & 15 : 0; }

// "ESC [ ...": CSI, with the rxvt and Linux console forms.
Step parseCsi(std::string_view s, TermFamily family) {
  if (s.size() < 3) return incomplete();
  if (s[2] == '[') {  // Linux console F1-F5
    if (s.size() < 4) return incomplete();
    if (s[3] >= 'A' && s[3] <= 'E') return named(4, F1 + (s[3] - 'A'), 0);
    return dropped(4);
  }
  size_t j = 2;
  while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3f) ++j;
  if (j < s.size() && s[j] == '$') {  // rxvt Shift form, "CSI n $"
  } else {
    while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2f) ++j;
  }
  if (j >= s.size()) return j > MaxSequence ? dropped(j) : incomplete();
  char final = s[j];
  size_t len = j + 1;
  bool isFinal = final == '$' || (final >= 0x40 && final <= 0x7e);
  if (!isFinal) return dropped(j);  // cut off by the next key
  Params p = parseParams(s.substr(2, j - 2));
  bool plainParams = p.count == 0 || (p.count <= 2 && p.value[0] <= 1);

  if (auto id = letterKey(final)) {
    if (!plainParams) return dropped(len);
    return named(len, *id, modsOf(p.value[1]));
  }
  if (final >= 'a' && final <= 'd' && p.count == 0)  // rxvt Shift with an arrow
    return named(len, Up + (final - 'a'), ModShift);
  int mods = -1;
  switch (final) {
    case '~': mods = p.count >= 2 ? modsOf(p.value[1]) : 0; break;
    case '$': mods = ModShift; break;
    case '^': mods = ModCtrl; break;
    case '@': mods = ModCtrl | ModShift; break;
    default: return dropped(len);
  }
  if (p.count == 0 || p.count > 2) return dropped(len);
  return tildeKey(len, p.value[0], mods, family);
}

// Keypad keys in application mode: SS3 and a letter.
std::optional<Key> keypadKey(char c) {
  if (c == 'M') return CharKey(Ch::Enter);
  if (c >= 'p' && c <= 'y') return CharKey(uint8_t('0' + (c - 'p')));
  switch (c) {
    case 'j': return CharKey('*');
    case 'k': return CharKey('+');
    case 'l': return CharKey(',');
    case 'm': return CharKey('-');
    case 'n': return CharKey('.');
    case 'o': return CharKey('/');
    case 'X': return CharKey('=');
    default: return std::nullopt;
  }
}

// "ESC O ...": SS3, application-mode keys.
Step parseSs3(std::string_view s, TermFamily family) {
  if (s.size() < 3) return incomplete();
  size_t j = 2;
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
  if (j >= s.size()) return j > MaxSequence ? dropped(j) : incomplete();
  char final = s[j];
  size_t len = j + 1;
  Params p = parseParams(s.substr(2, j - 2));
  int mods = p.count ? modsOf(p.value[p.count - 1]) : 0;
  if (final >= 'a' && final <= 'd' && p.count == 0)  // rxvt Ctrl with an arrow
    return named(len, Up + (final - 'a'), ModCtrl);
  if (auto id = letterKey(final); id && *id != BackTab) {
    if (family == TermFamily::Putty && *id <= Left && p.count == 0) mods = ModCtrl;
    return named(len, *id, mods);
  }
  if (p.count == 0)
    if (auto k = keypadKey(final)) return found(len, *k);
  if (uint8_t(final) < 0x20 || uint8_t(final) > 0x7e) return dropped(j);  // cut off by the next key
  return dropped(len);
}

// A key pressed with Alt as ESC and the byte (Meta sends the prefix).
std::optional<Key> altKey(uint8_t b) {
  auto alt = [](uint8_t scan, uint8_t extra = 0) { return Key{0, scan, uint8_t(ShiftAlt | extra)}; };
  switch (b) {
    case 0x7f: case 0x08: return alt(14);  // Alt-Backspace
    case '\r': return alt(28);             // Alt-Enter
    case '\t': return alt(165);            // Alt-Tab
    case '-': return alt(130);
    case '=': return alt(131);
    default: break;
  }
  if (b >= 'A' && b <= 'Z') return alt(AltScanOf(char(b)), ShiftRight);
  if (b >= 1 && b <= 26) return alt(AltScanOf(char('A' + b - 1)), ShiftCtrl);
  if (uint8_t s = b < 0x80 ? AltScanOf(char(b)) : 0) return alt(s);
  return std::nullopt;
}

Step parseSequence(std::string_view s, TermFamily family) {
  if (s.size() < 2) return incomplete();
  if (s[1] == '[') return parseCsi(s, family);
  if (s[1] == 'O') return parseSs3(s, family);
  return {Step::NotASequence, 0};
}

// One key (or nothing) from the start of s, which begins with ESC.
Step decodeEscape(std::string_view s, TermFamily family, bool complete) {
  if (s.size() == 1) return complete ? found(1, CharKey(Ch::Esc)) : incomplete();
  Step seq = parseSequence(s, family);
  if (seq.kind == Step::Found || seq.kind == Step::Dropped) return seq;
  if (seq.kind == Step::Incomplete) {
    if (!complete) return seq;
    if (s.size() == 2) {  // "ESC [" or "ESC O" alone: Alt with that key
      if (auto k = altKey(uint8_t(s[1]))) return found(2, *k);
      return found(1, CharKey(Ch::Esc));
    }
    return dropped(s.size());
  }
  if (s[1] == Esc) {  // Alt with a key that sends a sequence, or Esc twice
    if (s.size() == 2) return complete ? found(1, CharKey(Ch::Esc)) : incomplete();
    Step inner = parseSequence(s.substr(1), family);
    if (inner.kind == Step::Incomplete && !complete) return inner;
    if (inner.kind == Step::Found && inner.id >= 0) return named(inner.len + 1, inner.id, inner.mods | ModAlt);
    if (inner.kind == Step::Dropped) return dropped(inner.len + 1);
    return found(1, CharKey(Ch::Esc));
  }
  if (auto k = altKey(uint8_t(s[1]))) return found(2, *k);
  return found(1, CharKey(Ch::Esc));
}

// One character key from the start of s (no ESC).
Step decodeChar(std::string_view s, bool complete, bool& unmapped) {
  uint8_t b = uint8_t(s[0]);
  if (b == 0) return found(1, ExtKey(3, ShiftCtrl));  // Ctrl-@ as the PC's Ctrl-2
  if (b == 0x7f || b == Ch::Backspace) return found(1, CharKey(Ch::Backspace));
  if (b == Ch::Tab || b == Ch::Enter) return found(1, CharKey(b));
  if (b < 0x20) return found(1, Key{b, 0, ShiftCtrl});
  if (b < 0x80) return found(1, CharKey(b));
  char32_t u = 0;
  int n = DecodeUtf8(s, u);
  if (n == 0) {
    if (!complete) return incomplete();
    unmapped = true;
    return dropped(s.size());
  }
  if (n < 0) {
    unmapped = true;
    return dropped(1);
  }
  if (auto c = UnicodeToCp437(u)) return found(size_t(n), CharKey(*c));
  unmapped = true;
  return dropped(size_t(n));
}

}  // namespace

TermFamily TermFamilyOf(std::string_view term) {
  auto starts = [&](std::string_view p) { return term.substr(0, p.size()) == p; };
  if (starts("rxvt")) return TermFamily::Rxvt;
  if (starts("linux")) return TermFamily::Linux;
  if (starts("screen") || starts("tmux")) return TermFamily::Screen;
  if (starts("putty")) return TermFamily::Putty;
  return TermFamily::Xterm;
}

DecodedKeys DecodeKeys(std::string_view bytes, TermFamily family, bool complete) {
  DecodedKeys out;
  size_t i = 0;
  while (i < bytes.size()) {
    std::string_view rest = bytes.substr(i);
    bool unmapped = false;
    Step st = rest[0] == Esc ? decodeEscape(rest, family, complete) : decodeChar(rest, complete, unmapped);
    if (st.kind == Step::Incomplete) break;
    if (st.kind == Step::Found) out.keys.push_back(st.key);
    if (unmapped) ++out.unmapped;
    i += st.len;
  }
  out.used = i;
  return out;
}

}  // namespace vx
