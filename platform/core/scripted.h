// The scripted back end: the console without a terminal. Keys come from a
// key script, delays advance a virtual clock at once, beeps are recorded,
// and the screen is read back through the Console. Every scenario test
// runs on it.
#pragma once

#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/core/console.h"
#include "platform/core/keyscript.h"

namespace vx {

// Thrown when the program waits for a key and the script has none left:
// a test that forgot a key fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script has no keys left") {}
};

struct Beep {
  int freq;  // 0 for the bell
  int ms;
  uint64_t atMs;
};

class ScriptedBackend : public ConsoleBackend {
 public:
  void present(const Cell*, int, int, CursorShape) override { ++presents_; }
  void pollKeys(std::deque<Key>& into, int timeoutMs) override;
  // The script holds keys still to come, not keys typed ahead: a flush
  // of the keyboard leaves them.
  void discardTypeAhead() override {}
  uint64_t nowMs() override { return now_; }
  void sleepMs(int ms) override {
    if (ms > 0) now_ += uint64_t(ms);
  }
  void tone(int freq, int ms) override { beeps_.push_back({freq, ms, now_}); }
  bool colour() const override { return colour_; }

  // Keys are handed out one per poll, so keyPressed() sees type-ahead
  // one key at a time as a typist's keys arrive.
  void type(std::string_view script);
  void typeKeys(const std::vector<Key>& keys);
  size_t keysLeft() const { return script_.size(); }
  void setColour(bool on) { colour_ = on; }
  const std::vector<Beep>& beeps() const { return beeps_; }
  void clearBeeps() { beeps_.clear(); }
  int presents() const { return presents_; }
  // Called when the program waits for a key and none is left, before
  // ScriptExhausted is thrown; it may type more keys (a test can look at
  // the screen there and answer).
  std::function<void()> onIdle;

 private:
  std::deque<Key> script_;
  std::vector<Beep> beeps_;
  uint64_t now_ = 0;
  bool colour_ = true;
  int presents_ = 0;
};

// Makes a scripted console the program's console and returns its back
// end, which the console owns.
ScriptedBackend& UseScriptedConsole();

}  // namespace vx
