// Building: the tree shapes the numbering gives, the work file, and
// byte-identical files whatever the memory.
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "index_fixture.h"
#include "platform/core/activity.h"
#include "platform/core/files.h"
#include "tests/support/file_size_limit.h"

namespace vxtest {
namespace {

using vx::ind::Node;
using vxtest::FileSizeLimit;

class BuildTest : public IndexTest {};

TEST_F(BuildTest, ThreeKeysMakeARootWithTwoChildren) {
  MakeNames({"B", "A", "C"});
  vx::MakeIndex("T", NameKey());
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  IndexFile f = IndexFile::Read("T.IND");
  ASSERT_EQ(f.size, 4u * 31);
  EXPECT_EQ(f.header.entryCount, 3);
  EXPECT_EQ(f.header.firstRec, 2);
  EXPECT_EQ(f.header.lastRec, 3);
  const Node& root = f.nodes[1];
  EXPECT_EQ(root.recordNo, 1);
  EXPECT_EQ(root.left, 2);
  EXPECT_EQ(root.right, 3);
  EXPECT_EQ(f.nodes[2].recordNo, 2);
  EXPECT_EQ(f.nodes[2].parent, 1);
  EXPECT_EQ(f.nodes[3].recordNo, 3);
  EXPECT_EQ(f.key(3), Pad("C", 10));
  EXPECT_EQ(f.nodes[3].keyLen, 10);
  EXPECT_CLEAN(vx::CheckIndexFile("T.IND", NameKey()));
}

TEST_F(BuildTest, EqualKeysLieToTheRightInRecordOrder) {
  MakeNames({"A", "A", "A", "B"});
  vx::MakeIndex("T", NameKey());
  IndexFile f = IndexFile::Read("T.IND");
  EXPECT_EQ(f.nodes[1].recordNo, 1);
  EXPECT_EQ(f.nodes[1].left, 0);
  auto walk = f.InOrder();
  ASSERT_EQ(walk.size(), 4u);
  for (uint32_t r = 1; r <= 4; ++r) EXPECT_EQ(walk[r - 1].second, r);
  EXPECT_CLEAN(vx::CheckIndexFile("T.IND", NameKey()));

  MakeNames(std::vector<std::string>(10, "SAME"), "TEN");
  vx::MakeIndex("TEN", NameKey());
  IndexFile ten = IndexFile::Read("TEN.IND");
  int n = 1;
  for (uint32_t r = 1; r <= 10; ++r) {
    ASSERT_NE(n, 0);
    EXPECT_EQ(ten.nodes[size_t(n)].left, 0);
    EXPECT_EQ(ten.nodes[size_t(n)].recordNo, int32_t(r));
    n = ten.nodes[size_t(n)].right;
  }
  EXPECT_EQ(n, 0);
}

TEST_F(BuildTest, EmptyAndOneRecordTables) {
  MakeNames({});
  vx::MakeIndex("EMPTY", NameKey());
  IndexFile e = IndexFile::Read("EMPTY.IND");
  EXPECT_EQ(e.size, 2u * 31);
  EXPECT_EQ(e.header.entryCount, 0);
  EXPECT_EQ(e.header.firstRec, 0);
  EXPECT_EQ(e.nodes[1].nodeNo, 1);
  EXPECT_EQ(e.nodes[1].recordNo, 0);
  EXPECT_EQ(e.nodes[1].keyLen, 10);
  EXPECT_EQ(e.key(1), std::string(10, '\0'));
  std::string bytes = ReadFile("EMPTY.IND");
  EXPECT_EQ(bytes.substr(0, 2), "1T");
  EXPECT_CLEAN(vx::CheckIndexFile("EMPTY.IND", NameKey()));

  AppendName("ONLY");
  vx::MakeIndex("ONE", NameKey());
  IndexFile o = IndexFile::Read("ONE.IND");
  EXPECT_EQ(o.size, 2u * 31);
  EXPECT_EQ(o.header.firstRec, 1);
  EXPECT_EQ(o.header.lastRec, 1);
  EXPECT_EQ(o.nodes[1].recordNo, 1);
  EXPECT_EQ(o.key(1), Pad("ONLY", 10));
}

TEST_F(BuildTest, KeyOfOneHundredBytesGivesTheLargestRecords) {
  MakeNames({"X", "Y"});
  vx::MakeIndex("WIDE", [] { return std::string(100, vx::CurrentRecord()->text("NAME")[0]); });
  ASSERT_EQ(vx::ErrorCode(), 0);
  EXPECT_EQ(ReadFile("WIDE.IND").size(), 3u * 121);
  vx::MakeIndex("WIDER", [] { return std::string(101, 'x'); });
  EXPECT_EQ(vx::ErrorCode(), vx::Err::InvalidSize);
}

TEST_F(BuildTest, TransformsAreStoredNotTheKeyMakersText) {
  MakeNames({"SMITH", "LEE"});
  vx::MakeIndex("SX SOUNDEX", NameKey());
  IndexFile s = IndexFile::Read("SX.IND");
  EXPECT_EQ(s.header.keyLen, 4);
  EXPECT_EQ(s.key(1), "2530");
  vx::MakeIndex("DS descending", NameKey());
  auto walk = IndexFile::Read("DS.IND").InOrder();
  ASSERT_EQ(walk.size(), 2u);
  EXPECT_EQ(walk[0].second, 1u);  // SMITH sorts first when descending
}

// Watches the build for the work file.
struct WorkFileWatch : vx::ActivityListener {
  bool seen = false;
  void tick() override { seen = seen || vx::FileExists("843~~567.$$$"); }
  void recordRead(uint32_t, uint32_t) override {}
};

TEST_F(BuildTest, SpilledBuildsWriteTheSameBytesAndRemoveTheWorkFile) {
  std::mt19937 rng(7);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back(std::string(1, char('A' + rng() % 6)) + char('A' + rng() % 3));
  MakeNames(names);
  vx::MakeIndex("BIG", AppKey());
  ASSERT_EQ(vx::ErrorCode(), 0);
  const std::string inMemory = ReadFile("BIG.IND");
  vx::MakeIndex("BIGN", NameKey());
  const std::string inMemoryDup = ReadFile("BIGN.IND");

  WorkFileWatch watch;
  vx::SetActivityListener(&watch);
  // Budgets from three buffers of one 128-byte block up to several pages.
  for (size_t budget : {size_t(3200), size_t(4000), size_t(5000), size_t(9000), size_t(70000)}) {
    SCOPED_TRACE(budget);
    watch.seen = false;
    vx::SetMemoryBudget(vx::MemTaken() + budget);
    vx::MakeIndex("SMALL", AppKey());
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    EXPECT_EQ(ReadFile("SMALL.IND"), inMemory);
    if (budget < 10000) {
      EXPECT_TRUE(watch.seen);
    }
    vx::MakeIndex("SMALLN", NameKey());
    EXPECT_EQ(ReadFile("SMALLN.IND"), inMemoryDup);
    EXPECT_FALSE(vx::FileExists("843~~567.$$$"));
  }
  vx::SetActivityListener(nullptr);
  EXPECT_CLEAN(vx::CheckIndexFile("SMALLN.IND", NameKey()));
}

// With error display on, a failure ends the program without unwinding;
// the spilled build's work file must still go.
TEST_F(BuildTest, WorkFileGoesWhenAFailedBuildEndsTheProgram) {
  std::vector<std::string> names(300, "AB");
  MakeNames(names);
  vx::KeyMaker shortAtTheEnd = [] { return vx::RecNo() == 290 ? std::string("X") : Pad("AB", 10); };
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        vx::SetMemoryBudget(vx::MemTaken() + 4000);
        vx::SetErrorDisplay(true);
        vx::MakeIndex("SPILL", shortAtTheEnd);
      },
      ::testing::ExitedWithCode(vx::Err::InvalidSize), "Incorrect keylength");
  EXPECT_FALSE(vx::FileExists("843~~567.$$$"));
}

