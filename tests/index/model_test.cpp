// Random appends, key changes, deletes, recalls and packs on a table with
// three open indexes, compared after every step with a sorted reference of
// (key, record) per index and the table's rows, and the integrity check
// run on each index. Set VX_INDEX_SEED to replay a seed.
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "index/keys.h"
#include "index_fixture.h"

namespace vxtest {
namespace {

using Entries = std::vector<std::pair<std::string, uint32_t>>;

// Replays random table operations against a plain in-memory copy and compares the two. A
// ModelIndex holds the entries one index should have, and Run keeps three of them beside the
// table's rows and a set of deleted records. Each step changes the table first and the model
// second, then reads the index files from disk and compares them entry by entry. Keys come from
// the table's current record, so the model can only be updated while the table stands on the
// record concerned.
struct ModelIndex {
  std::string file;
  std::string spec;
  vx::KeyMaker keyMaker;
  bool descending = false;
  std::multimap<std::string, uint32_t> entries;

  // Reads the current record through the key maker, so the caller must have gone to the right
  // record first. A descending index stores complemented keys in ascending order, which lets one
  // multimap ordering serve both directions.
  std::string key() const {
    std::string k = keyMaker();
    return descending ? vx::Complement(k) : k;
  }
  Entries list() const { return Entries(entries.begin(), entries.end()); }
  // A multimap puts a new entry after those with an equal key, so equal keys stay in order of
  // arrival: BAKER added for record 5 and then for record 2 lists 5, 2.
  void insert(const std::string& k, uint32_t r) { entries.emplace(k, r); }
  // Equal keys are common here, so the entry is picked by record number within the range of the
  // key; erasing by key alone would drop the other records too.
  void erase(const std::string& k, uint32_t r) {
    auto range = entries.equal_range(k);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == r) {
        entries.erase(it);
        return;
      }
    ADD_FAILURE() << "model lost record " << r;
  }
  // A freshly built index: by key, equal keys by record number.
  void rebuild() {
    // The list is sorted by (key, record) and put back in that order, so BAKER entries that
    // arrived as 5, 2 become 2, 5, as a fresh build has them.
    Entries all = list();
    std::stable_sort(all.begin(), all.end());
    entries.clear();
    for (auto& e : all) entries.emplace(e);
  }
};

class ModelTest : public IndexTest {
 protected:
  void Run(uint32_t seed, int steps) {
    // Printed before the first step and flushed by endl, so the seed is known even if the run ends
    // abruptly.
    std::cout << "index model seed " << seed << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    // Chosen to collide: BAKER is listed twice, SMITH begins SMITHERS, and the empty name gives a
    // key of blanks.
    const char* names[] = {"ADAMS", "BAKER", "BAKER", "CLARK", "SMITH", "SMITHERS", "ZED", ""};
    const char* cities[] = {"ROME", "PARIS", "OSLO", "LIMA", "ROME"};

    MakeNames({});
    std::vector<ModelIndex> ix(3);
    ix[0] = {"BYNAME", "BYNAME", NameKey(), false, {}};
    ix[1] = {"BYCITY", "BYCITY DESCENDING", CityKey(), true, {}};
    ix[2] = {"BYAPP", "BYAPP NOCACHE", AppKey(), false, {}};
    for (auto& m : ix) vx::MakeIndex(m.spec, m.keyMaker);
    for (int s = 0; s < 3; ++s) vx::Set_Index_To(ix[size_t(s)].spec, ix[size_t(s)].keyMaker, s + 1);
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    std::vector<int> controlling{0, 1, 2};  // model index in each slot
    std::vector<std::pair<std::string, std::string>> rows;  // NAME and CITY of record i + 1
    std::set<uint32_t> deleted;
    auto row = [&] { return std::make_pair(rec.text("NAME"), rec.text("CITY")); };

    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      int op = pick(24);
      uint32_t count = vx::RecCount();
      // An empty table forces an append, since the other branches need a record and pick(0) would
      // divide by zero.
      if (op < 7 || count == 0) {
        AppendName(names[pick(8)], cities[pick(5)]);
        rows.push_back(row());
        for (auto& m : ix) m.insert(m.key(), vx::RecNo());
      } else if (op < 17) {
        uint32_t r = uint32_t(pick(int(count))) + 1;
        vx::GO(r);
        std::vector<std::string> old;
        // The old keys must be taken before setText changes the record the key makers read.
        for (auto& m : ix) old.push_back(m.key());
        // Operations 7 to 9 change NAME alone, 10 and 11 both fields, 12 to 16 CITY alone.
        if (op < 12) rec.setText("NAME", names[pick(8)]);
        if (op >= 10) rec.setText("CITY", cities[pick(5)]);
        vx::Replace();
        rows[r - 1] = row();
        for (size_t i = 0; i < ix.size(); ++i) {
          std::string now = ix[i].key();
          // An entry whose key is unchanged keeps its place among equal keys; a changed one moves
          // behind those already there.
          if (now != old[i]) {
            ix[i].erase(old[i], r);
            ix[i].insert(now, r);
          }
        }
      } else if (op < 19) {
        int order = pick(3) + 1;
        vx::SET_ORDER_TO(order);
        // The slots go back to their opening order before the swap: order 3 gives 2, 1, 0, and a
        // following order 2 gives 1, 0, 2.
        controlling = {0, 1, 2};
        std::swap(controlling[0], controlling[size_t(order - 1)]);
      } else if (op == 19) {
        vx::REINDEX();
        for (auto& m : ix) m.rebuild();
      } else if (op < 23) {
        // A deleted record keeps its entries: only the mark changes.
        uint32_t r = uint32_t(pick(int(count))) + 1;
        vx::GO(r);
        if (deleted.erase(r)) {
          vx::RecallRec();
        } else {
          vx::DeleteRec();
          deleted.insert(r);
        }
        ASSERT_EQ(vx::Deleted(), deleted.count(r) == 1) << "record " << r;
      } else {
        // The records after a deleted one move down; every index is built
        // again over the table, equal keys in record order.
        vx::Pack();
        ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
        std::vector<std::pair<std::string, std::string>> kept;
        for (uint32_t r = 1; r <= rows.size(); ++r)
          if (!deleted.count(r)) kept.push_back(rows[r - 1]);
        rows = kept;
        deleted.clear();
        ASSERT_EQ(vx::RecCount(), rows.size());
        for (auto& m : ix) m.entries.clear();
        for (uint32_t r = 1; r <= rows.size(); ++r) {
          vx::GO(r);
          ASSERT_EQ(row(), rows[r - 1]) << "record " << r << " after the pack";
          ASSERT_FALSE(vx::Deleted()) << "record " << r << " after the pack";
          for (auto& m : ix) m.insert(m.key(), r);
        }
      }
      ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();

      for (int s = 1; s <= 3; ++s) {
        const ModelIndex& m = ix[size_t(controlling[size_t(s - 1)])];
        ASSERT_EQ(IndexFile::Read(m.file + ".IND").InOrder(), m.list()) << m.file;
        auto findings = vx::CheckIndex(s);
        ASSERT_TRUE(findings.empty()) << m.file << ": " << ::testing::PrintToString(findings);
      }
      if (step % 16 == 0) {
        const ModelIndex& m = ix[size_t(controlling[0])];
        std::vector<uint32_t> expected;
        for (auto& e : m.entries) expected.push_back(e.second);
        ASSERT_EQ(WalkForward(), expected);
        std::vector<uint32_t> back(expected.rbegin(), expected.rend());
        ASSERT_EQ(WalkBackward(), back);
      }
      // The prefix is cut from a name, so it only fits while BYNAME is the controlling index.
      if (step % 5 == 0 && controlling[0] == 0) {
        std::string prefix = std::string(names[pick(8)]).substr(0, size_t(pick(4) + 1));
        vx::FIND(prefix);
        // The first key not below the prefix is the only candidate: SMIT lands on SMITH, ahead of
        // SMITHERS, and on the earliest entry among equal ones. An empty prefix must find nothing.
        auto it = ix[0].entries.lower_bound(prefix);
        bool hit = !prefix.empty() && it != ix[0].entries.end() && it->first.compare(0, prefix.size(), prefix) == 0;
        ASSERT_EQ(vx::Found(), hit) << prefix;
        if (hit) {
          ASSERT_EQ(vx::RecNo(), it->second) << prefix;
        }
      }
    }
  }
};

TEST_F(ModelTest, RandomAppendsKeyChangesDeletesAndPacksMatchTheReference) {
  if (const char* s = std::getenv("VX_INDEX_SEED")) {
    Run(uint32_t(std::strtoul(s, nullptr, 10)), 400);
    return;
  }
  for (uint32_t seed : {1u, 2u, 3u, std::random_device{}()}) {
    Run(seed, 250);
    // A failed ASSERT leaves only Run, so the loop has to stop here itself.
    if (HasFatalFailure()) return;
    vx::CloseDatabases();
  }
}

}  // namespace
}  // namespace vxtest
