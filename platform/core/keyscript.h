// Key scripts: a readable text of PC keys for tests and tools.
//
//   "SMITH<Enter><Down><F2><Ctrl-End><Alt-X><Ctrl-K>b<lt>"
//
// Plain bytes stand for themselves (CP437 codes); a name in angle
// brackets is one key. Names: Enter Esc Tab Backspace Space lt (the "<"
// character) Shift-Tab, F1..F12 with Shift-/Ctrl-/Alt- prefixes, Up Down
// Left Right Home End PgUp PgDn Ins Del (Shift- marks the Shift flag;
// Ctrl- gives the Ctrl scan codes where the PC has them), Ctrl-A..Ctrl-Z
// (codes 1..26), Alt-A..Alt-Z and Alt-0..Alt-9 (the Alt scan codes),
// and #n for character code n ("<#176>").
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/console.h"

namespace vx {

struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws KeyScriptError for an unknown name or an unclosed "<".
std::vector<Key> ParseKeyScript(std::string_view script);
// One key by name without brackets ("Ctrl-End"); nullopt when unknown.
std::optional<Key> KeyByName(std::string_view name);
// The PC Alt scan code of a letter or digit, 0 when it has none.
uint8_t AltScanOf(char c);
// The name a key script would use for the key (for messages in tests).
std::string KeyName(Key k);

}  // namespace vx
