// Appends and replaces keep every open index current.
#include "index_fixture.h"

namespace vxtest {
namespace {

class MaintainTest : public IndexTest {
 protected:
  IndexFile File() { return IndexFile::Read("NAMES.IND"); }
  // Gives the header as a close leaves it, because the counts on disk may lag while the index is
  // open. Only NAMES with NameKey is opened again, in slot 1, so a test that needs other indexes
  // afterwards has to reopen them itself.
  vx::ind::Header Header() {
    vx::CloseIndexes();
    IndexFile f = File();
    vx::Set_Index_To("NAMES", NameKey(), 1);
    return f.header;
  }
};

TEST_F(MaintainTest, FirstAppendTurnsThePlaceholderIntoTheEntry) {
  MakeNames({});
  vx::Index_On("NAMES", NameKey());
  AppendName("FIRST");
  IndexFile f = File();
  // The header takes one 31-byte block and node 1 another: 21 bytes of overhead plus the 10-byte
  // key. A second node beside the placeholder would make it 93.
  EXPECT_EQ(f.size, 2u * 31);
  EXPECT_EQ(f.nodes[1].recordNo, 1);
  EXPECT_EQ(f.key(1), Pad("FIRST", 10));
  vx::ind::Header h = Header();
  EXPECT_EQ(h.entryCount, 1);
  EXPECT_EQ(h.firstRec, 1);
  EXPECT_EQ(h.lastRec, 1);
  EXPECT_CLEAN(vx::CheckIndex(1));
}

TEST_F(MaintainTest, AppendsKeepFirstLastAndEqualKeysInOrder) {
  MakeNames({"M"});
  vx::Index_On("NAMES", NameKey());
  AppendName("Z");  // 2: last
  AppendName("A");  // 3: first
  AppendName("M");  // 4: after the first M
  AppendName("M");  // 5
  EXPECT_CLEAN(vx::CheckIndex(1));
  vx::ind::Header h = Header();
  EXPECT_EQ(h.firstRec, 3);
  EXPECT_EQ(h.lastRec, 2);
  // A is record 3, the three M keys follow in the order they were appended (1, 4, 5), and Z is
  // record 2.
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{3, 1, 4, 5, 2}));
  EXPECT_EQ(File().size, 6u * 31);
}

TEST_F(MaintainTest, ChangingAnotherFieldTouchesNoIndexFile) {
  MakeNames({"B", "A", "C"});
  vx::Index_On("NAMES", NameKey());
  const std::string before = ReadFile("NAMES.IND");
  vx::GO(2);
  rec.setText("CITY", "ELSEWHERE");
  vx::Replace();
  // Closing before the comparison also brings in whatever the close itself writes to the header.
  vx::CloseIndexes();
  EXPECT_EQ(ReadFile("NAMES.IND"), before);
}

TEST_F(MaintainTest, TwoEntryTreesKeepTheirRootAtNodeOne) {
  // Records 1 and 2 start as K and P, so renaming 1 to Z gives the order P, Z, with record 2 first
  // and record 1 last. The digit 0 sorts below the letters.
  const struct {
    uint32_t changed;
    const char* newName;
    int32_t first, last;
  } cases[] = {
      {1, "Z", 2, 1},  // the root moves past the other entry
      {1, "A", 1, 2},  // the root stays in front
      {2, "0", 2, 1},  // the child becomes first
      {2, "Z", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.changed) + c.newName);
    MakeNames({"K", "P"}, "NAMES");
    vx::Index_On("NAMES", NameKey());
    SetName(c.changed, c.newName);
    EXPECT_CLEAN(vx::CheckIndex(1));
    vx::ind::Header h = Header();
    EXPECT_EQ(h.firstRec, c.first);
    EXPECT_EQ(h.lastRec, c.last);
    IndexFile f = File();
    EXPECT_EQ(f.size, 3u * 31);
    // A parent of 0 marks the root; whichever entry was removed and put back, node 1 must still be
    // that root.
    EXPECT_EQ(f.nodes[1].parent, 0);
    vx::USE("");
  }
}

TEST_F(MaintainTest, KeyChangesReuseTheFreedNode) {
  MakeNames({"D", "B", "F", "A", "C", "E", "G"});
  vx::Index_On("NAMES", NameKey());
  const size_t size = File().size;
  // Eight renames over seven records: r runs from 1 to 7 and wraps, so record 1 becomes Q and
  // finally C. Record 2 becomes A while record 4 still holds A, which puts equal keys in the tree
  // for a while.
  const char* renames[] = {"Q", "A", "D", "ZZ", "B", "0", "D", "C"};
  uint32_t r = 1;
  for (const char* n : renames) {
    SetName(r, n);
    r = r % 7 + 1;
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    EXPECT_CLEAN(vx::CheckIndex(1));
  }
  // Seven entries and the header take 8 * 31 = 248 bytes. A key change that added a node without
  // reusing the old one would grow the file by 31.
  EXPECT_EQ(File().size, size);
}