// A build that fails, at its key maker or on a full disk, with errors
// returned or ending the program, leaves the index it was to replace as
// it was and no new file beside it.
// A link planted at the new index's name (T.IN$ -> a victim) is never
// written through: the build is refused naming it, the victim and the old
// index keep their bytes, and T.IND stays a file of its own. A rebuild
// keeps the index's mode.
TEST_F(BuildTest, APlantedLinkIsRefusedAndARebuiltIndexKeepsItsMode) {
  MakeNames({"B", "A", "C"});
  vx::MakeIndex("T", NameKey());
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  ::chmod("T.IND", 0600);
  const std::string good = ReadFile("T.IND");
  WriteFile("victim", "precious");
  std::filesystem::create_symlink("victim", "T.IN$");
  vx::MakeIndex("T", NameKey());
  EXPECT_EQ(vx::ErrorCode(), vx::Err::AccessDenied);
  EXPECT_NE(vx::ErrorMessage().find("T.IN$ is a symbolic link"), std::string::npos) << vx::ErrorMessage();
  EXPECT_EQ(ReadFile("victim"), "precious");
  EXPECT_EQ(ReadFile("T.IND"), good);
  EXPECT_FALSE(std::filesystem::is_symlink("T.IND"));
  std::filesystem::remove("T.IN$");
  vx::ClearError();
  vx::MakeIndex("T", NameKey());
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_EQ(std::filesystem::status("T.IND").permissions() & std::filesystem::perms::mask,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(BuildTest, FailedBuildLeavesTheOldIndexFile) {
  MakeNames(std::vector<std::string>(300, "AB"));
  vx::MakeIndex("T", NameKey());
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  const std::string good = ReadFile("T.IND");
  vx::KeyMaker shortAtTheEnd = [] { return vx::RecNo() == 290 ? std::string("X") : Pad("AB", 10); };
  vx::MakeIndex("T", shortAtTheEnd);
  EXPECT_EQ(vx::ErrorCode(), vx::Err::InvalidSize);
  EXPECT_EQ(ReadFile("T.IND"), good);
  EXPECT_FALSE(vx::FileExists("T.IN$"));
  {
    FileSizeLimit full(good.size() / 2);
    vx::MakeIndex("T", NameKey());
  }
  EXPECT_NE(vx::ErrorCode(), 0);
  EXPECT_NE(vx::ErrorMessage().find("T.IND"), std::string::npos) << vx::ErrorMessage();
  EXPECT_EQ(ReadFile("T.IND"), good);
  EXPECT_FALSE(vx::FileExists("T.IN$"));
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        vx::SetErrorDisplay(true);
        vx::MakeIndex("T", shortAtTheEnd);
      },
      ::testing::ExitedWithCode(vx::Err::InvalidSize), "Incorrect keylength");
  EXPECT_EQ(ReadFile("T.IND"), good);
  EXPECT_FALSE(vx::FileExists("T.IN$"));
}

