// Fuzzes the report command parser and the printer-code notation: the
// input is a command as a program or a user writes it. A parse ends in
// options or in an error with its code; the options never exceed the
// lengths the engine relies on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "report/command.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool anyName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; }

void makeSeeds(const char* dir) {
  vxfuzz::WriteSeed(dir, "print", "REPORT1  TO PRINT  MESSAGE=\"ADDRESS REPORT NOW PRINTING\" BLINK");
  vxfuzz::WriteSeed(dir, "file", "sales to file sales.lst append page = 3 copies=2 printer=lpt2");
  vxfuzz::WriteSeed(dir, "codes", "F HEADING=\"A;B;\" PRECODE=\"<27>@<15>\" POSTCODE=\"<12><65535>\" TO SCREEN");
  vxfuzz::WriteSeed(dir, "broken", "X MESSAGE=\"never closed TO FILE");
}

void runCommand(const uint8_t* data, size_t size) {
  const std::string command(reinterpret_cast<const char*>(data), size);
  vx::ParsedCommand parsed = vx::ParseReportCommand(command, anyName);
  if (parsed.options) {
    const vx::ReportOptions& o = *parsed.options;
    // A file name without an extension gets ".TXT" after its 79 characters.
    check(o.FormName.size() <= 79 && o.OutputFile.size() <= 79 + 4 && o.Message.size() <= 80);
    check(o.PortIndex >= 0 && o.PortIndex <= 3);
    check(o.ToPrint || o.ToScreen || o.ToFile);
    (void)vx::ConvertCodes(o.PreCode);
    (void)vx::ConvertCodes(o.PostCode);
  } else {
    check(parsed.error.code != 0);
  }
  (void)vx::ConvertCodes(command);
  (void)vx::ReadNumber(command, -32768, 32767);
}

const vxfuzz::Target CommandTarget{nullptr, makeSeeds};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(CommandTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A bad command is answered with its error code, never by the
  // reporter: the parse runs with error display on, as the program runs
  // it, and an error raised there aborts rather than being recorded
  // quietly.
  vxfuzz::RunInput(CommandTarget, [&] { vxfuzz::NeverHalts([&] { runCommand(data, size); }); });
  return 0;
}
