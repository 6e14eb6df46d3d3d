// A fresh scripted console, toolkit and settings for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/core/settings.h"
#include "platform/toolkit/toolkit.h"

namespace vx {

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &UseScriptedConsole();
    Settings() = ToolkitSettings{};
    InitToolkit();
    ClearError();
  }
  void TearDown() override {
    ResetMemoryBudget();
    InitToolkit();
  }

  Console& con() { return TheConsole(); }
  std::string row(int r) { return con().rowText(r); }
  std::string at(int col, int r, int len) { return con().text(col, r, len); }
  // Every cell of the screen, for comparing whole screens.
  std::vector<Cell> screen() { return {con().cells(), con().cells() + ScreenCols * ScreenRows}; }
  // Where two screens differ first ("" when they are equal).
  static std::string firstDifference(const std::vector<Cell>& a, const std::vector<Cell>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (!(a[i] == b[i]))
        return "(" + std::to_string(i % ScreenCols + 1) + "," + std::to_string(i / ScreenCols + 1) + "): '" +
               char(a[i].ch) + "'/" + std::to_string(a[i].attr) + " vs '" + char(b[i].ch) + "'/" +
               std::to_string(b[i].attr);
    return {};
  }
  // A screen full of distinct characters and colours, so that a restore
  // that puts back the wrong cell shows.
  void fillPattern() {
    for (int r = 1; r <= ScreenRows; ++r)
      for (int c = 1; c <= ScreenCols; ++c)
        con().putChar(c, r, uint8_t('A' + (c + r) % 26), uint8_t((c * 7 + r) % 128));
  }

  ScriptedBackend* backend = nullptr;
};

}  // namespace vx
