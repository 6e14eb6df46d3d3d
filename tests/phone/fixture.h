// The telephone on the scripted console, in a fresh directory, with a
// pseudo-terminal pair as the modem on COM1. Every byte that reaches the
// master side is kept with the virtual time at which it was written: the
// console's clock stands still between delays, so the bytes found when
// the next delay starts were written at the time it shows.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "phone/phone.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/core/settings.h"
#include "platform/entry/dates.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/scratch_dir.h"

namespace vx::phonetest {

struct SentByte {
  char byte;
  uint64_t atMs;
};

class LineWatch : public ScriptedBackend {
 public:
  explicit LineWatch(vxtest::PtyPair& pty) : pty_(pty) {}
  void sleepMs(int ms) override {
    collect();
    if (onDelay) onDelay(ms);
    ScriptedBackend::sleepMs(ms);
  }
  void collect() {
    for (char c : pty_.readAvailable()) sent.push_back({c, nowMs()});
  }
  std::string bytes() {
    collect();
    std::string s;
    for (const SentByte& b : sent) s += b.byte;
    return s;
  }

  std::vector<SentByte> sent;
  // Called at the start of every delay, before the clock moves (a test
  // looks at the screen there).
  std::function<void(int ms)> onDelay;

 private:
  vxtest::PtyPair& pty_;
};

// Monday, March 4th, 1991, 09:05:07.
inline ClockReading FixedClock() { return ClockReading{{1991, 3, 4}, 9, 5, 7}; }
inline constexpr std::string_view FixedStamp = "Monday, March 4th, 1991 09:05:07";

class PhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<LineWatch>(pty_);
    line_ = backend.get();
    SetConsole(std::make_unique<Console>(std::move(backend)));
    Settings() = ToolkitSettings{};
    Settings().escEndsEntry = true;
    InitToolkit();
    InitEditor();
    ClearError();
    SetClockSource(FixedClock);
    setenv("VENDALUX_COM1", pty_.slaveName().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VENDALUX_COM1");
    SetClockSource({});
    line_->onIdle = nullptr;
    line_->onDelay = nullptr;
    ResetMemoryBudget();
  }

  void type(const std::string& script) { line_->type(script); }
  std::string at(int col, int row, int len) { return TheConsole().text(col, row, len); }
  uint8_t attrAt(int col, int row) { return TheConsole().cell(col, row).attr; }
  bool screenShows(std::string_view text) {
    for (int r = 1; r <= ScreenRows; ++r)
      if (TheConsole().rowText(r).find(text) != std::string::npos) return true;
    return false;
  }
  static std::string read(const std::string& name) { return vxtest::ReadFile(name); }
  static void write(const std::string& name, const std::string& bytes) { vxtest::WriteFile(name, bytes); }

  vxtest::ScratchDir dir_;
  vxtest::PtyPair pty_;
  LineWatch* line_ = nullptr;
};

}  // namespace vx::phonetest
