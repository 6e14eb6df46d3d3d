// Opening, closing and the choice of the controlling index.
#include "index/engine.h"
#include "platform/core/locks.h"
#include "index_fixture.h"

namespace vxtest {
namespace {

// Opens index files into numbered slots and checks what the slots, the table position and the
// files look like afterwards. Slot 1 holds the controlling index, the one that walks and FIND
// follow. The tests look at slots through the engine's hooks, at the cache and read counter
// through the engine's own state, and at headers by decoding the file from disk. Failing calls are
// checked by error code and, for the most part, by exact message as well, then by which slots are
// still open.
class OpenTest : public IndexTest {
 protected:
  // Joins the name as it stands, so callers give the form the engine reports: NAMES.IND for a
  // specification of names.ind.
  std::string Full(const std::string& name) { return (dir_ / name).string(); }
  vx::IndexHooks& hooks() { return *vx::GetIndexHooks(); }
};

TEST_F(OpenTest, SpecificationNamesAndOptions) {
  MakeNames({"B", "A"});
  vx::MakeIndex("NAMES", NameKey());
  // A name with its own extension keeps it, while NAMES alone becomes NAMES.IND, so these are two
  // files.
  vx::MakeIndex("NAMES.X", NameKey());
  const struct {
    const char* spec;
    const char* file;
    bool cache;
  } cases[] = {
      {"NAMES", "NAMES.IND", true},
      {"names.ind nocache", "NAMES.IND", false},
      {"  NAMES.X   ", "NAMES.X", true},
      {"NAMES NoCache", "NAMES.IND", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    // Each case opens over the index the previous one left in slot 1. The second names the same
    // file as the first and is accepted, because it replaces that slot instead of adding another.
    vx::Set_Index_To(c.spec, NameKey(), 1);
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    EXPECT_EQ(hooks().slotFileName(1), Full(c.file));
    EXPECT_EQ(vx::ind::area().cache != nullptr, c.cache);
    EXPECT_EQ(vx::RecNo(), 2u);  // slot 1 moves the table to its first entry
  }
  // An empty specification closes the slot; an empty slot closes quietly.
  vx::Set_Index_To("NAMES.X", NameKey(), 3);
  vx::Set_Index_To("   ", NameKey(), 3);
  EXPECT_EQ(vx::ErrorCode(), 0);
  EXPECT_FALSE(hooks().slotOpen(3));
  vx::Set_Index_To("", NameKey(), 3);
  EXPECT_EQ(vx::ErrorCode(), 0);
  EXPECT_TRUE(hooks().slotOpen(1));
}

TEST_F(OpenTest, OpeningErrorsLeaveTheSlotEmpty) {
  MakeNames({"B", "A"});
  vx::MakeIndex("NAMES", NameKey());
  vx::Set_Index_To("NAMES", NameKey(), 1);

  // Slot 1 already has this file; the lower-case name must be recognised as the same one.
  vx::Set_Index_To("names.ind", NameKey(), 2);
  EXPECT_EQ(vx::ErrorCode(), vx::Err::InvalidParameter);
  EXPECT_EQ(vx::ErrorMessage(), "Index file already open: " + Full("NAMES.IND") + " for " + std::string("NAMES.DBF") +
                                    "\n\rAttempting to set index of same name for " + std::string("NAMES.DBF") +
                                    ". [Index_On]");
  EXPECT_FALSE(hooks().slotOpen(2));
  EXPECT_TRUE(hooks().slotOpen(1));
  EXPECT_CLEAN(vx::CheckIndex(1));
  // The same file under another spelling of its path is the same file.
  std::string sub = dir_.filename().string();
  for (const std::string& other : std::vector<std::string>{"./NAMES", "../" + sub + "/names.ind", (dir_ / "." / "NAMES").string()}) {
    SCOPED_TRACE(other);
    vx::Set_Index_To(other, NameKey(), 2);
    EXPECT_EQ(vx::ErrorCode(), vx::Err::InvalidParameter);
    EXPECT_FALSE(hooks().slotOpen(2));
    // Building over an open index is refused as well, with a different code from opening it twice.
    vx::MakeIndex(other, NameKey());
    EXPECT_EQ(vx::ErrorCode(), vx::Err::FileInUse);
  }

  // The messages show the specification in upper case without its option, so "a nocache" appears
  // as A. The third case names a file that is already open, yet the missing key maker is what gets
  // reported.
  const struct {
    int order;
    vx::KeyMaker km;
    const char* spec;
    int code;
    std::string message;
  } cases[] = {
      {0, NameKey(), "x", vx::Err::InvalidParameter, "Index Order parameter out of range [Set_Index_To(<>,X,0)]"},
      {17, NameKey(), "a nocache", vx::Err::InvalidParameter,
       "Index Order parameter out of range [Set_Index_To(<>,A,17)]"},
      {2, {}, "NAMES", vx::Err::InvalidParameter,
       "Attempt to open index with NIL KeyMaker. [SET_INDEX_TO(<>,NAMES,2)]"},
      {2, NameKey(), "MISSING", vx::Err::FileNotFound, "Unable to open index: " + Full("MISSING.IND")},
  };
  for (const auto& c : cases) {
    vx::Set_Index_To(c.spec, c.km, c.order);
    EXPECT_EQ(vx::ErrorCode(), c.code) << c.spec;
    EXPECT_EQ(vx::ErrorMessage(), c.message);
  }

  // A key maker whose key has the wrong length.
  vx::CloseIndexes();
  // SHORT has 5 characters, while the index was built on NAME with keys of 10.
  vx::Set_Index_To("NAMES", [] { return std::string("SHORT"); }, 1);
  EXPECT_EQ(vx::ErrorCode(), vx::Err::InvalidSize);
  EXPECT_EQ(vx::ErrorMessage(), "Incorrect keylength returned by user defined key maker.\r\nExpected Length=  10\r\n"
                                "Key= [SHORT] " + Full("NAMES.IND") + " [Set_Index_To]");
  EXPECT_FALSE(hooks().slotOpen(1));
  // The refused open must not leave an end node behind either.
  EXPECT_EQ(vx::ind::area().endNode, nullptr);

  // Record count mismatch.
  AppendName("C");
  vx::Set_Index_To("NAMES", NameKey(), 1);
  EXPECT_EQ(vx::ErrorCode(), vx::Err::CorruptIndex);
  EXPECT_EQ(vx::ErrorMessage(), "Index file corrupted. \r\nRecord count mismatch between " + Full("NAMES.IND") +
                                    " and " + std::string("NAMES.DBF"));
  EXPECT_FALSE(hooks().slotOpen(1));

  vx::USE("");
  vx::Set_Index_To("NAMES", NameKey(), 1);
  EXPECT_EQ(vx::ErrorCode(), vx::Err::NoDatabase);
  EXPECT_EQ(vx::ErrorMessage(), "Attempt to open NAMES index file with no DBF file open. [SET_INDEX_TO(<>,NAMES,1)]");
}

TEST_F(OpenTest, SetOrderToRearrangesFromTheOpeningSlots) {
  // Record 1 is C, 2 is A and 3 is B: ascending order is 2, 3, 1 and descending order 1, 3, 2.
  MakeNames({"C", "A", "B"});
  for (auto* n : {"ONE", "TWO", "THREE"}) vx::MakeIndex(n, NameKey());
  vx::MakeIndex("REV DESCENDING", NameKey());
  vx::Set_Index_To("ONE", NameKey(), 1);
  vx::Set_Index_To("REV DESCENDING", NameKey(), 2);
  vx::Set_Index_To("THREE", NameKey(), 3);
  vx::SET_ORDER_TO(3);
  EXPECT_EQ(hooks().slotFileName(1), Full("THREE.IND"));
  EXPECT_EQ(hooks().slotFileName(3), Full("ONE.IND"));
  // Counted from the opening slots ONE, REV, THREE, order 2 gives REV, ONE, THREE. Swapping within
  // the arrangement left by order 3 would give REV, THREE, ONE instead.
  vx::SET_ORDER_TO(2);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_EQ(vx::CurrentOrder(), 2);
  EXPECT_EQ(hooks().slotFileName(1), Full("REV.IND"));
  EXPECT_EQ(hooks().slotFileName(2), Full("ONE.IND"));
  EXPECT_EQ(hooks().slotFileName(3), Full("THREE.IND"));
  EXPECT_FALSE(hooks().slotAscending(1));
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{1, 3, 2}));
  // At end of file the new order stays at end of file.
  vx::GO(vx::RecCount() + 1);
  vx::SET_ORDER_TO(1);
  EXPECT_TRUE(vx::dEOF());
  vx::SKIP(-1);
  EXPECT_EQ(vx::RecNo(), 1u);  // C is last in ascending order
  // Otherwise the table stays on its record and the new index follows it.
  vx::GO(3);
  // From B, record 3, the descending index goes on to A, record 2; the ascending one would have
  // gone to C, record 1.
  vx::SET_ORDER_TO(2);
  EXPECT_EQ(vx::RecNo(), 3u);
  vx::SKIP(1);
  EXPECT_EQ(vx::RecNo(), 2u);
  for (int s = 1; s <= 3; ++s) EXPECT_CLEAN(vx::CheckIndex(s));