// With one record the changed entry is the whole tree, so each index loses its root and gains it
// again within a single Replace.
TEST_F(MaintainTest, EveryOpenIndexFollowsAOneRecordTable) {
  MakeNames({"ONE"});
  vx::MakeIndex("BYNAME", NameKey());
  vx::MakeIndex("BYCITY", CityKey());
  vx::Set_Index_To("BYNAME", NameKey(), 1);
  vx::Set_Index_To("BYCITY", CityKey(), 2);
  vx::GO(1);
  rec.setText("NAME", "TWO");
  rec.setText("CITY", "PARIS");
  vx::Replace();
  EXPECT_CLEAN(vx::CheckIndex(1));
  EXPECT_CLEAN(vx::CheckIndex(2));
  vx::CloseIndexes();
  EXPECT_EQ(IndexFile::Read("BYNAME.IND").key(1), Pad("TWO", 10));
  EXPECT_EQ(IndexFile::Read("BYCITY.IND").key(1), Pad("PARIS", 8));
}

TEST_F(MaintainTest, PackRebuildsEveryOpenIndex) {
  MakeNames({"D", "B", "C", "A"});
  vx::MakeIndex("BYNAME", NameKey());
  vx::MakeIndex("BYAPP", AppKey());
  vx::Set_Index_To("BYNAME", NameKey(), 1);
  vx::Set_Index_To("BYAPP", AppKey(), 2);
  vx::GO(2);
  vx::DeleteRec();
  // Removing record 2 renumbers C from 3 to 2 and A from 4 to 3. AppKey ends in the record number,
  // so the BYAPP keys change even though the names do not.
  vx::Pack();
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_EQ(vx::RecCount(), 3u);
  EXPECT_CLEAN(vx::CheckIndex(1));
  EXPECT_CLEAN(vx::CheckIndex(2));
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{3, 2, 1}));  // A, C, D after the pack
}

TEST_F(MaintainTest, WorkAreasKeepTheirOwnIndexes) {
  MakeNames({"B", "A"});
  vx::Index_On("NAMES", NameKey());
  vx::Select(2);
  vx::Record other;
  vx::CreateDbf("CITIES", {{"NAME", 'C', 10, 0}, {"CITY", 'C', 8, 0}});
  vx::USE("CITIES", other);
  for (const char* c : {"ROME", "OSLO", "LIMA"}) {
    vx::ClearRecord();
    other.setText("CITY", c);
    vx::Append();
  }
  vx::Index_On("CITIES DESCENDING", CityKey());
  vx::Select(1);
  // AppendName fills rec and appends in the selected area, so area 1 has to be selected first; the
  // CITIES table has its own record, other.
  AppendName("0");
  vx::Select(2);
  vx::ClearRecord();
  other.setText("CITY", "PARIS");
  vx::Append();
  // Descending by city: ROME 1, PARIS 4, OSLO 2, LIMA 3.
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{1, 4, 2, 3}));
  EXPECT_CLEAN(vx::CheckIndex(1));
  vx::Select(1);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_CLEAN(vx::CheckIndex(1));
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
}

TEST_F(MaintainTest, KeyLengthErrorsNameTheHook) {
  MakeNames({"A", "B"});
  bool shortKey = false;
  // The lambda holds shortKey by reference, so the index is built with 10-byte keys and the same
  // key maker turns wrong once the flag is set.
  vx::Index_On("NAMES", [&] { return shortKey ? std::string("X") : vx::CurrentRecord()->text("NAME"); });
  shortKey = true;
  AppendName("C");
  EXPECT_EQ(vx::ErrorCode(), vx::Err::InvalidSize);
  const std::string head = "Incorrect keylength returned by user defined key maker.\r\nExpected Length=  10\r\nKey= [X] " +
                           (dir_ / "NAMES.IND").string();
  EXPECT_EQ(vx::ErrorMessage(), head);
  vx::ClearError();
  vx::GO(1);
  // Drops anything GO recorded, so that the message compared below comes from Replace alone.
  vx::ClearError();
  vx::Replace();
  EXPECT_EQ(vx::ErrorMessage(), head + " [REPLACE]");
}

}  // namespace
}  // namespace vxtest
