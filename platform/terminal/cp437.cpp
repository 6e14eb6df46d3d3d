/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. One 256-entry table gives
 * the glyph of a byte; the opposite direction is a binary search in a copy of it sorted by code
 * point. AppendUtf8 and DecodeUtf8 handle one character, and the whole-text functions loop over
 * them, differing in which bytes they pass through and in how they treat input without a code.
 * LocaleIsUtf8 stands apart: it switches the process's LC_CTYPE for its query and then sets it
 * back.
 */
#include "platform/terminal/cp437.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vx {

namespace {

// IBM's glyphs for every byte of code page 437.
constexpr std::array<char32_t, 256> Glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32-39
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 40-47
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48-55
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 56-63
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64-71
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 72-79
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 80-87
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 88-95
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96-103
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 104-111
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 112-119
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 120-127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128-135
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136-143
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144-151
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152-159
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160-167
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168-175
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176-183
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184-191
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192-199
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200-207
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208-215
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216-223
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224-231
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232-239
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240-247
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248-255
};

// Characters users type that look like a PC glyph with another code point.
constexpr std::pair<char32_t, uint8_t> LookAlikes[] = {
    {0x03B2, 225},  // Greek beta: the PC's 225 is both sharp s and beta
    {0x03BC, 230},  // Greek mu for the micro sign
    {0x2126, 234},  // ohm sign for Omega
};

struct ReverseTable {
  std::array<std::pair<char32_t, uint8_t>, 256> entries;
  ReverseTable() {
    for (int i = 0; i < 256; ++i) entries[size_t(i)] = {Glyphs[size_t(i)], uint8_t(i)};
    // 0 and 32 both show a blank; a blank must read back as 32, so 32
    // takes the first slot and the stable sort keeps it ahead of 0.
    entries[0] = {0x0020, 32};
    entries[32] = {0x0020, 0};
    // The comparison looks at the code point only. Comparing whole pairs would order the two
    // blanks by code and put 0 ahead of 32.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  std::optional<uint8_t> find(char32_t u) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), u,
                               [](const auto& e, char32_t v) { return e.first < v; });
    // A miss lands on the next larger glyph, not only at the end: 0x0100 stops at 0x0192, so the
    // code point must be compared again.
    if (it == entries.end() || it->first != u) return std::nullopt;
    return it->second;
  }
};

// Built on the first call and then shared; C++ runs this initialisation once even if threads race
// to it.
const ReverseTable& reverse() {
  static const ReverseTable t;
  return t;
}

}  // namespace

const std::array<char32_t, 256>& Cp437Glyphs() { return Glyphs; }

std::optional<uint8_t> GlyphToCp437(char32_t u) { return reverse().find(u); }

std::optional<uint8_t> UnicodeToCp437(char32_t u) {
  // These code points are not in the glyph table, so GlyphToCp437 finds nothing for them; only
  // typed or imported text gets this leniency.
  for (const auto& [from, code] : LookAlikes)
    if (u == from) return code;
  auto c = GlyphToCp437(u);
  // Drops glyphs whose code would act as a control key: 0x263A is found as 1 and 0x2302 as 127,
  // and both give nullopt.
  if (!c || *c < 32 || *c == 127) return std::nullopt;
  return c;
}

// The caller must pass a valid code point, since no range or surrogate check is made here.
// Example: 0x2591 takes the three-byte branch and gives E2 96 91.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

// The value in u is meaningful only when the result is positive; a failed or cut-off sequence can
// leave partial bits in it.
int DecodeUtf8(std::string_view s, char32_t& u) {
  if (s.empty()) return 0;
  uint8_t b0 = uint8_t(s[0]);
  if (b0 < 0x80) {
    u = b0;
    return 1;
  }
  int len;
  char32_t min;
  // C0 and C1 are left out because they could only start overlong forms of ASCII, and F5 upwards
  // would exceed 0x10FFFF. A stray continuation byte (80 to BF) also ends in -1.
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, min = 0x80, u = b0 & 0x1F;
  else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, min = 0x800, u = b0 & 0x0F;
  else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, min = 0x10000, u = b0 & 0x07;
  else return -1;
  for (int i = 1; i < len; ++i) {
    if (size_t(i) >= s.size()) return 0;
    uint8_t b = uint8_t(s[size_t(i)]);
    if ((b & 0xC0) != 0x80) return -1;
    u = (u << 6) | (b & 0x3F);
  }
  // The lead byte alone cannot rule these out: E0 80 80 decodes to 0 (overlong), ED A0 80 to the
  // surrogate 0xD800 and F4 90 80 80 to 0x110000.
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return -1;
  return len;
}

