// A scripted console, a fixed clock (Monday, 21 December 2026,
// 09:05:03), the default national format and Esc ending entry fields.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/scripted.h"
#include "platform/core/settings.h"
#include "platform/entry/dates.h"
#include "platform/entry/entry.h"

namespace vx {

inline ClockReading FixedNow() { return {{2026, 12, 21}, 9, 5, 3}; }

class EntryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    be = &UseScriptedConsole();
    SetClockSource(FixedNow);
    SetCountry(1);
    SetCentury(false);
    Settings().escEndsEntry = true;
    SetColors(Attr(11, 1), Attr(4, 0), Attr(4, 7));
    SetAutoSkip(true);
    ClearGets();
  }
  void TearDown() override {
    ClearGets();
    SetClockSource({});
    SetCountry(1);
    SetCentury(false);
  }
  ScriptedBackend* be = nullptr;
};

}  // namespace vx
