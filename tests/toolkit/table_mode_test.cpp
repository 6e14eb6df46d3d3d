// The toolkit over a real table: the pick list's table mode and the
// progress scale driven by the table layer's record reads.
#include <stdlib.h>

#include <filesystem>

#include "platform/table/table.h"
#include "tests/support/scratch_dir.h"
#include "tests/toolkit/fixture.h"

namespace vx {
namespace {

class TableModeTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    SetPickListArea(10, 5, 40, 9, Frame::Single, "People");  // three rows inside
  }
  void TearDown() override {
    // Tables are closed before the base class takes the fixture down. TearDown runs ahead of the
    // member destructors, so rec and scratch_ still exist here.
    CloseDatabases();
    ToolkitTest::TearDown();
  }
  void makePeople(const std::vector<std::string>& names) {
    USE("");
    CreateDbf("PEOPLE", {{"NAME", 'C', 10, 0}});
    USE("PEOPLE", rec);
    for (const auto& n : names) {
      ClearRecord();
      rec.setText("NAME", n);
      Append();
    }
  }
  // Keys are queued before PickList starts, since the call returns only when the list is done. The
  // result is a record number, not a row: with Baker filtered out, Evans is the fourth row and
  // still gives 5. 0 means nothing was chosen.
  uint32_t pick(const char* keys, PickOptions options = {}) {
    backend->type(keys);
    return PickList([&] { return rec.text("NAME"); }, options);
  }

  Record rec;
  vxtest::ScratchDir scratch_{"vxtoolkit"};
};

TEST_F(TableModeTest, ListsTheTableInItsOrderThroughItsFilter) {
  makePeople({"Adams", "Baker", "Carter", "Dunn", "Evans"});
  // rec.text gives the name padded to the field's ten characters, so the filter has to compare
  // with the padded spelling.
  Set_Filter_To([&] { return rec.text("NAME") != "Baker     "; });
  GoTop();
  // Runs once the list waits for a key, because pick("") queues none. Three Downs then pass the
  // three visible rows and scroll to Evans.
  backend->onIdle = [&] {
    EXPECT_EQ(at(11, 6, 6), "Adams ");
    EXPECT_EQ(at(11, 7, 6), "Carter");
    EXPECT_EQ(at(11, 8, 6), "Dunn  ");
    backend->onIdle = nullptr;
    backend->type("<Down><Down><Down><Enter>");
  };
  EXPECT_EQ(pick(""), 5u);
  EXPECT_EQ(RecNo(), 5u) << "Enter leaves the table on the chosen record";
  EXPECT_EQ(rec.text("NAME"), "Evans     ");
}

TEST_F(TableModeTest, StartsOnTheCurrentRecordAndEscLeavesTheTableOnTheHighlight) {
  makePeople({"Adams", "Baker", "Carter", "Dunn", "Evans"});
  GO(3);
  EXPECT_EQ(pick("<Enter>"), 3u);
  // The Enter above left the table on record 3, so Down reaches 4. Esc returns 0 but does not go
  // back to 3.
  EXPECT_EQ(pick("<Down><Esc>"), 0u);
  EXPECT_EQ(RecNo(), 4u);
  GO(RecCount() + 1);  // at end of file the list starts on the first record
  EXPECT_EQ(pick("<Enter>"), 1u);
  EXPECT_EQ(pick("e<Enter>", {1, true}), 5u) << "letter jumping works on rows too";
}

TEST_F(TableModeTest, EmptyOrFullyFilteredTableReturnsAtOnce) {
  makePeople({});
  EXPECT_EQ(pick(""), 0u);
  makePeople({"Adams"});
  Set_Filter_To([] { return false; });
  EXPECT_EQ(pick(""), 0u);
  EXPECT_TRUE(dEOF());
}

TEST_F(TableModeTest, ScaleBoxFollowsTheRecordsReadAndSkipsTinyTables) {
  makePeople({"Adams"});
  ScaleBox("Searching for appointments ... WITHSCALE");
  ScaleOn();
  for (GoTop(); !dEOF(); SKIP(1)) {
  }
  EXPECT_FALSE(ScaleShown());
  ScaleOff();

  makePeople({"Adams", "Baker", "Carter", "Dunn"});
  ScaleOn();
  GoTop();
  SKIP(1);
  ASSERT_TRUE(ScaleShown());
  EXPECT_EQ(at(24, 13, 32), " Searching for appointments ... ");
  // GoTop and one SKIP read 2 of 4 records, so the bar turns from solid block (219) to light shade
  // (176) halfway, between columns 39 and 40.
  EXPECT_EQ(con().cell(39, 15).ch, 219) << "two of four records read";
  EXPECT_EQ(con().cell(40, 15).ch, 176);
  for (; !dEOF(); SKIP(1)) {
  }
  EXPECT_EQ(con().cell(68, 15).ch, 219);
  ScaleOff();
}

}  // namespace
}  // namespace vx