std::string Cp437ToUtf8(std::string_view cp437, std::string_view keep) {
  std::string out;
  for (char c : cp437) {
    // Bytes from 0x80 up are converted even if listed in keep, because copied raw they would break
    // the UTF-8. With an empty keep, a line feed becomes the glyph 0x25D9.
    if (uint8_t(c) < 0x80 && keep.find(c) != std::string_view::npos)
      out += c;
    else
      AppendUtf8(out, Glyphs[uint8_t(c)]);
  }
  return out;
}

namespace {

// The bytes a text stream keeps as they are: they lay the text out.
bool isLayoutControl(uint8_t c) { return c == '\r' || c == '\n' || c == '\f'; }
bool isControl(uint8_t c) { return c < 32 || c == 127; }

}  // namespace

// Tab is not a layout control here, so it comes out as the glyph 0x25CB. The reserved size is only
// a starting point, as glyphs outside ASCII take two or three bytes.
std::string Cp437TextToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    uint8_t b = uint8_t(c);
    if ((b >= 32 && b < 127) || isLayoutControl(b))
      out += c;
    else
      AppendUtf8(out, Glyphs[b]);
  }
  return out;
}

// Works byte for byte, so the length is unchanged and codes from 128 up pass through.
std::string Cp437TextWithoutControls(std::string_view cp437) {
  std::string out(cp437);
  for (char& c : out)
    if (isControl(uint8_t(c)) && !isLayoutControl(uint8_t(c))) c = '?';
  return out;
}

namespace {

// The locale name the environment gives for LC_CTYPE, as setlocale reads it.
std::string localeNameOfEnvironment() {
  // The first variable that is set and not empty wins; an empty one counts as unset.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "C";
}

}  // namespace

// setlocale acts on the whole process, so no other thread should be using the locale during this
// call.
bool LocaleIsUtf8() {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  // Copied into a string because later setlocale calls may overwrite the buffer it returned.
  std::string previous = now ? now : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  } else {
    // A locale that is not installed here still says what its user's
    // terminal shows: "de_DE.UTF-8".
    std::string name = localeNameOfEnvironment();
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    utf8 = name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

std::string Utf8ToCp437(std::string_view utf8, char unknown) {
  std::string out;
  while (!utf8.empty()) {
    char32_t u = 0;
    int n = DecodeUtf8(utf8, u);
    if (n <= 0) {
      out += unknown;
      // An invalid byte is skipped alone so that decoding can resume at the next one; a cut-off
      // character at the end is consumed whole, so E2 96 there gives a single unknown.
      utf8.remove_prefix(n < 0 ? 1 : utf8.size());
      continue;
    }
    // Control glyphs turn back into their bytes, but a raw line feed in the input has no table
    // entry and becomes unknown.
    auto c = GlyphToCp437(u);
    out += c ? char(*c) : unknown;
    utf8.remove_prefix(size_t(n));
  }
  return out;
}

// The count is added to replaced, never reset, so the caller must initialise it and may total
// several texts.
std::string ImportedUtf8ToCp437(std::string_view utf8, std::string_view keep, char unknown, int& replaced) {
  std::string out;
  while (!utf8.empty()) {
    char32_t u = 0;
    const int n = DecodeUtf8(utf8, u);
    if (n <= 0) {
      out += unknown;
      ++replaced;
      // Advances one byte even for a cut-off character, so a final E2 96 gives two unknowns and
      // counts two.
      utf8.remove_prefix(1);
      continue;
    }
    utf8.remove_prefix(size_t(n));
    // Tested before the table because UnicodeToCp437 refuses control characters. The range check
    // must precede the cast: 0x010A would otherwise shrink to 0x0A and pass as a line feed.
    if (u < 0x80 && keep.find(char(u)) != std::string_view::npos) {
      out += char(u);
    } else if (auto c = UnicodeToCp437(u)) {
      out += char(*c);
    } else {
      out += unknown;
      ++replaced;
    }
  }
  return out;
}

}  // namespace vx
