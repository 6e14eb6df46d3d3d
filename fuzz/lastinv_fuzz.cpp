// Fuzzes LASTINV.DAT: the input is the file. The next automatic number is
// taken from it; it must be the file's number plus one, and the file must
// then hold exactly that number (or, past the highest number, none is
// handed out and the file is left as it was).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "platform/core/console.h"
#include "platform/core/scripted.h"
#include "platform/toolkit/toolkit.h"
#include "purchases/invoice.h"

namespace {

void makeSeeds(const char* dir) {
  vxfuzz::WriteSeed(dir, "first", "000001\r\n");
  vxfuzz::WriteSeed(dir, "later", "     7\r\n");
  vxfuzz::WriteSeed(dir, "odd", "  -12  \n99\r\n");
  vxfuzz::WriteSeed(dir, "wide", "4503599627370496\r\n");
}

void runLastInvoice(const uint8_t* data, size_t size) {
  vx::ScriptedBackend* keys = &vxfuzz::Keys();
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  vxfuzz::WriteFile(std::string(vx::purchases::LastInvoiceFile), content);
  const vx::purchases::LastInvoice last = vx::purchases::ParseLastInvoice(content);
  keys->type(" ");  // the message past the highest number
  const std::string next = vx::purchases::TakeInvoiceNumber();
  while (keys->keysLeft() > 0) vx::TheConsole().readKey();
  // No number handed out: the file keeps its bytes. A number: the next
  // after the one the file held, and the file holds it.
  if (next.empty()) {
    if (vxfuzz::ReadFile(std::string(vx::purchases::LastInvoiceFile)) != content) std::abort();
    return;
  }
  const vx::purchases::LastInvoice taken = vx::purchases::ParseLastInvoice(next);
  if (last.kind != vx::purchases::LastInvoice::Kind::Number ||
      taken.kind != vx::purchases::LastInvoice::Kind::Number || taken.number != last.number + 1)
    std::abort();
  if (vxfuzz::ReadFile(std::string(vx::purchases::LastInvoiceFile)) != next + "\r\n") std::abort();
  (void)vx::purchases::InvoiceText(next);
}

const vxfuzz::Target LastinvTarget{[] { vx::InitToolkit(); }, makeSeeds};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(LastinvTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The number is taken with error display on, as the program takes it:
  // whatever the file holds, no error may halt it, so a raised one aborts
  // rather than being recorded quietly.
  vxfuzz::RunInput(LastinvTarget, [&] { vxfuzz::NeverHalts([&] { runLastInvoice(data, size); }); });
  return 0;
}
