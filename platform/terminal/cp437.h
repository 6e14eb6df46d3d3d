// The PC character set (code page 437) and Unicode. The video buffer holds
// CP437 bytes; the terminal shows their Unicode glyphs and typed UTF-8
// characters come back as CP437 codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// The glyph the PC shows for each byte, including the graphic glyphs of
// the control codes 1-31 and 127 (0 shows as a blank).
const std::array<char32_t, 256>& Cp437Glyphs();
inline char32_t Cp437ToUnicode(uint8_t c) { return Cp437Glyphs()[c]; }

// The CP437 code of a typed character: the printable codes only (32-126,
// 128-255), since codes below 32 and 127 are control keys when typed.
// A few look-alike characters (Greek beta for 225, micro sign and mu for
// 230, ...) map to the same code. nullopt when the PC has no such glyph.
std::optional<uint8_t> UnicodeToCp437(char32_t u);
// Like UnicodeToCp437, but every glyph of the table, control glyphs too:
// for reading a captured screen back as the bytes that drew it.
std::optional<uint8_t> GlyphToCp437(char32_t u);

// Conversions of whole texts (for test harnesses and tools). Invalid
// UTF-8 and glyphs with no code become `unknown`. The bytes in `keep`
// (ASCII: line ends, tabs) stay as they are instead of becoming glyphs.
std::string Cp437ToUtf8(std::string_view cp437, std::string_view keep = {});
std::string Utf8ToCp437(std::string_view utf8, char unknown = '?');

// Text from another program (an import) to CP437, as if typed: each
// character with a typed code (UnicodeToCp437) becomes that code and the
// ASCII bytes in `keep` stay as they are; every other character (a control
// character, one the PC set lacks, each byte that is not UTF-8) becomes
// `unknown` and is counted in `replaced`.
std::string ImportedUtf8ToCp437(std::string_view utf8, std::string_view keep, char unknown, int& replaced);

// Report text for a UTF-8 terminal or stream: every byte but the line
// ends (CR, LF) and form feeds becomes its PC glyph in UTF-8, so that a
// control byte in the text (ESC as ←, BEL as •) is shown as the PC's
// screen shows it and never acts on the terminal.
std::string Cp437TextToUtf8(std::string_view cp437);
// The same for a terminal of another character set, which gets the PC's
// bytes: the control bytes but line ends and form feeds become '?'.
std::string Cp437TextWithoutControls(std::string_view cp437);

// The character set of the locale the environment chooses (LC_ALL,
// LC_CTYPE, LANG) is UTF-8. The program's own locale is left as it was.
bool LocaleIsUtf8();

// Appends the UTF-8 encoding of u.
void AppendUtf8(std::string& out, char32_t u);

// Decodes one UTF-8 character at the start of s. Returns the number of
// bytes it takes, 0 when s holds only the beginning of a valid character,
// or -1 (with one byte to skip) when the bytes are not UTF-8.
int DecodeUtf8(std::string_view s, char32_t& u);

}  // namespace vx