  // Order 17 is invalid as a number, while 4 is acceptable but names an empty slot, hence the
  // different codes.
  const struct {
    int order;
    int code;
    std::string message;
  } cases[] = {
      {17, vx::Err::InvalidParameter,
       "Invalid Index Order Specified: SET_ORDER_TO. (DBF=" + std::string("NAMES.DBF") + ") [SET_ORDER_TO(17)]"},
      {4, vx::Err::IndexNotOpen, "Index not open.. (DBF=" + std::string("NAMES.DBF") + ") [SET_ORDER_TO(4)]"},
  };
  for (const auto& c : cases) {
    vx::SET_ORDER_TO(c.order);
    EXPECT_EQ(vx::ErrorCode(), c.code);
    EXPECT_EQ(vx::ErrorMessage(), c.message);
  }
  vx::CloseIndexes();
  EXPECT_EQ(vx::CurrentOrder(), 0);
  // With no index open at all the code is the same as for an empty slot, but the message differs.
  vx::SET_ORDER_TO(2);
  EXPECT_EQ(vx::ErrorCode(), vx::Err::IndexNotOpen);
  EXPECT_EQ(vx::ErrorMessage(), "No primary index active. (DBF=" + std::string("NAMES.DBF") + ") [SET_ORDER_TO(2)]");
}

TEST_F(OpenTest, LowMemoryOpensWithoutCacheAndCacheSavesReads) {
  MakeNames({"B", "A", "C"});
  vx::MakeIndex("NAMES", NameKey());
  // Leaves 30000 bytes beyond what is taken: the index must still open and walk correctly, only
  // without a cache.
  vx::SetMemoryBudget(vx::MemTaken() + 30000);
  vx::Set_Index_To("NAMES", NameKey(), 1);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  EXPECT_EQ(vx::ind::area().cache, nullptr);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{2, 1, 3}));

  vx::SetMemoryBudget(size_t(64) << 20);
  vx::Set_Index_To("NAMES", NameKey(), 1);
  ASSERT_NE(vx::ind::area().cache, nullptr);
  // This first FIND comes before the counter is noted, so the reads that fill the cache are not
  // held against the later moves.
  vx::FIND("C");
  long before = vx::ind::engine().nodeReads;
  vx::GoTop();
  vx::FIND("C");
  vx::GoBottom();
  EXPECT_EQ(vx::ind::engine().nodeReads, before);  // every node was read once, into the cache

  vx::Set_Index_To("NAMES NOCACHE", NameKey(), 1);
  before = vx::ind::engine().nodeReads;
  vx::FIND("C");
  EXPECT_GT(vx::ind::engine().nodeReads, before);
}

