// A scenario on the scripted console as a list of steps, each run when
// the program waits for a key and the keys typed so far are used up:
// keys typed as a user types them after looking at the screen, and looks
// at the screen at that point.
//
//   vxtest::KeySteps steps(backend);
//   steps.keys("SMITH<Enter>");
//   steps.check([] { EXPECT_TRUE(...); });
//   RunTheScreen();
//   EXPECT_TRUE(steps.done());
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/core/scripted.h"

namespace vxtest {

class KeySteps {
 public:
  explicit KeySteps(vx::ScriptedBackend& backend) : backend_(backend) {
    backend_.onIdle = [this] { next(); };
  }
  ~KeySteps() { backend_.onIdle = nullptr; }
  KeySteps(const KeySteps&) = delete;
  KeySteps& operator=(const KeySteps&) = delete;

  // Keys typed when the program next waits for a key.
  void keys(std::string script) {
    steps_.push_back([this, script] { backend_.type(script); });
  }
  // A look at the screen at that point (no key is typed for it).
  void check(std::function<void()> look) { steps_.push_back(std::move(look)); }
  bool done() const { return steps_.empty(); }
  size_t left() const { return steps_.size(); }

 private:
  void next() {
    while (!steps_.empty() && backend_.keysLeft() == 0) {
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
    }
  }

  vx::ScriptedBackend& backend_;
  std::deque<std::function<void()>> steps_;
};

}  // namespace vxtest
