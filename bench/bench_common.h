// What the bench programs share: the clock a step is timed by, how a
// failed step ends the program, and the made-up names and digits their
// tables are filled with. The generators draw from the caller's seeded
// engine in a fixed order, so a table made twice is the same table.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/core/error.h"
#include "platform/core/files.h"

namespace vx::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Ends the bench program with the error the engine reported for what.
[[noreturn]] inline void failStep(const char* program, const char* what) {
  std::fprintf(stderr, "%s: %s: error %d: %s\n", program, what, vx::ErrorCode(), vx::ErrorMessage().c_str());
  std::exit(1);
}

// Every bench program runs as "program STEP DIR [...]", one measured step
// in DIR: makes DIR the working directory; false, after saying why (the
// usage or the directory's error), when the program cannot go on.
inline bool enterStepDirectory(int argc, char** argv, const char* usage) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
  }
  if (!vx::ChangeDirectory(argv[2])) {
    std::perror(argv[2]);
    return false;
  }
  return true;
}

constexpr int SyllableCount = 24;

// parts syllables run together: many distinct names, some shared.
inline std::string syllables(std::mt19937& rng, int parts) {
  static const char* syl[SyllableCount] = {"an",  "ber", "cal", "dor",  "el",  "fin", "gar", "hol",
                                           "is",  "jen", "kar", "lin",  "mor", "nel", "ost", "per",
                                           "quin", "ros", "sten", "tor", "ul",  "van", "wes", "yor"};
  std::string s;
  for (int i = 0; i < parts; ++i) s += syl[rng() % SyllableCount];
  return s;
}

// A name of 2 to 6 syllables (4 to 18 letters).
inline std::string makeName(std::mt19937& rng) {
  const int parts = 2 + int(rng() % 5);
  return syllables(rng, parts);
}

inline std::string digits(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char('0' + rng() % 10);
  return s;
}

}  // namespace vx::bench
