// Walking an open index and searching it.
#include "index_fixture.h"

namespace vxtest {
namespace {

// Moves through an open index by search, by step and by jump to either end, and compares the
// landing record with the expected one. Open gives records their numbers in list order while the
// index sorts them by name, so RecNo tells whether a move followed the index. Found, dEOF, dBOF
// and RecNo describe the last move on the one current table, so they are read before the next
// move.
class NavigateTest : public IndexTest {
 protected:
  void Open(const std::vector<std::string>& names) {
    MakeNames(names);
    // The records exist before the index is built, so these keys enter by the build; names
    // appended later enter by insertion.
    vx::Index_On("NAMES", NameKey());
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  }
};

TEST_F(NavigateTest, FindMatchesPrefixesAndLandsOnTheFirstInIndexOrder) {
  Open({"SMITHERS", "JONES", "SMITH", "SMYTHE", "ADAMS"});
  // Index order is ADAMS 5, JONES 2, SMITH 3, SMITHERS 1, SMYTHE 4. SMI fits records 3 and 1 and
  // lands on 3. Keys are ten characters wide, so the text past the blanks in the last case plays
  // no part.
  const struct {
    const char* key;
    bool found;
    uint32_t recNo;  // 6 = end of file
  } cases[] = {
      {"SMI", true, 3}, {"SMITHE", true, 1}, {"SMX", false, 6}, {"A", true, 5},
      {"ZZ", false, 6}, {"SMYTHE    ", true, 4}, {"SMYTHE     TOO LONG", true, 4},
  };
  for (const auto& c : cases) {
    // Record 2 is no case's answer, so a search that failed to move would show.
    vx::GO(2);
    vx::FIND(c.key);
    EXPECT_EQ(vx::Found(), c.found) << c.key;
    EXPECT_EQ(vx::RecNo(), c.recNo) << c.key;
    EXPECT_EQ(vx::dEOF(), !c.found) << c.key;
  }
  vx::GO(2);
  // An empty key finds nothing but leaves the table on its record, unlike a miss, which goes to
  // end of file.
  vx::FIND("");
  EXPECT_FALSE(vx::Found());
  EXPECT_EQ(vx::RecNo(), 2u);
  // The walk goes on from where FIND left the index.
  vx::FIND("SMI");
  vx::SKIP(1);
  EXPECT_EQ(vx::RecNo(), 1u);
  // Two entries back from SMITHERS: over SMITH to JONES.
  vx::SKIP(-2);
  EXPECT_EQ(vx::RecNo(), 2u);
}

TEST_F(NavigateTest, FindLandsOnTheFirstInsertedOfEqualKeys) {
  Open({"B", "D"});
  AppendName("C");
  AppendName("C");
  AppendName("C");
  vx::FIND("C");
  EXPECT_TRUE(vx::Found());
  EXPECT_EQ(vx::RecNo(), 3u);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{1, 3, 4, 5, 2}));
  EXPECT_CLEAN(vx::CheckIndex(1));
}

TEST_F(NavigateTest, FindSkipsInvisibleMatches) {
  Open({"SMITH", "SMITHERS", "JONES"});
  vx::SetDeletedHidden(true);
  vx::GO(1);
  vx::DeleteRec();
  vx::FIND("SMI");
  EXPECT_TRUE(vx::Found());
  EXPECT_EQ(vx::RecNo(), 2u);
  vx::GO(2);
  vx::DeleteRec();
  vx::FIND("SMI");
  EXPECT_FALSE(vx::Found());
  EXPECT_TRUE(vx::dEOF());
  // JONES is not deleted; the filter alone hides it, and FIND must treat that like a deletion.
  vx::Set_Filter_To([] { return vx::CurrentRecord()->text("NAME")[0] != 'J'; });
  vx::FIND("J");
  EXPECT_FALSE(vx::Found());
  EXPECT_TRUE(vx::dEOF());
}

TEST_F(NavigateTest, EndsOfTheIndex) {
  Open({"B", "C", "A"});
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{3, 1, 2}));
  EXPECT_EQ(WalkBackward(), (std::vector<uint32_t>{2, 1, 3}));
  vx::GoBottom();
  vx::SKIP(1);
  EXPECT_TRUE(vx::dEOF());
  vx::SKIP(-1);
  EXPECT_EQ(vx::RecNo(), 2u);  // back from end of file: the last entry
  vx::GoTop();
  // Stepping back from the top sets dBOF but stays on record 3, so the next step forward reaches
  // record 1. End of file, by contrast, is a position of its own behind the last entry.
  vx::SKIP(-1);
  EXPECT_TRUE(vx::dBOF());
  EXPECT_EQ(vx::RecNo(), 3u);
  vx::SKIP(1);
  EXPECT_EQ(vx::RecNo(), 1u);
}

TEST_F(NavigateTest, EmptyAndOneRecordTables) {
  Open({});
  vx::GoTop();
  EXPECT_TRUE(vx::dEOF());
  vx::FIND("A");
  EXPECT_FALSE(vx::Found());
  vx::SeekNearest("A");
  EXPECT_FALSE(vx::Found());
  EXPECT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  AppendName("ONLY");
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(WalkBackward(), (std::vector<uint32_t>{1}));
  vx::FIND("ON");
  EXPECT_TRUE(vx::Found());
  EXPECT_CLEAN(vx::CheckIndex(1));
}