TEST_F(BuildTest, NodesWrittenThroughFewChunksGiveTheSameFile) {
  std::mt19937 rng(5);
  MakeNames({});
  for (int i = 0; i < 20000; ++i) AppendName(std::string(1, char('A' + rng() % 26)) + char('A' + rng() % 26) + char('A' + rng() % 26));
  vx::MakeIndex("ROOMY", NameKey());
  const std::string roomy = ReadFile("ROOMY.IND");
  // Room for the sort pages and a couple of 64 KiB chunks of nodes only.
  vx::SetMemoryBudget(vx::MemTaken() + 530000);
  vx::MakeIndex("TIGHT", NameKey());
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_EQ(ReadFile("TIGHT.IND"), roomy);
  EXPECT_CLEAN(vx::CheckIndexFile("TIGHT.IND", NameKey()));
}

TEST_F(BuildTest, OneSortThreadAndManyBuildTheSameFile) {
  std::mt19937 rng(11);
  MakeNames({});
  for (int i = 0; i < 30000; ++i)
    AppendName(std::string(1, char('A' + rng() % 26)) + char('a' + rng() % 26) + char('A' + rng() % 3));
  vx::SetSortThreads(1);
  vx::MakeIndex("ONE", AppKey());
  vx::MakeIndex("ONEN", NameKey());  // equal keys: the quicksort's order
  vx::SetSortThreads(7);
  vx::MakeIndex("MANY", AppKey());
  vx::MakeIndex("MANYN", NameKey());
  vx::SetSortThreads(0);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_EQ(ReadFile("ONE.IND"), ReadFile("MANY.IND"));
  EXPECT_EQ(ReadFile("ONEN.IND"), ReadFile("MANYN.IND"));
  // And the same as a build that spilled, which always sorts in place.
  vx::SetMemoryBudget(vx::MemTaken() + 200000);
  vx::MakeIndex("SPILT", AppKey());
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_EQ(ReadFile("SPILT.IND"), ReadFile("ONE.IND"));
  EXPECT_CLEAN(vx::CheckIndexFile("MANY.IND", AppKey()));
}

TEST_F(BuildTest, TooLittleMemoryToSortIsRefused) {
  MakeNames({"A", "B", "C"});
  vx::SetMemoryBudget(vx::MemTaken() + 2100);
  vx::MakeIndex("T", NameKey());
  EXPECT_EQ(vx::ErrorCode(), vx::Err::NoMemory);
  EXPECT_EQ(vx::ErrorMessage(), "Insufficient memory to sort keys: [Index_On]");
  EXPECT_FALSE(vx::FileExists("843~~567.$$$"));
}

