// Fuzzes entry fields with their pictures, and the date texts. The input:
// a byte for the kind, one for the width, one for the national format,
// then the picture, the field's starting value and the keys typed (two
// bytes a key: character and scan code), the three parts split at the
// first two NUL bytes. The field is edited under the picture until the
// keys run out; the starting value and the edited one then go through
// every date conversion.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/common.h"
#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "platform/entry/entry.h"
#include "platform/toolkit/toolkit.h"

namespace {

constexpr vx::FieldKind Kinds[] = {vx::FieldKind::Text, vx::FieldKind::Date, vx::FieldKind::Float,
                                   vx::FieldKind::Integer, vx::FieldKind::Time};
constexpr int Countries[] = {1, 44, 49, 81};

std::string_view nextPart(std::string_view& rest) {
  size_t cut = rest.find('\0');
  std::string_view part = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return part;
}

void dates(std::string_view text, int days) {
  (void)vx::ParseDate(text);
  (void)vx::DateTextValid(text);
  (void)vx::IsBlankDate(text);
  std::string canonical = vx::CanonicalDate(text);
  std::string stored = vx::DateToDbf(canonical);
  if (vx::DbfToDate(stored) != canonical) std::abort();  // a date survives storage
  (void)vx::DatePlus(text, days);
  (void)vx::DbfToDate(text);
  (void)vx::ParseDbfDate(text);
  (void)vx::LongDate(text);
}

// Marks a date string seed: kind byte, width, country, picture, value, keys.
std::string seed(uint8_t kind, uint8_t width, uint8_t format, std::string_view picture, std::string_view value,
                 std::string_view keys) {
  std::string s;
  s += char(kind);
  s += char(width);
  s += char(format);
  s += picture;
  s += '\0';
  s += value;
  s += '\0';
  for (char c : keys) {
    s += c;
    s += '\0';
  }
  return s;
}

void makeSeeds(const char* dir) {
  vxfuzz::WriteSeed(dir, "phone", seed(0, 14, 0, "(999) 999-9999", "", "3035550123\r"));
  vxfuzz::WriteSeed(dir, "upper", seed(0, 20, 0, "@!", "acme corp", "\x19" "zulu\x17"));
  vxfuzz::WriteSeed(dir, "scroll", seed(0, 60, 0, "@S10", std::string(60, 'x'), "abc\x08\x08\r"));
  vxfuzz::WriteSeed(dir, "date", seed(1, 8, 0, "", "12/25/91", "0229\r"));
  vxfuzz::WriteSeed(dir, "german", seed(1, 10, 6, "", "25.12.1991", "3112\r"));
  vxfuzz::WriteSeed(dir, "float", seed(2, 9, 0, "@# 999999.99", "12.50", "-3.5\r"));
  vxfuzz::WriteSeed(dir, "integer", seed(3, 6, 0, "999999", "", "12x\r"));
  vxfuzz::WriteSeed(dir, "time", seed(4, 8, 0, "", "10:30:00", "2599\r"));
}

void runField(const uint8_t* data, size_t size) {
  vx::ScriptedBackend* keys = &vxfuzz::Keys();
  const vx::FieldKind kind = Kinds[data[0] % 5];
  const int width = 1 + data[1] % 254;
  vx::SetCountry(Countries[data[2] % 4]);
  vx::SetCentury(data[2] & 4);
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string picture(nextPart(rest));
  const std::string value(nextPart(rest));
  std::vector<vx::Key> typed;
  for (size_t i = 0; i + 1 < rest.size() && typed.size() < 200; i += 2)
    typed.push_back(vx::Key{uint8_t(rest[i]), uint8_t(rest[i + 1])});

  std::string text = value;
  double number = 0;
  int32_t whole = 0;
  if (kind == vx::FieldKind::Float)
    vx::SayGet(1, 1, "N: ", number, kind, std::min(width, 80), data[1] % 5);
  else if (kind == vx::FieldKind::Integer)
    vx::SayGet(1, 1, "I: ", whole, kind, std::min(width, 80));
  else
    vx::SayGet(1, 1, "T: ", text, kind, width);
  if (!picture.empty()) vx::PICTURE(picture);
  keys->typeKeys(typed);
  try {
    vx::ReadGets();
  } catch (const vx::ScriptExhausted&) {
  }
  vx::ClearGets();
  while (keys->keysLeft() > 0) vx::TheConsole().readKey();
  vx::ClearError();

  dates(value, int(int8_t(data[1])) * 97);
  dates(text, -int(data[1]));
}

const vxfuzz::Target EntryTarget{[] {
                                   vx::InitToolkit();
                                   vx::SetClockSource([] { return vx::ClockReading{{1991, 12, 25}, 10, 30, 0}; });
                                 },
                                 makeSeeds};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(EntryTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  vxfuzz::RunInput(EntryTarget, [&] { runField(data, size); });
  return 0;
}
