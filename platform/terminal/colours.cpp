#include "platform/terminal/colours.h"

namespace vx {

namespace {

// Curses's number for each dark PC colour.
constexpr int AnsiOfPc[8] = {0 /*black*/, 4 /*blue*/,    2 /*green*/, 6 /*cyan*/,
                             1 /*red*/,   5 /*magenta*/, 3 /*brown*/, 7 /*light grey*/};

// Eight-colour terminals offer pairs 1-63 (pair 0 is the terminal's own
// default, which may not be light grey on black), so black on black has no
// pair of its own: it is drawn as blanks, or dim, with light grey on black.
constexpr int EightLightGreyOnBlack = 7;

CellLook monoLook(int fg, int bg, bool blink) {
  CellLook l;
  l.blink = blink;
  l.bold = fg >= 8;
  if ((bg & 7) != 0) {
    l.reverse = true;
  } else if (fg == 0) {
    l.invisible = true;
  } else if ((fg & 7) == 1) {
    l.underline = true;
  }
  return l;
}

}  // namespace

PairScheme PairSchemeFor(const TermCaps& caps) {
  if (caps.mono || caps.colours < 8) return PairScheme::None;
  if (caps.colours >= 16 && caps.pairs > 256) return PairScheme::Sixteen;
  if (caps.pairs >= 64) return PairScheme::Eight;
  return PairScheme::None;
}

int TermColourOf(int pc, int colours) {
  int base = AnsiOfPc[pc & 7];
  return (pc & 8) && colours >= 16 ? base + 8 : base;
}

CellLook LookOf(int fg, int bg, bool blink, const TermCaps& caps) {
  fg &= 15;
  bg &= 15;
  switch (PairSchemeFor(caps)) {
    case PairScheme::None:
      return monoLook(fg, bg, blink);
    case PairScheme::Sixteen: {
      CellLook l;
      l.pair = 1 + fg + 16 * bg;
      l.fg = TermColourOf(fg, 16);
      l.bg = TermColourOf(bg, 16);
      l.blink = blink;
      return l;
    }
    case PairScheme::Eight:
      break;
  }
  CellLook l;
  int f = fg & 7, b = bg & 7;
  l.blink = blink;
  l.bold = fg >= 8;
  if (f == 0 && b == 0) {
    l.pair = EightLightGreyOnBlack;
    l.fg = TermColourOf(7, 8);
    l.bg = TermColourOf(0, 8);
    if (l.bold) {
      l.bold = false;
      l.dim = true;  // dark grey on black
    } else {
      l.invisible = true;
    }
    return l;
  }
  l.pair = f + 8 * b;
  l.fg = TermColourOf(f, 8);
  l.bg = TermColourOf(b, 8);
  return l;
}

CellLook LookOfAttr(uint8_t attr, const TermCaps& caps) {
  return LookOf(attr & 15, (attr >> 4) & 7, (attr & 0x80) != 0, caps);
}

}  // namespace vx
