// Fuzzes the reading of the dialer settings files (BAUD.PAR, COMNUM.PAR,
// TONE.PAR, EXTEN.PAR) and the number dialed from them. The input holds
// the four files and a customer number, each after a 2-byte length
// (fuzz/common.h). The settings are then written back as the set-up
// screen writes them and read again: an offered value comes back the
// same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "phone/phone.h"
#include "platform/toolkit/toolkit.h"

namespace {

constexpr const char* Files[] = {"BAUD.PAR", "COMNUM.PAR", "TONE.PAR", "EXTEN.PAR"};

bool offered(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

void makeSeeds(const char* dir) {
  std::string exten = "303\r\n555\r\n444\r\n";
  for (int i = 0; i < 47; ++i) exten += "   \r\n";
  vxfuzz::WriteSeed(dir, "set",
                    vxfuzz::JoinFiles("2400\r\n", vxfuzz::JoinFiles("2\r\n", vxfuzz::JoinFiles(
                                                                          "1\r\n", vxfuzz::JoinFiles(exten, "3035550123")))));
  vxfuzz::WriteSeed(dir, "odd",
                    vxfuzz::JoinFiles("  +9600x", vxfuzz::JoinFiles("", vxfuzz::JoinFiles(
                                                                      "-2\n", vxfuzz::JoinFiles("30\n5", "(212) 555-0100")))));
}

void runSettings(const uint8_t* data, size_t size) {
  vxfuzz::TwoFiles split = vxfuzz::SplitInput(data, size);
  std::string rest(split.second);
  for (int i = 0; i < 4; ++i) {
    vxfuzz::TwoFiles next = vxfuzz::SplitInput(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    vxfuzz::WriteFile(Files[i], i == 0 ? split.first : next.first);
    if (i > 0) rest = std::string(next.second);
  }
  const std::string customerNumber = rest;

  vx::phone::DialerSettings s = vx::phone::ReadDialerSettings();
  std::string dialed = vx::phone::ComposeDialedNumber(customerNumber, s);
  (void)vx::phone::DialCommand(dialed, s.dialMode);

  if (!vx::phone::WriteBaudRate(s.baudRate) || !vx::phone::WriteComPort(s.comPort) ||
      !vx::phone::WriteDialMode(s.dialMode) || !vx::phone::WriteLocalExtensions(s))
    std::abort();
  vx::phone::DialerSettings again = vx::phone::ReadDialerSettings();
  if (offered(s.baudRate, {300, 1200, 2400}) && again.baudRate != s.baudRate) std::abort();
  if (offered(s.comPort, {1, 2}) && again.comPort != s.comPort) std::abort();
  if (offered(s.dialMode, {1, 2}) && again.dialMode != s.dialMode) std::abort();
}

const vxfuzz::Target DialerTarget{[] { vx::InitToolkit(); }, makeSeeds};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(DialerTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The settings are read and written with error display on, as the
  // program does: whatever the files hold, no error may halt it, so a
  // raised one aborts rather than being recorded quietly.
  vxfuzz::RunInput(DialerTarget, [&] { vxfuzz::NeverHalts([&] { runSettings(data, size); }); });
  return 0;
}
