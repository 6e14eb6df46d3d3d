// The table layer driven by an index through IndexHooks. The stand-in
// index keeps an order of record numbers and the engine's Bof/Eof rules:
// a step from the last entry sets Eof without moving, a step back from
// the first sets Bof without moving.
#include "tests/table/table_fixture.h"

using namespace vx;
using vxtest::TableTest;
using vxtest::WalkBackward;
using vxtest::WalkForward;

namespace {

class OrderIndex : public IndexHooks {
 public:
  static constexpr int End = -1;
  std::vector<uint32_t> order;
  int pos = End;
  bool bofFlag = false, eofFlag = false, foundFlag = false;
  int appends = 0, replaces = 0, captures = 0, closes = 0, reindexes = 0, syncs = 0;

  bool indexActive() override { return true; }
  uint32_t goTop() override {
    bofFlag = eofFlag = order.empty();
    pos = order.empty() ? End : 0;
    return order.empty() ? 0 : order[0];
  }
  uint32_t goBottom() override {
    bofFlag = eofFlag = order.empty();
    pos = order.empty() ? End : static_cast<int>(order.size()) - 1;
    return order.empty() ? 0 : order.back();
  }
  uint32_t skipNext() override {
    EXPECT_NE(pos, End) << "never asked to step on from the end";
    if (pos == static_cast<int>(order.size()) - 1) {
      eofFlag = true;
      bofFlag = false;
      return order[pos];
    }
    bofFlag = eofFlag = false;
    return order[++pos];
  }
  uint32_t skipPrev() override {
    eofFlag = false;
    if (pos == End) pos = static_cast<int>(order.size());
    else if ((bofFlag = pos == 0)) return order[0];
    return order[--pos];
  }
  bool bof() override { return bofFlag; }
  bool eof() override { return eofFlag; }
  void setBof() override { bofFlag = true; }
  void setEof() override { eofFlag = true; }
  void syncIndex() override {
    ++syncs;
    if (RecNo() > RecCount()) {
      pos = End;
      eofFlag = true;
      return;
    }
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == RecNo()) pos = static_cast<int>(i);
  }
  void captureKeys() override { ++captures; }
  bool anyIndexOpen() override { return true; }
  void appendHook() override {
    ++appends;
    order.insert(order.begin(), RecNo());  // new records sort first
    pos = 0;
  }
  void replaceHook() override { ++replaces; }
  void closeIndexes() override { ++closes; }
  void reindex() override {
    ++reindexes;
    order.clear();
    for (uint32_t r = RecCount(); r >= 1; --r) order.push_back(r);
  }
  bool slotOpen(int slot) override { return slot == 1; }
  std::string slotFileName(int) override { return "TEST.IND"; }
  bool slotSoundex(int) override { return false; }
  bool slotAscending(int) override { return true; }
  std::string slotKey(int) override { return {}; }
  bool found() override { return foundFlag; }
  void setFound(bool f) override { foundFlag = f; }
};

}  // namespace

TEST_F(TableTest, MovementFollowsTheControllingIndex) {
  MakePeople({"A", "B", "C", "D", "E"});
  OrderIndex index;
  index.order = {3, 1, 5, 2, 4};
  SetIndexHooks(&index);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{3, 1, 5, 2, 4}));
  EXPECT_EQ(WalkBackward(), (std::vector<uint32_t>{4, 2, 5, 1, 3}));
  // Hidden deleted records at both ends of the order and inside it.
  for (uint32_t r : {3u, 4u, 5u}) {
    GO(r);
    DeleteRec();
  }
  SetDeletedHidden(true);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(WalkBackward(), (std::vector<uint32_t>{2, 1}));
  GoTop();
  SKIP(-1);
  EXPECT_TRUE(dBOF());
  EXPECT_EQ(RecNo(), 1u);
  GoBottom();
  SKIP(1);
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(RecNo(), 6u);
  EXPECT_TRUE(index.eofFlag);
  SKIP(-1);  // from the end back to the last visible in index order
  EXPECT_EQ(RecNo(), 2u);
  // GO by number tells the index where the table is.
  int syncs = index.syncs;
  GO(5);
  EXPECT_EQ(index.syncs, syncs + 1);
  EXPECT_EQ(index.pos, 2);
}

