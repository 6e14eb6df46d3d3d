// Shared by the fuzz regression tests: a fresh working directory per
// test with errors recorded instead of ending the program, and files
// written byte for byte.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/table/table.h"
#include "tests/support/scratch_dir.h"

namespace vxtest {

inline void WriteBytes(const std::string& name, std::string_view bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr) << name;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// An input file stored beside the tests (tests/fuzz_regress/inputs/).
inline std::string ReadInput(const std::string& name) {
  std::string path = std::string(VX_SOURCE_DIR) + "/tests/fuzz_regress/inputs/" + name;
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Little-endian integers put into a byte image.
inline void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i) & 0xFF);
}

class RegressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = &vx::UseScriptedConsole();
    vx::SetErrorDisplay(false);
    vx::ClearError();
    vx::SetMemoryBudget(size_t(16) << 20);
  }
  void TearDown() override {
    vx::CloseDatabases();
    vx::ClearError();
    vx::SetErrorDisplay(true);
    vx::ResetMemoryBudget();
  }

  vx::ScriptedBackend* keys_ = nullptr;
  ScratchDir scratch_{"vxregress"};
};

}  // namespace vxtest