TEST_F(OpenTest, HeaderReachesTheFileAtCloseOrAtOnceUnderWriteThrough) {
  // Alone on a file system without locks the header may wait for the
  // close; a shared index writes it with every change (below).
  vx::SetRangeLocksDisabled(true);
  MakeNames({"B"});
  vx::Index_On("NAMES", NameKey());
  AppendName("A");
  vx::SetRangeLocksDisabled(false);
  // The append has added a second entry, but the header on disk still holds the count from the
  // build.
  EXPECT_EQ(IndexFile::Read("NAMES.IND").header.entryCount, 1);
  vx::CloseIndexes();
  IndexFile f = IndexFile::Read("NAMES.IND");
  EXPECT_EQ(f.header.entryCount, 2);
  // A is record 2 and sorts before B, so it became the first entry.
  EXPECT_EQ(f.header.firstRec, 2);

  vx::SetWriteThrough(true);
  vx::Set_Index_To("NAMES", NameKey(), 1);
  // The digit 0 sorts below the letters, so record 3 becomes the new first entry and the header
  // must change.
  AppendName("0");
  EXPECT_EQ(IndexFile::Read("NAMES.IND").header.firstRec, 3);
  EXPECT_EQ(IndexFile::Read("NAMES.IND").header.entryCount, 3);
  // TearDown does not reset this setting, so it is switched off here to keep it from reaching
  // later tests.
  vx::SetWriteThrough(false);
}