TEST_F(NavigateTest, SeekNearestLandsOnTheMatchOrWhatFollows) {
  Open({"SMITH", "JONES", "MILLER", "MILLS"});
  // Index order is JONES 2, MILLER 3, MILLS 4, SMITH 1. MO has no match and falls to SMITH; Z lies
  // behind them all and gives 5, the end of file.
  const struct {
    const char* key;
    bool found;
    uint32_t recNo;
  } cases[] = {
      {"M", true, 3}, {"MILLS  ", true, 4}, {"MO", false, 1}, {"K", false, 3},
      {"A", false, 2}, {"Z", false, 5}, {"SMITH", true, 1},
  };
  for (const auto& c : cases) {
    vx::SeekNearest(c.key);
    EXPECT_EQ(vx::Found(), c.found) << c.key;
    EXPECT_EQ(vx::RecNo(), c.recNo) << c.key;
  }
  // Invisible records are passed over in both directions.
  vx::SetDeletedHidden(true);
  vx::GO(3);
  vx::DeleteRec();
  // The sole match, MILLER, is hidden, so the search moves on to MILLS, which does not begin with
  // MILLE. With MIL it does match, and Found turns true.
  vx::SeekNearest("MILLE");
  EXPECT_FALSE(vx::Found());
  EXPECT_EQ(vx::RecNo(), 4u);
  vx::SeekNearest("MIL");
  EXPECT_TRUE(vx::Found());
  EXPECT_EQ(vx::RecNo(), 4u);
  vx::GO(1);
  vx::DeleteRec();
  vx::SeekNearest("N");
  EXPECT_TRUE(vx::dEOF());
  vx::GO(2);
  vx::DeleteRec();
  vx::SeekNearest("A");
  EXPECT_EQ(vx::RecNo(), 4u);
}

// A match with only hidden records before and after it walks back to the
// top and then forward to the end: a long walk, not a damaged index.
TEST_F(NavigateTest, SeekNearestWalksPastHiddenRecordsOnBothSides) {
  Open({"A1", "A2", "A3", "A4", "A5", "A6", "B", "C1", "C2", "C3", "D"});
  vx::SetDeletedHidden(true);
  for (uint32_t r = 1; r <= 10; ++r) {
    vx::GO(r);
    vx::DeleteRec();
  }
  vx::SeekNearest("B");
  EXPECT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_FALSE(vx::Found());
  EXPECT_EQ(vx::RecNo(), 11u);
  vx::GO(11);
  vx::DeleteRec();
  vx::SeekNearest("B");
  EXPECT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_TRUE(vx::dEOF());
  EXPECT_CLEAN(vx::CheckIndex(1));
}

TEST_F(NavigateTest, SeekNearestRunsTheAfterMoveCallbackOnceAtTheEnd) {
  Open({"JONES", "SMITH"});
  int calls = 0;
  uint32_t seenAt = 0;
  // The callback holds references to this test's locals, so it is removed before they go out of
  // scope.
  vx::SetAfterMove([&] {
    ++calls;
    seenAt = vx::RecNo();
  });
  vx::SeekNearest("M");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenAt, 2u);
  vx::SetAfterMove({});
}

TEST_F(NavigateTest, RecordWhoseKeyIsNotInTheIndex) {
  Open({"ADAMS", "BAKER"});
  vx::CloseIndexes();
  // With the index closed, the new name reaches the table alone. Opening still succeeds, as the
  // counts agree and the first entry is intact; the stale key shows when GO(2) looks for CLARK.
  SetName(2, "CLARK");
  vx::Set_Index_To("NAMES", NameKey(), 1);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  vx::GO(2);
  EXPECT_EQ(vx::ErrorCode(), vx::Err::BeyondRange);
  EXPECT_EQ(vx::ErrorMessage(), "Key: \"CLARK\" not in index: " + (dir_ / "NAMES.IND").string() + ". [GO]");
  vx::CloseIndexes();
  vx::FIND("A");
  EXPECT_EQ(vx::ErrorCode(), vx::Err::IndexNotOpen);
  EXPECT_EQ(vx::ErrorMessage(),
            "Index not open. while searching for \"A\" in " + std::string("NAMES.DBF") + " [FIND]");
}

TEST_F(NavigateTest, DescendingAndSoundexSearchWithTheirTransform) {
  MakeNames({"ADAMS", "SMYTHE", "BAKER"});
  vx::Index_On("DESC DESCENDING", NameKey());
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{2, 3, 1}));
  vx::FIND("BA");
  EXPECT_TRUE(vx::Found());
  EXPECT_EQ(vx::RecNo(), 3u);
  vx::Index_On("SX SOUNDEX", NameKey());
  // SMITH and SMYTHE share the Soundex code S530, so the search text has to be coded like the keys
  // before it is compared.
  vx::FIND("SMITH");
  EXPECT_TRUE(vx::Found());
  EXPECT_EQ(vx::RecNo(), 2u);
  EXPECT_CLEAN(vx::CheckIndex(1));
}

}  // namespace
}  // namespace vxtest
