// The key decoder: bytes a terminal sends, turned into PC keys as the BIOS
// gives them. It is a pure function, so it is tested from byte strings.
//
// What it understands, on every terminal:
//   printable ASCII and UTF-8        the CP437 code (none: counted as unmapped)
//   CR, Tab, DEL or ^H, ^A..^Z       13, 9, 8, 1..26
//   ESC x                            Alt-x (the PC Alt scan code), or Esc then x
//   ESC alone                        Esc, once no byte follows within the Esc delay
//   CSI A-D H F P-S Z, "1;m" forms   arrows, Home, End, F1-F4, Shift-Tab; m-1 =
//                                    Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8 as Alt)
//   CSI n ~ and CSI n;m ~            Home Ins Del End PgUp PgDn (1-8), F1-F12
//   SS3 A-D H F P-S, SS3 m X         the same keys in application mode
//   rxvt: CSI n $ ^ @, CSI a-d, SS3 a-d   Shift, Ctrl, Ctrl+Shift forms
//   Linux console: CSI [ A-E         F1-F5
//   ESC before a sequence            the key with Alt
// Sequences it does not know are dropped whole, never typed as text.
//
// Where terminals disagree the family decides: CSI 25~ to 34~ are Shift-F3
// to Shift-F10 on rxvt and PuTTY but Shift-F1 to Shift-F8 elsewhere, and
// PuTTY sends SS3 A-D for Ctrl with the arrows.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/console.h"

namespace vx {

enum class TermFamily { Xterm, Rxvt, Linux, Screen, Putty };

// The family of a TERM value: rxvt*, linux*, screen* and tmux*, putty*;
// anything else is treated as xterm.
TermFamily TermFamilyOf(std::string_view term);

struct DecodedKeys {
  std::vector<Key> keys;
  size_t used = 0;   // bytes decoded; the rest starts a sequence not yet complete
  int unmapped = 0;  // typed characters with no CP437 code (the caller beeps)
};

// Decodes bytes into keys. With complete false an unfinished sequence at
// the end is left for more bytes (see used); with complete true no more
// bytes came within the Esc delay, so it is decided now: a lone ESC is
// Esc, "ESC O" is Alt-O, a cut-off sequence is dropped.
DecodedKeys DecodeKeys(std::string_view bytes, TermFamily family, bool complete);

}  // namespace vx