TEST_F(OpenTest, ASharedIndexCountsItsChangesInTheHeader) {
  MakeNames({"B"});
  vx::Index_On("NAMES", NameKey());
  ASSERT_TRUE(vx::TableShared());
  // Taken after the build, so that the comparison below covers the append alone: one append adds
  // one to the count.
  const uint32_t changes = IndexFile::Read("NAMES.IND").header.changes;
  AppendName("A");
  IndexFile f = IndexFile::Read("NAMES.IND");
  EXPECT_EQ(f.header.entryCount, 2) << "written with the change, not at the close";
  EXPECT_EQ(f.header.firstRec, 2);
  EXPECT_EQ(f.header.changes, changes + 1);
}

TEST_F(OpenTest, ABuildWaitsUntilNoOtherProgramHasTheIndexOpen) {
  MakeNames({"B", "A"});
  vx::Index_On("NAMES", NameKey());
  // With the index closed in this program, a refusal can only come from the lock taken below.
  vx::CloseIndexes();
  const std::string before = ReadFile("NAMES.IND");
  vx::File other;  // another program with the index open
  ASSERT_EQ(other.open("NAMES.IND", vx::FileMode::Read), 0);
  ASSERT_EQ(vx::LockRange(other, vx::ind::IndexOpenLockByte, 1, vx::LockKind::Shared, false), 0);
  vx::MakeIndex("NAMES", NameKey());
  EXPECT_EQ(vx::ErrorCode(), vx::Err::FileInUse);
  EXPECT_NE(vx::ErrorMessage().find("is open in another program"), std::string::npos) << vx::ErrorMessage();
  // A refused build must leave the existing file unchanged, byte for byte.
  EXPECT_EQ(ReadFile("NAMES.IND"), before);
  // Closing the file gives up its lock, and the same build then goes through.
  other.close();
  vx::MakeIndex("NAMES", NameKey());
  EXPECT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
}

TEST_F(OpenTest, ClosingTheTableClosesItsIndexes) {
  MakeNames({"B", "A"});
  vx::Index_On("NAMES", NameKey());
  vx::USE("");
  // The table is reopened with a different record object; NameKey still works because it asks for
  // the current record when it is called.
  vx::Record again;
  vx::USE("NAMES", again);
  EXPECT_EQ(vx::CurrentOrder(), 0);
  vx::Set_Index_To("NAMES", NameKey(), 1);
  EXPECT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
}

}  // namespace
}  // namespace vxtest
