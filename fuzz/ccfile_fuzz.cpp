// Fuzzes the distribution list CCFILE.CCF: the input is the file. Its
// names are read, laid out as the block a memorandum gets, written back
// and read again: the names must come back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/common.h"
#include "letters/letter_files.h"
#include "platform/toolkit/toolkit.h"

namespace {

void makeSeeds(const char* dir) {
  vxfuzz::WriteSeed(dir, "names", "SMITH                         \r\nANN LEE                       \r\n");
  vxfuzz::WriteSeed(dir, "odd", "one\nlong name that goes on well past thirty characters\r\r\n\x1a" "after");
}

void runList(const uint8_t* data, size_t size) {
  vxfuzz::WriteFile(vx::letters::DistributionFileName, std::string_view(reinterpret_cast<const char*>(data), size));
  vx::letters::DistributionList list = vx::letters::ReadDistributionList();
  if (list.failed || !list.exists) std::abort();
  (void)vx::letters::DistributionBlock(list.names);
  if (!vx::letters::WriteDistributionList(list.names)) std::abort();
  if (vx::letters::ReadDistributionList().names != list.names) std::abort();
}

const vxfuzz::Target CcfileTarget{[] { vx::InitToolkit(); }, makeSeeds};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(CcfileTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxfuzz::RunInput(CcfileTarget, [&] { runList(data, size); });
  return 0;
}
