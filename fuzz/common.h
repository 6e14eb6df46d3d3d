// Shared by the fuzz targets: the one set-up of a process and of each
// input (a private working directory, the scripted console, errors
// recorded instead of ending the program, a memory budget), and the input
// split into the files a target needs.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/table/table.h"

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

// What a target sets up once per process beyond the shared set-up (the
// engines, the settings its inputs assume), and how it writes its seed
// inputs.
struct Target {
  void (*prepare)() = nullptr;
  void (*makeSeeds)(const char* dir) = nullptr;
};

constexpr size_t MemoryBudget = size_t(16) << 20;

// The console every target reads keys from.
inline vx::ScriptedBackend& Keys() {
  static vx::ScriptedBackend* keys = &vx::UseScriptedConsole();
  return *keys;
}

inline void PrepareOnce(const Target& t) {
  static bool done = false;
  if (done) return;
  done = true;
  Keys();
  vx::SetMemoryBudget(MemoryBudget);
  if (t.prepare) t.prepare();
}

inline const char* SeedDirectory();

// The body of LLVMFuzzerInitialize: with VX_FUZZ_MAKE_SEEDS=dir in the
// environment the target writes its seeds into dir and the process ends.
inline int Initialize(const Target& t) {
  if (const char* dir = SeedDirectory()) {
    PrivateDirectory here;
    PrepareOnce(t);
    if (t.makeSeeds) t.makeSeeds(dir);
    std::exit(0);
  }
  return 0;
}

// Runs one input in the private directory with errors recorded and shown
// nowhere and the memory budget as it was at the start; a fatal error
// ends the input. Every table is closed and the error cleared after it,
// so that nothing reaches the next input.
template <class Body>
void RunInput(const Target& t, Body&& body) {
  PrivateDirectory here;
  PrepareOnce(t);
  vx::QuietErrors quiet;
  vx::ClearError();
  vx::SetMemoryBudget(MemoryBudget);
  try {
    body();
  } catch (const Fatal&) {
  }
  vx::CloseDatabases();
  vx::ClearError();
}

// For code the program runs with error display on and that must never
// raise an error whatever its input (a decoder that survives any file):
// runs body with display on, as the program would, and the Fatal of a
// raised error, which would halt the program, aborts (a finding) instead
// of ending the input quietly as RunInput lets it. Display is as before
// afterwards.
template <class Body>
void NeverHalts(Body&& body) {
  struct Shown {
    bool was = vx::ErrorDisplay();
    Shown() { vx::SetErrorDisplay(true); }
    ~Shown() { vx::SetErrorDisplay(was); }
  } shown;
  try {
    body();
  } catch (const Fatal&) {
    std::abort();
  }
}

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
