#include "platform/toolkit/picklist.h"

#include "tests/toolkit/fixture.h"

namespace vx {
namespace {

class PickListTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    SetPickListColors(Attr(2, 0), Attr(0, 2));
  }
  // Entries are numbered from 1, so the callback takes one off to index the vector.
  int pick(const char* keys, PickOptions options = {}) {
    backend->type(keys);
    return PickList(int(names.size()), [&](int i) { return names[size_t(i - 1)]; }, options);
  }
  // Twelve entries in a window of five rows.
  std::vector<std::string> names = {"Adams", " baker", "Carter", "Adler", "Brown", "Cole",
                                    "Avery", "Dunn",   "Evans",  "Fox",   "Gray",  "Hill"};
};

TEST_F(PickListTest, ScrollsChoosesWithEnterAndRestoresTheScreen) {
  SetPickListArea(10, 5, 30, 11, Frame::Single, "Names");
  fillPattern();
  auto before = screen();
  backend->type("<Down><Down><Down><Down><Down><Down>");
  backend->onIdle = [&] {
    // Entry 7 highlighted at the foot of the window: entries 3..7 show.
    EXPECT_EQ(at(11, 6, 19), "Carter             ");
    EXPECT_EQ(at(11, 10, 7), "Avery  ");
    EXPECT_EQ(con().cell(11, 10).attr, Attr(0, 2));
    EXPECT_EQ(con().cell(11, 9).attr, Attr(2, 0));
    EXPECT_EQ(at(17, 5, 7), "\xC4Names\xC4");
    backend->onIdle = nullptr;
    backend->type("<Enter>");
  };
  EXPECT_EQ(PickList(int(names.size()), [&](int i) { return names[size_t(i - 1)]; }), 7);
  EXPECT_EQ(firstDifference(screen(), before), "");
}

TEST_F(PickListTest, KeysMoveWithinTheListAndEscGivesZero) {
  SetPickListArea(10, 5, 30, 11, Frame::Single);
  // PgDn and PgUp move by the 5 rows of the window: 1 to 6, and 9 to 4. The ends hold rather than
  // wrap, so three PgDn stop at 12. Letters do nothing here because the second option is false.
  struct Case {
    const char* keys;
    int first, result;
  } cases[] = {
      {"<Up><Enter>", 1, 1},        {"<End><Down><Enter>", 1, 12}, {"<PgDn><Enter>", 1, 6},
      {"<PgDn><PgDn><PgDn><Enter>", 1, 12}, {"<PgUp><Enter>", 9, 4}, {"<Home><Enter>", 9, 1},
      {"<Enter>", 3, 3},            {"<Down><Esc>", 1, 0},         {"a<Enter>", 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pick(c.keys, {c.first, false}), c.result) << c.keys;
}

TEST_F(PickListTest, LetterJumpFindsTheNextEntryStartingWithTheLetter) {
  SetPickListArea(10, 5, 30, 11, Frame::Single);
  // The search starts after the current entry and goes round past the last one. A letter only
  // moves the highlight, so Enter is still needed; h goes to 12, and Up then gives 11.
  struct Case {
    const char* keys;
    int result;
  } cases[] = {
      {"a<Enter>", 4},       // from Adams on to Adler
      {"aa<Enter>", 7},      // then Avery
      {"aaa<Enter>", 1},     // and round to Adams
      {"B<Enter>", 2},       // " baker": leading blank and case do not matter
      {"z<Enter>", 1},       // no such entry: stays
      {"h<Up><Enter>", 11},  // jumps scroll the window
  };
  for (const Case& c : cases) EXPECT_EQ(pick(c.keys, {1, true}), c.result) << c.keys;
}

TEST_F(PickListTest, InAMenuALetterOfOneEntryChoosesItAndOfSeveralMovesToTheNext) {
  SetPickListArea(10, 5, 30, 11, Frame::Single);
  struct Case {
    const char* keys;
    int result;
  } cases[] = {
      {"d", 8},           // Dunn alone starts with D: chosen without Enter
      {"H", 12},          // either case, and off the window
      {"a<Enter>", 4},    // three start with A: the next of them is highlighted
      {"aad", 8},         // moving on, then a single one chooses
      {"b<Enter>", 2},    // " baker": the leading blank does not count
      {"z<Enter>", 1},    // no such entry: nothing happens
      {"<Esc>", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pick(c.keys, {.letterChooses = true}), c.result) << c.keys;
    EXPECT_EQ(backend->keysLeft(), 0u) << c.keys << ": the choice takes no more keys than typed";
  }
}

TEST_F(PickListTest, EntriesAreCutToTheWidthAndAnUnframedListFillsItsArea) {
  SetPickListArea(1, 1, 4, 2, Frame::None);
  backend->onIdle = [&] {
    // The fifth column lies outside the area, so its dot must survive.
    EXPECT_EQ(at(1, 1, 5), "Adam.");
    EXPECT_EQ(at(1, 2, 5), " bak.");
    backend->onIdle = nullptr;
    backend->type("<Esc>");
  };
  // The dots are written before the list opens, since the hook above runs only once the list waits
  // for a key.
  con().fill(1, 1, 80, 25, '.', 7);
  EXPECT_EQ(pick(""), 0);
  EXPECT_EQ(PickList(0, [](int) { return std::string("x"); }), 0) << "an empty list returns at once";
}

}  // namespace
}  // namespace vx
