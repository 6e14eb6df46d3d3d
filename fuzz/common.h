// Shared by the fuzz targets: a private working directory for the run,
// errors recorded instead of ending the program, and the input split
// into the files a target needs.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/error.h"

namespace vxfuzz {

// What the fatal handler throws: with display off the reporter never
// ends the program, so reaching it at all is caught and ends the input.
struct Fatal {};

inline void ThrowFatal(int, const std::string&) { throw Fatal{}; }

// A private temporary directory, made once per process and removed at
// exit, is the working directory while an input runs; the fuzzer's own
// relative paths (corpus, artifacts) work again once it returns.
class PrivateDirectory {
 public:
  PrivateDirectory() : home_(std::filesystem::current_path()) { std::filesystem::current_path(Path()); }
  ~PrivateDirectory() { std::filesystem::current_path(home_); }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

 private:
  // Never destroyed, so that the exit handler that removes it can still
  // read it.
  static const std::filesystem::path& Path() {
    static const std::filesystem::path* dir = [] {
      std::string tmpl = (std::filesystem::temp_directory_path() / "vxfuzz-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) std::abort();
      auto* path = new std::filesystem::path(tmpl);
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(Path(), ec);
      });
      vx::SetFatalHandler(ThrowFatal);
      return path;
    }();
    return *dir;
  }
  std::filesystem::path home_;
};

inline void WriteFile(const std::string& name, std::string_view bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// Two files in one input: a 2-byte little-endian length of the first,
// the first file, then the second. A length past the end takes the rest.
struct TwoFiles {
  std::string_view first, second;
};
inline TwoFiles SplitInput(const uint8_t* data, size_t size) {
  if (size < 2) return {};
  size_t n = size_t(data[0]) | size_t(data[1]) << 8;
  const char* p = reinterpret_cast<const char*>(data + 2);
  size_t rest = size - 2;
  if (n > rest) n = rest;
  return {{p, n}, {p + n, rest - n}};
}
inline std::string JoinFiles(std::string_view first, std::string_view second) {
  std::string out;
  size_t n = first.size() > 0xFFFF ? 0xFFFF : first.size();
  out += char(n & 0xFF);
  out += char(n >> 8);
  out.append(first.substr(0, n));
  out.append(second);
  return out;
}

}  // namespace vxfuzz

namespace vxfuzz {

// With VX_FUZZ_MAKE_SEEDS=dir in the environment a target writes its seed
// inputs into dir (made with the program's own writers) and ends; run.sh
// does this before fuzzing.
inline const char* SeedDirectory() { return std::getenv("VX_FUZZ_MAKE_SEEDS"); }

inline std::string ReadFile(const std::string& name) {
  std::string out;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

inline void WriteSeed(const char* dir, const std::string& name, std::string_view bytes) {
  WriteFile(std::string(dir) + "/" + name, bytes);
}

}  // namespace vxfuzz
