/*
 * Checks the line store at three levels: random edits compared with a plain vector of strings,
 * fixed cases for short memory and empty documents, and the start of a whole edit that cannot get
 * its store. The memory cases set a budget relative to what is already taken, so their numbers do
 * not depend on earlier allocations. A budget applies to the whole process and has to be lifted
 * again before the next test.
 */
#include "editor/line_store.h"

#include <gtest/gtest.h>

#include <random>

#include "editor/session.h"
#include "platform/core/memory.h"

namespace vx::editor {
namespace {

// Limits memory for one scope. The destructor lifts the limit even when a failing ASSERT leaves
// the test early, so later tests do not run short.
class BudgetGuard {
 public:
  explicit BudgetGuard(size_t bytes) { SetMemoryBudget(bytes); }
  ~BudgetGuard() { ResetMemoryBudget(); }
};

// Lengths go up to 300 so that some texts are too long for a line and have to be cut by the store.
// Characters above 127 are included.
std::string RandomText(std::mt19937& rng) {
  std::uniform_int_distribution<int> len(0, 300), ch(32, 254);
  std::string s(size_t(len(rng)), ' ');
  for (char& c : s) c = char(ch(rng));
  return s;
}

// The store against a plain vector of lines under random edits.
TEST(LineStore, MatchesAVectorOfStringsUnderRandomEdits) {
  unsigned seed = std::random_device{}();
  std::cout << "line store model seed " << seed << "\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Measured before the store exists. The inner block destroys the store before the final
  // comparison, so anything it fails to return shows up there.
  size_t takenBefore = MemTaken();
  {
    LineStore store;
    const uint16_t capacity = 40;
    ASSERT_TRUE(store.allocate(capacity));
    std::vector<std::string> model{""};
    for (int step = 0; step < 4000; ++step) {
      int count = int(model.size());
      std::uniform_int_distribution<int> anyLine(1, count), op(0, 9);
      // Drawn before the operation is chosen, so n is a valid line for each case. Opening has
      // three chances in ten and removing two, which lets the document grow towards its capacity
      // of 40 and meet refusals.
      int n = anyLine(rng);
      switch (op(rng)) {
        case 0: case 1: case 2: {
          std::string t = RandomText(rng);
          ASSERT_TRUE(store.store(n, t));
          model[size_t(n - 1)] = t.substr(0, MaxLineLength);
          break;
        }
        case 3: case 4: case 5: {
          // The position may be one past the last line, which appends.
          int at = std::uniform_int_distribution<int>(1, count + 1)(rng);
          bool opened = store.openLine(at);
          ASSERT_EQ(opened, count < capacity);
          if (opened) model.insert(model.begin() + (at - 1), "");
          break;
        }
        case 6: case 7:
          store.removeLine(n);
          // A document never has fewer than one line, so removing the only one just empties it.
          if (count == 1)
            model[0].clear();
          else
            model.erase(model.begin() + (n - 1));
          break;
        case 8:
          // Unlike removeLine this keeps the line in the document and gives up only its text.
          store.freeLine(n);
          model[size_t(n - 1)].clear();
          ASSERT_FALSE(store.hasStorage(n));
          break;
        case 9:
          // Clears in about one step of 210, rarely enough for the document to fill up in between.
          if (std::uniform_int_distribution<int>(0, 20)(rng) == 0) {
            store.clear();
            model.assign(1, "");
          }
          break;
      }
      ASSERT_EQ(store.check(), "") << "step " << step;
      ASSERT_EQ(store.lines(), model) << "step " << step;
      ASSERT_EQ(store.text(0), "");
      // The count was taken before the operation, which adds at most one line, so count + 5 is
      // still past the end. Reading there must give empty text.
      ASSERT_EQ(store.text(count + 5), "");
    }
  }
  EXPECT_EQ(MemTaken(), takenBefore) << "the store gives back everything it took";
}

TEST(LineStore, RefusesToStoreWithin1000BytesAndKeepsTheOldText) {
  // The slots for four lines use up their share, which leaves 1200 bytes for text.
  BudgetGuard budget(MemTaken() + 4 * SlotBytes + 1200);
  LineStore store;
  ASSERT_TRUE(store.allocate(4));
  ASSERT_TRUE(store.store(1, "keep me"));
  EXPECT_FALSE(store.outOfMemory());
  // 1200 - 15 free now: a 200-byte line leaves less than the reserve,
  // so the next store is refused.
  ASSERT_TRUE(store.openLine(2));
  // Accepted because about 1185 bytes are free beforehand; 200 more leave at most 985, below the
  // reserve. The five characters of the next store would still fit, but the reserve alone refuses
  // them.
  ASSERT_TRUE(store.store(2, std::string(200, 'x')));
  EXPECT_LE(MemAvail(), LineReserve);
  EXPECT_FALSE(store.store(1, "lost?"));
  EXPECT_TRUE(store.outOfMemory());
  EXPECT_EQ(store.text(1), "keep me");
  // Freeing the big line brings the budget back above the reserve.
  store.freeLine(2);
  EXPECT_FALSE(store.outOfMemory());
  EXPECT_TRUE(store.store(1, "stored"));
  EXPECT_EQ(store.check(), "");
}

TEST(LineStore, EmptyDocumentHasOneLineAndRemovingTheLastLineEmptiesIt) {
  LineStore store;
  ASSERT_TRUE(store.allocate(10));
  EXPECT_EQ(store.lineCount(), 1);
  store.store(1, "only");
  store.removeLine(1);
  EXPECT_EQ(store.lineCount(), 1);
  EXPECT_EQ(store.text(1), "");
  ASSERT_TRUE(store.openLine(2));
  ASSERT_TRUE(store.openLine(3));
  store.store(2, "x");
  // Only empty lines at the end go: of "", "x" and "" the third is dropped, while the empty first
  // line stays.
  store.dropTrailingEmptySlots();
  EXPECT_EQ(store.lineCount(), 2);
}

TEST(LineStore, CapacityIsLoweredWhenMemoryIsShort) {
  size_t base = MemTaken();
  {
    BudgetGuard plenty(base + 1024 * SlotBytes + StoreReserve);
    EXPECT_EQ(PlanCapacity(1024), 1024);
  }
  {
    // Leaves room for exactly 400 slots beyond the reserve, so the request for 1024 is cut to 400.
    BudgetGuard short_(base + 400 * SlotBytes + StoreReserve);
    EXPECT_EQ(PlanCapacity(1024), 400);
  }
  {
    BudgetGuard tiny(base + 24 * SlotBytes + StoreReserve);
    EXPECT_EQ(PlanCapacity(1024), 0) << "fewer than 25 lines cannot start an edit";
  }
}

}  // namespace
}  // namespace vx::editor

#include "editor/editor.h"
#include "platform/core/console.h"
#include "platform/core/scripted.h"

namespace vx {
namespace {

TEST(EditLines, RefusesToStartWithoutMemoryForTheStore) {
  ScriptedBackend& be = UseScriptedConsole();
  InitEditor();
  size_t taken = MemTaken();
  // One slot short of the 25 lines an edit needs at least. The amount taken is measured after
  // InitEditor, so the editor's own memory is not charged to this budget.
  SetMemoryBudget(taken + 24 * editor::SlotBytes + editor::StoreReserve);
  bool shown = false;
  be.onIdle = [&] {
    for (int r = 1; r <= ScreenRows; ++r)
      shown = shown || TheConsole().rowText(r).find("Insufficient memory to initialize editor.") != std::string::npos;
    be.type("<Enter>");
    be.onIdle = nullptr;
  };
  EditOutcome out = EditLines({"abc"});
  ResetMemoryBudget();
  EXPECT_TRUE(shown);
  EXPECT_EQ(out.result, EditEnd::Unchanged);
  // The refused start must not keep a partly built store.
  EXPECT_EQ(MemTaken(), taken);
}

}  // namespace
}  // namespace vx
