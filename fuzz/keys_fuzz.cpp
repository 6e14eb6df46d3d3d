// Fuzzes the terminal's key decoder over raw bytes: the first byte picks
// the terminal family, the rest is what the terminal sent. The input is
// decoded whole, then fed in pieces as a slow line delivers it (each
// piece decoded with what was left of the one before); the decoder must
// never read past its bytes, never claim more bytes than it had, and end
// with nothing left once told the input is complete.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "platform/terminal/keys.h"

namespace {

constexpr vx::TermFamily Families[] = {vx::TermFamily::Xterm, vx::TermFamily::Rxvt, vx::TermFamily::Linux,
                                       vx::TermFamily::Screen, vx::TermFamily::Putty};

void check(bool ok) {
  if (!ok) std::abort();
}

void makeSeeds(const char* dir) {
  vxfuzz::WriteSeed(dir, "arrows", std::string("\0\x1b[A\x1b[1;5B\x1bOC\x1b[D", 17));
  vxfuzz::WriteSeed(dir, "function", "\x01\x1b[11~\x1b[24;2~\x1b[25~\x1bOP\x1b[[A");
  vxfuzz::WriteSeed(dir, "alt", "\x02\x1bx\x1b\x1b[A\x1b");
  vxfuzz::WriteSeed(dir, "utf8", "\x03h\xc3\xa9llo \xe2\x94\x80\xf0\x9f\x98\x80\x7f\x08\r\t");
  vxfuzz::WriteSeed(dir, "rxvt", "\x01\x1b[2$\x1b[3^\x1b[5@\x1b[a\x1bOb");
}

void runBytes(const uint8_t* data, size_t size) {
  const vx::TermFamily family = Families[data[0] % 5];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  vx::DecodedKeys whole = vx::DecodeKeys(bytes, family, true);
  check(whole.used == bytes.size());
  check(whole.keys.size() <= bytes.size());

  // The same bytes in pieces of 1 to 7 (by the family byte), as reads of a
  // slow line: what a piece left undecoded goes in front of the next.
  const size_t piece = 1 + data[0] / 5 % 7;
  std::string pending;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    pending.append(bytes.substr(at, piece));
    // Each piece in its own buffer, so a read past it is seen.
    std::string copy = pending;
    vx::DecodedKeys part = vx::DecodeKeys(copy, family, false);
    check(part.used <= copy.size());
    pending.erase(0, part.used);
  }
  std::string rest = pending;
  check(vx::DecodeKeys(rest, family, true).used == rest.size());
}

const vxfuzz::Target KeysTarget{nullptr, makeSeeds};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(KeysTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The decoder takes whatever the terminal sends with error display on,
  // as the program runs it: an error raised there would halt the
  // program, so it aborts rather than being recorded quietly.
  vxfuzz::RunInput(KeysTarget, [&] { vxfuzz::NeverHalts([&] { runBytes(data, size); }); });
  return 0;
}