TEST_F(BuildTest, LongRunOfEqualKeysBuildsWalksAndSearches) {
  constexpr int N = 20000;
  MakeNames({});
  for (int i = 0; i < N; ++i) AppendName(i == N / 2 ? "OTHER" : "SAME");
  vx::Index_On("DEEP", NameKey());
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_CLEAN(vx::CheckIndex(1));
  EXPECT_EQ(vx::RecNo(), uint32_t(N / 2 + 1));  // OTHER sorts first
  vx::FIND("SAME");
  EXPECT_TRUE(vx::Found());
  EXPECT_EQ(vx::RecNo(), 1u);
  auto walk = WalkForward();
  ASSERT_EQ(walk.size(), size_t(N));
  EXPECT_EQ(walk[1], 1u);
  EXPECT_EQ(walk.back(), uint32_t(N));
}

TEST_F(BuildTest, BuildErrors) {
  vx::MakeIndex("T", NameKey());
  EXPECT_EQ(vx::ErrorCode(), vx::Err::NoDatabase);
  EXPECT_EQ(vx::ErrorMessage(), "Database not open attempting to index to " + (dir_ / "T.IND").string() +
                                    ". [Index_On/MakeIndex]");
  MakeNames({"A"});
  vx::MakeIndex("   ", NameKey());
  EXPECT_EQ(vx::ErrorCode(), vx::Err::InvalidParameter);
  EXPECT_EQ(vx::ErrorMessage(), "Index filename not specified. [Index_On/MakeIndex]");

  vx::Index_On("T", NameKey());
  const std::string before = ReadFile("T.IND");
  vx::Select(2);
  vx::Record other;
  vx::CreateDbf("OTHER", {{"NAME", 'C', 10, 0}});
  vx::USE("OTHER", other);
  vx::MakeIndex("t.ind", NameKey());
  EXPECT_EQ(vx::ErrorCode(), vx::Err::FileInUse);
  EXPECT_EQ(vx::ErrorMessage(), (dir_ / "T.IND").string() + "  [MakeIndex/INDEX_ON]");
  EXPECT_EQ(ReadFile("T.IND"), before);
  vx::Select(1);
}

TEST_F(BuildTest, ReindexKeepsSlotsOptionsAndOrder) {
  MakeNames({"C", "A", "B", "D"});
  vx::MakeIndex("BYNAME", NameKey());
  vx::MakeIndex("BYDESC DESCENDING", NameKey());
  vx::Set_Index_To("BYNAME", NameKey(), 1);
  vx::Set_Index_To("BYDESC DESCENDING", NameKey(), 2);
  vx::SET_ORDER_TO(2);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  SetName(3, "E");  // maintained trees now differ from freshly built ones
  vx::REINDEX();
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_EQ(vx::CurrentOrder(), 2);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{3, 4, 1, 2}));
  vx::SET_ORDER_TO(1);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{2, 1, 4, 3}));
  EXPECT_CLEAN(vx::CheckIndex(1));
  EXPECT_CLEAN(vx::CheckIndex(2));
  vx::CloseIndexes();
  vx::MakeIndex("FRESH", NameKey());
  vx::MakeIndex("FRESHD DESCENDING", NameKey());
  EXPECT_EQ(ReadFile("BYNAME.IND"), ReadFile("FRESH.IND"));
  EXPECT_EQ(ReadFile("BYDESC.IND"), ReadFile("FRESHD.IND"));
}

// An area whose only index is in slot 2 has no controlling index to put
// back in order; the rebuild still happens.
TEST_F(BuildTest, ReindexWithoutASlotOneIndex) {
  MakeNames({"C", "A", "B"});
  vx::MakeIndex("TWO", NameKey());
  vx::Set_Index_To("TWO", NameKey(), 2);
  SetName(1, "D");
  vx::REINDEX();
  EXPECT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_TRUE(vx::GetIndexHooks()->slotOpen(2));
  EXPECT_FALSE(vx::GetIndexHooks()->slotOpen(1));
  EXPECT_CLEAN(vx::CheckIndex(2));
  vx::CloseIndexes();
  vx::MakeIndex("FRESH", NameKey());
  EXPECT_EQ(ReadFile("TWO.IND"), ReadFile("FRESH.IND"));
}