TEST_F(TableTest, IndexHearsOfAppendReplacePackAndClose) {
  MakePeople({"A", "B", "C"});
  OrderIndex index;
  index.order = {1, 2, 3};
  SetIndexHooks(&index);
  ClearRecord();
  rec.setText("NAME", "D");
  Append();
  EXPECT_EQ(index.appends, 1);
  EXPECT_EQ(RecNo(), 4u);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{4, 1, 2, 3}));
  GO(2);
  int captures = index.captures;
  rec.setText("NAME", "B2");
  Replace();
  EXPECT_EQ(index.replaces, 1);
  EXPECT_GT(index.captures, captures);
  DeleteRec();
  Pack();
  EXPECT_EQ(index.reindexes, 1);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{3, 2, 1}));
  GoTop();
  EXPECT_EQ(rec.text("NAME"), "D         ");
  USE("");
  EXPECT_EQ(index.closes, 1);
}

// What the engine finds when each hook runs: the record already on disk
// and counted for the append and replace hooks, keys captured last.
TEST_F(TableTest, HooksRunInTheOrderTheEngineReliesOn) {
  struct LoggingIndex : OrderIndex {
    std::vector<std::string> log;
    void note(const std::string& what) {
      std::string disk = RecNo() <= RecCount() ? Peek(1, RecNo()).substr(0, 2) : "--";
      log.push_back(what + " " + std::to_string(RecNo()) + "/" + std::to_string(RecCount()) + " " + disk);
    }
    void syncIndex() override { note("sync"); OrderIndex::syncIndex(); }
    void captureKeys() override { note("capture"); }
    void appendHook() override { note("append"); OrderIndex::appendHook(); }
    void replaceHook() override { note("replace"); }
  };
  MakePeople({"A", "B"});
  LoggingIndex index;
  index.order = {1, 2};
  SetIndexHooks(&index);
  ClearRecord();
  rec.setText("NAME", "C");
  Append();
  GO(2);
  rec.setText("NAME", "B2");
  Replace();
  GO(1);
  SKIP(-1);  // the appended record sorts first
  SKIP(3);
  EXPECT_EQ(index.log, (std::vector<std::string>{
                           "append 3/3 C ", "capture 3/3 C ",    // Append
                           "sync 2/3 B ", "capture 2/3 B ",      // GO 2
                           "replace 2/3 B2", "capture 2/3 B2",   // Replace
                           "sync 1/3 A ", "capture 1/3 A ",      // GO 1
                           "capture 3/3 C ",                     // SKIP -1 in index order
                           "sync 4/3 --", "capture 4/3 --"}));  // SKIP past the end
}

TEST_F(TableTest, AfterMoveCallbackRunsWithFoundKept) {
  MakePeople({"A", "B"});
  OrderIndex index;
  index.order = {1, 2};
  SetIndexHooks(&index);
  std::vector<uint32_t> seen;
  SetAfterMove([&] {
    seen.push_back(RecNo());
    index.foundFlag = false;  // as a callback that searches would
    GO(1);                    // and moves: no endless recursion
  });
  index.foundFlag = true;
  GO(2);
  EXPECT_TRUE(index.foundFlag);
  EXPECT_EQ(seen, std::vector<uint32_t>{2});
  // The engine's own walks move without telling anyone.
  seen.clear();
  int syncs = index.syncs;
  EXPECT_TRUE(LoadRecord(2));
  EXPECT_EQ(RecNo(), 2u);
  EXPECT_EQ(rec.text("NAME"), "B         ");
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(index.syncs, syncs);
  SetAfterMove({});
  EXPECT_FALSE(GetAfterMove());
}

