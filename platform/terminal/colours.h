// How a PC attribute looks on a terminal. Pure mapping, no curses: the
// terminal back end turns a CellLook into a colour pair and attributes.
//
// The PC numbers its colours blue-first (0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 the bright ones); curses
// numbers them in ANSI order (red 1, blue 4), so red and blue, cyan and
// brown swap places. A terminal with 16 colours or more shows the bright
// ones as colours 8-15; one with 8 shows a bright foreground as bold and
// a bright background as its dark colour.
#pragma once

#include <cstdint>

namespace vx {

struct TermCaps {
  int colours = 0;    // what the terminal offers (curses COLORS)
  int pairs = 0;      // curses COLOR_PAIRS
  bool mono = false;  // monochrome mode: no colour, or asked for
};

// How the colour pairs are laid out for the terminal.
enum class PairScheme {
  None,     // monochrome: attributes only
  Eight,    // 8 colours: pair = fg + 8 x bg (dark colours), bright as bold
  Sixteen,  // 16 colours and more than 256 pairs: pair = 1 + fg + 16 x bg
};
PairScheme PairSchemeFor(const TermCaps& caps);

struct CellLook {
  int pair = 0;  // colour pair number, 0 in monochrome
  int fg = 7;    // terminal colour numbers of the pair
  int bg = 0;
  bool bold = false;
  bool dim = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // draw blanks: the text cannot be seen
  bool operator==(const CellLook&) const = default;
};

// The terminal's number for PC colour pc (0-15) given how many colours
// it has: bright colours become 8-15 with 16 or more, their dark
// counterparts with fewer.
int TermColourOf(int pc, int colours);

// The look of PC foreground fg (0-15) on background bg (0-15) with or
// without blink. Monochrome follows the PC monochrome display: a
// background shows as reverse video, a bright foreground as bold,
// foreground 1 on black as underline, black on black as nothing.
CellLook LookOf(int fg, int bg, bool blink, const TermCaps& caps);
// The look of an attribute byte: foreground + 16 x background, bit 7 blink.
CellLook LookOfAttr(uint8_t attr, const TermCaps& caps);

// Each pair the back end must set up, with its colours: call f(pair, fg, bg).
template <class F>
void ForEachPair(const TermCaps& caps, F f) {
  switch (PairSchemeFor(caps)) {
    case PairScheme::None:
      break;
    case PairScheme::Eight:
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg)
          if (fg + 8 * bg > 0) f(fg + 8 * bg, TermColourOf(fg, 8), TermColourOf(bg, 8));
      break;
    case PairScheme::Sixteen:
      for (int bg = 0; bg < 16; ++bg)
        for (int fg = 0; fg < 16; ++fg) f(1 + fg + 16 * bg, TermColourOf(fg, 16), TermColourOf(bg, 16));
      break;
  }
}

}  // namespace vx