// A key maker that counts its calls: a build over the table makes every
// record's key, a rebuild from the open index's own entries makes none
// (beyond the one that gives the key length and the ones of reopening).
struct CountedKey {
  long calls = 0;
  vx::KeyMaker of(vx::KeyMaker keyMaker) {
    return [this, keyMaker] {
      ++calls;
      return keyMaker();
    };
  }
};

// Random appends, key changes and deletions with two open indexes of
// unique keys, each rebuilt from its own entries: the file is byte for
// byte a fresh build over the table, and passes the integrity check.
TEST_F(BuildTest, RebuildFromTheOpenIndexesWritesTheFilesOfABuildOverTheTable) {
  std::mt19937 rng(23);
  auto name = [&] { return std::string(1, char('A' + rng() % 5)) + char('A' + rng() % 26); };
  MakeNames({});
  vx::MakeIndex("APP", AppKey());
  vx::MakeIndex("APPD DESCENDING", AppKey());
  CountedKey counted;
  vx::Set_Index_To("APP", counted.of(AppKey()), 1);
  vx::Set_Index_To("APPD DESCENDING", counted.of(AppKey()), 2);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 0, n = int(rng() % 40); i < n; ++i) AppendName(name());
    const uint32_t count = vx::RecCount();
    for (int i = 0, n = count ? int(rng() % 10) : 0; i < n; ++i) {
      SetName(1 + uint32_t(rng() % count), name());
      if (rng() % 4 == 0) vx::DeleteRec();  // a build indexes deleted records too
    }
    vx::SetDeletedHidden(round % 2 == 1);
    counted.calls = 0;
    vx::ReindexFromOpenIndexes();
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    if (count > 0) {
      EXPECT_LT(counted.calls, 10) << "the entries came from the open indexes";
    }
    EXPECT_CLEAN(vx::CheckIndex(1));
    EXPECT_CLEAN(vx::CheckIndex(2));
    vx::MakeIndex("FRESH", AppKey());
    vx::MakeIndex("FRESHD DESCENDING", AppKey());
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    ASSERT_EQ(ReadFile("APP.IND"), ReadFile("FRESH.IND"));
    ASSERT_EQ(ReadFile("APPD.IND"), ReadFile("FRESHD.IND"));
  }
  vx::SetDeletedHidden(false);
}

// The open index cannot give the file: equal keys (the walk's order
// among them is the order of insertion, not a build's), or an entry
// missing (an append whose key did not reach the index). The table is
// read and the file is the fresh build's.
TEST_F(BuildTest, RebuildFromTheOpenIndexesFallsBackToTheTable) {
  MakeNames({"BAKER", "ADAMS", "BAKER", "ZED"});
  vx::MakeIndex("BYNAME", NameKey());
  CountedKey counted;
  vx::Set_Index_To("BYNAME", counted.of(NameKey()), 1);
  AppendName("BAKER");
  SetName(1, "ZED");
  SetName(3, "CLARK");
  SetName(3, "BAKER");  // now to the right of record 5's BAKER in the open index
  counted.calls = 0;
  vx::ReindexFromOpenIndexes();
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_GE(counted.calls, 5) << "equal keys: built from the table";
  EXPECT_CLEAN(vx::CheckIndex(1));
  vx::MakeIndex("FRESH", NameKey());
  EXPECT_EQ(ReadFile("BYNAME.IND"), ReadFile("FRESH.IND"));
  vx::CloseIndexes();

  // The key of the next append is refused (a wrong length), so the
  // record is in the table and not in the index.
  bool refuseOnce = false;
  vx::KeyMaker app = AppKey();
  vx::MakeIndex("APP", app);
  vx::Set_Index_To("APP", counted.of([&] {
                     std::string k = app();
                     if (refuseOnce) k.pop_back();
                     refuseOnce = false;
                     return k;
                   }),
                   1);
  refuseOnce = true;
  AppendName("MILLER");
  ASSERT_NE(vx::ErrorCode(), 0);
  ASSERT_EQ(vx::RecCount(), 6u);
  counted.calls = 0;
  vx::ReindexFromOpenIndexes();
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_GE(counted.calls, 6) << "an entry short: built from the table";
  EXPECT_CLEAN(vx::CheckIndex(1));
  vx::MakeIndex("FRESH", app);
  EXPECT_EQ(ReadFile("APP.IND"), ReadFile("FRESH.IND"));
}

}  // namespace
}  // namespace vxtest