// A damaged index whose order runs in a circle (1, 2, 1, 2, ...) never
// reaching record 3: a walk over the invisible records 1 and 2 ends with
// an error instead of running for ever.
TEST_F(TableTest, IndexOrderRunningInACircleIsReported) {
  struct CircleIndex : OrderIndex {
    int calls = 0;
    uint32_t step() {
      if (++calls > 1000) eofFlag = bofFlag = true;  // keeps a failing test from hanging
      pos = 1 - pos;
      return order[pos];
    }
    uint32_t skipNext() override { return step(); }
    uint32_t skipPrev() override { return step(); }
    uint32_t goBottom() override { return goTop(); }
  };
  MakePeople({"A", "B", "C"});
  for (uint32_t r : {1u, 2u}) {
    GO(r);
    DeleteRec();
  }
  SetDeletedHidden(true);
  CircleIndex index;
  index.order = {1, 2, 3};
  SetIndexHooks(&index);
  for (auto move : {+[] { GoTop(); }, +[] { GoBottom(); }, +[] { GO(1); SKIP(1); },
                    +[] { GO(2); SKIP(-1); }}) {
    index.calls = 0;
    index.pos = 0;
    ClearError();
    move();
    EXPECT_EQ(ErrorCode(), Err::CorruptIndex) << index.calls;
    EXPECT_NE(ErrorMessage().find("PEOPLE.DBF"), std::string::npos) << ErrorMessage();
    EXPECT_LE(index.calls, 4);
  }
}

// Random tables, deletions, filters and orders against a model: the
// visible records in order, and where SKIP n lands.
TEST_F(TableTest, MovementAgreesWithAModel) {
  unsigned seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  srand(seed);
  for (int round = 0; round < 150; ++round) {
    int n = rand() % 8;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(std::string(1, static_cast<char>('A' + rand() % 4)));
    MakePeople(names);
    std::vector<bool> deleted(n + 1);
    for (int r = 1; r <= n; ++r)
      if (rand() % 3 == 0) {
        GO(r);
        DeleteRec();
        deleted[r] = true;
      }
    bool hide = rand() % 2;
    char hidden = static_cast<char>('A' + rand() % 5);  // 'E': the filter hides nothing
    SetDeletedHidden(hide);
    Set_Filter_To([&] { return rec.text("NAME")[0] != hidden; });
    OrderIndex index;
    bool indexed = rand() % 2;
    for (int r = 1; r <= n; ++r) index.order.push_back(r);
    if (indexed) {
      for (int i = n - 1; i > 0; --i) std::swap(index.order[i], index.order[rand() % (i + 1)]);
      SetIndexHooks(&index);
    }
    std::vector<uint32_t> model;
    for (uint32_t r : index.order)
      if (!(hide && deleted[r]) && names[r - 1][0] != hidden) model.push_back(r);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(WalkForward(), model);
    std::vector<uint32_t> back(model.rbegin(), model.rend());
    EXPECT_EQ(WalkBackward(), back);

    long p = 0;  // index into model; model.size() is end of file
    GoTop();
    for (int step = 0; step < 12; ++step) {
      int k = rand() % 7 - 3;
      SKIP(k);
      bool bof = false;
      if (model.empty()) {
        p = 0;
      } else if (k > 0) {
        p = std::min<long>(p + k, static_cast<long>(model.size()));
      } else if (k < 0) {
        p += k;
        if (p < 0) {
          p = 0;
          bof = true;
        }
      }
      bool end = p == static_cast<long>(model.size());
      ASSERT_EQ(dEOF(), end) << "step " << step << " SKIP " << k;
      ASSERT_EQ(RecNo(), end ? RecCount() + 1 : model[p]) << "step " << step << " SKIP " << k;
      if (k < 0 && !model.empty()) {
        ASSERT_EQ(dBOF(), bof) << "step " << step;
      }
    }
    SetIndexHooks(nullptr);
    CloseDatabases();
  }
}
