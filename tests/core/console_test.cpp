/*
 * Exercises the console through a scripted backend, then the memory budget and large blocks. Each
 * console test installs the backend before it uses TheConsole, so keys, time and beeps need no
 * terminal. The budget outlives a test, so those that change it end with ResetMemoryBudget.
 */
#include "platform/core/console.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/memory.h"
#include "platform/core/scripted.h"

namespace vx {
namespace {

TEST(ScriptedConsole, WritesAreClippedAndReadBack) {
  UseScriptedConsole();
  Console& con = TheConsole();
  con.clear();
  // Columns count from 1: A, B and C fill 78 to 80, while D and E fall off the row.
  con.write(78, 2, "ABCDE", Attr(14, 1));
  EXPECT_EQ(con.text(78, 2, 3), "ABC");
  EXPECT_EQ(con.cell(78, 2).attr, Attr(14, 1));
  EXPECT_EQ(con.cell(81, 2), Cell{});
  con.putChar(0, 0, 'X', 7);  // outside: ignored
  EXPECT_EQ(con.rowText(1), std::string(80, ' '));
}

TEST(ScriptedConsole, KeysComeFromTheScriptAndF12TogglesScrollLock) {
  ScriptedBackend& be = UseScriptedConsole();
  Console& con = TheConsole();
  be.type("a<F12>b");
  EXPECT_EQ(con.readKey(), CharKey('a'));
  EXPECT_FALSE(con.scrollLock());
  // F12 still arrives as a key, and the lock changes only when it is read, not when it is
  // scripted.
  EXPECT_EQ(con.readKey().scan, Scan::F12);
  EXPECT_TRUE(con.scrollLock());
  Key b = con.readKey();
  EXPECT_EQ(b, CharKey('b'));
  EXPECT_TRUE(b.shift & ShiftScrollLock);
  EXPECT_THROW(con.readKey(), ScriptExhausted);
}

TEST(ScriptedConsole, FlushDropsKeysReadAheadButNotTheScriptToCome) {
  ScriptedBackend& be = UseScriptedConsole();
  Console& con = TheConsole();
  be.type("ab");
  // This call pulls 'a' out of the script; without it the flush would find nothing to drop and 'a'
  // would be read next.
  ASSERT_TRUE(con.keyPressed());  // 'a' is now typed ahead
  con.flushKeys();
  EXPECT_EQ(con.readKey(), CharKey('b'));
}

TEST(ScriptedConsole, DelaysAdvanceTheVirtualClockAndBeepsAreRecorded) {
  ScriptedBackend& be = UseScriptedConsole();
  Console& con = TheConsole();
  uint64_t t0 = con.nowMs();
  con.delay(1500);
  EXPECT_EQ(con.nowMs(), t0 + 1500);
  con.bell();
  con.tone(2200, 100);
  ASSERT_EQ(be.beeps().size(), 2u);
  EXPECT_EQ(be.beeps()[1].freq, 2200);
}

TEST(MemoryBudget, TakesAndGivesBack) {
  SetMemoryBudget(1000);
  size_t before = MemAvail();
  {
    MemReservation r(400);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(MemAvail(), before - 400);
    // Asks for the whole starting amount with 400 already taken, so it must fail, and must give
    // nothing back when destroyed.
    MemReservation tooMuch(before);
    EXPECT_FALSE(tooMuch.ok());
  }
  EXPECT_EQ(MemAvail(), before);
  ResetMemoryBudget();
}

// Small and large blocks hold every byte they were asked for, and a
// moved block keeps its bytes.
TEST(LargeBlock, HoldsTheBytesAskedForAndMovesWithThem) {
  for (size_t bytes : {size_t(1), size_t(4096), (size_t(9) << 20) + 123}) {
    SCOPED_TRACE(bytes);
    LargeBlock block(bytes);
    ASSERT_TRUE(block.ok());
    for (size_t i = 0; i < bytes; i += 4093) block.data()[i] = uint8_t(i);
    block.data()[bytes - 1] = 0x5A;
    LargeBlock moved(std::move(block));
    EXPECT_FALSE(block.ok());
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.data()[bytes - 1], 0x5A);
    // The 1-byte block has no offset 4093; the 4096-byte one does.
    if (bytes > 4093) {
      EXPECT_EQ(moved.data()[4093], uint8_t(4093));
    }
    moved.release();
    EXPECT_FALSE(moved.ok());
  }
}

// VENDALUX_MEMORY sets the budget in bytes; a value that is not a byte
// count (negative, too large, not a number) leaves the system's figure,
// which is never near the top of size_t.
TEST(MemoryBudget, VendaluxMemorySetsTheBudgetAndBadValuesAreIgnored) {
  const size_t absurd = size_t(1) << 60;
  struct Case {
    const char* value;
    bool taken;
  } cases[] = {{"123456", true}, {"-1", false}, {"-123456", false}, {"99999999999999999999999", false},
               {"12k", false},   {"", false}};
  for (const auto& c : cases) {
    setenv("VENDALUX_MEMORY", c.value, 1);
    // The reset reads the variable anew, so it has to follow each setenv, and the unsetenv below.
    ResetMemoryBudget();
    if (c.taken) EXPECT_EQ(MemAvail(), 123456u) << c.value;
    else EXPECT_LT(MemAvail(), absurd) << c.value;
  }
  unsetenv("VENDALUX_MEMORY");
  ResetMemoryBudget();
}

}  // namespace
}  // namespace vx
