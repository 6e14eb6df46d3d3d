// The scripted main screen for the customer tests: the program runs on
// the scripted console in a scratch directory, keys are typed step by
// step, each step when the program waits for a key, as a user types
// after looking at the screen (the loop discards type-ahead).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "customer/app.h"
#include "customer/app_state.h"
#include "customer/customer_table.h"
#include "index/index.h"
#include "platform/core/activity.h"
#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/table/table.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/fatal.h"
#include "tests/support/files.h"
#include "tests/support/progress_boxes.h"
#include "tests/support/scratch_dir.h"

namespace vx::customer {

// The records of a DBF file as bytes, read without the table layer.
struct DbfFile {
  uint32_t count = 0;
  uint16_t recordLength = 0;
  std::vector<std::string> records;
};

inline DbfFile readDbf(const std::string& path) {
  std::string bytes = vxtest::ReadFile(path);
  DbfFile f;
  if (bytes.size() < 32) return f;
  auto u8 = [&](size_t i) { return uint32_t(uint8_t(bytes[i])); };
  f.count = u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24;
  const size_t header = u8(8) | u8(9) << 8;
  f.recordLength = uint16_t(u8(10) | u8(11) << 8);
  for (uint32_t i = 0; i < f.count; ++i) {
    size_t at = header + size_t(i) * f.recordLength;
    if (at + f.recordLength > bytes.size()) break;
    f.records.push_back(bytes.substr(at, f.recordLength));
  }
  return f;
}

// A record as the file holds it, from field values by stored name; the
// rest blank.
inline std::string recordBytes(const std::map<std::string, std::string>& values) {
  std::string rec = " ";
  for (const FieldSpec& f : CustomerFieldSpecs()) {
    std::string v = values.count(f.name) ? values.at(f.name) : "";
    v.resize(size_t(f.length), ' ');
    rec += v;
  }
  return rec;
}

using vxtest::ProgressBoxes;

class MainScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    con_ = &UseScriptedConsole();
    con_->onIdle = [this] { nextStep(); };
    SetFatalHandler(vxtest::ThrowFatal);
    Main() = MainState{};
  }
  void TearDown() override {
    InitIndexEngine();  // the engine's own hooks again
    CloseDatabases();
  }

  // Keys typed when the program next waits for a key.
  void keys(std::string script) {
    steps_.push_back([this, script] { con_->type(script); });
  }
  // A look at the screen at that point (no key is typed for it).
  void check(std::function<void()> look) { steps_.push_back(std::move(look)); }

  void nextStep() {
    while (!steps_.empty() && con_->keysLeft() == 0) {
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
    }
  }

  int run() {
    int rc = RunVendalux();
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps were not reached";
    return rc;
  }

  // Customers written straight into a new table, before the program runs.
  void makeTable(const std::vector<std::map<std::string, std::string>>& customers) {
    CreateDbf("VENDALUX.DBF", CustomerFieldSpecs());
    Record rec;
    Select(1);
    USE("VENDALUX", rec);
    for (const auto& c : customers) {
      ClearRecord();
      for (const auto& [name, value] : c) {
        if (name == "MEMO")
          rec.setMemo(name, WriteMemoText(value));
        else if (rec.layout()->field(rec.fieldNo(name)).type == 'D')
          rec.setDate(name, value);
        else
          rec.setText(name, value);
      }
      Append();
    }
    CloseDatabases();
  }

  std::string row(int r) const { return TheConsole().rowText(r); }
  bool screenHas(std::string_view text) const {
    for (int r = 1; r <= ScreenRows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  std::string at(int col, int r, int len) const { return TheConsole().text(col, r, len); }
  uint8_t attrAt(int col, int r) const { return TheConsole().cell(col, r).attr; }
  std::string statusLine() const { return at(2, 24, 30); }
  // The field being edited shows in the edit colour (red on light grey).
  bool editingCustomerField() const { return attrAt(7 + 11, 5) == Attr(4, 7); }
  size_t bells() const {
    size_t n = 0;
    for (const Beep& b : con_->beeps()) n += b.freq == 0;
    return n;
  }

  ScriptedBackend* con_ = nullptr;
  std::deque<std::function<void()>> steps_;
  vxtest::ScratchDir scratch_{"vx_main_screen"};
};

}  // namespace vx::customer
