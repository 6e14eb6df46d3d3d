// The progress boxes shown while the table layer reads records, by their
// messages in the order shown. A box is told from the one before by its
// message or by its scale starting again.
#pragma once

#include <string>
#include <vector>

#include "platform/core/activity.h"
#include "platform/core/console.h"
#include "platform/toolkit/message.h"

namespace vxtest {

class ProgressBoxes : public vx::ActivityListener {
 public:
  ProgressBoxes() : inner_(vx::GetActivityListener()) { vx::SetActivityListener(this); }
  ~ProgressBoxes() override { vx::SetActivityListener(inner_); }
  ProgressBoxes(const ProgressBoxes&) = delete;
  ProgressBoxes& operator=(const ProgressBoxes&) = delete;

  std::vector<std::string> boxes;

  // The messages, each once for a run of boxes that show it one after
  // the other.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const std::string& b : boxes)
      if (out.empty() || out.back() != b) out.push_back(b);
    return out;
  }

  void tick() override {
    if (inner_) inner_->tick();
  }
  void recordRead(uint32_t recNo, uint32_t recCount) override {
    if (inner_) inner_->recordRead(recNo, recCount);
    if (!vx::ScaleShown()) {
      last_.clear();
      return;
    }
    using vx::ScaleBottom, vx::ScaleLeft, vx::ScaleRight, vx::ScaleTop, vx::TheConsole;
    std::string text = TheConsole().text(ScaleLeft + 1, ScaleTop + 1, ScaleRight - ScaleLeft - 1);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    int fill = 0;
    for (int c = ScaleLeft; c <= ScaleRight; ++c) fill += TheConsole().cell(c, ScaleBottom - 1).ch == FullBlock;
    if (text != last_ || fill < fill_) boxes.push_back(text);
    last_ = text;
    fill_ = fill;
  }

 private:
  static constexpr uint8_t FullBlock = 219;  // a filled cell of the scale

  vx::ActivityListener* inner_;
  std::string last_;
  int fill_ = 0;
};

}  // namespace vxtest
