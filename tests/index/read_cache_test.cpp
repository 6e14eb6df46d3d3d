// Walks over an index file several times larger than its read cache, so
// that blocks are brought in and reused while the walk runs, with key
// changes written between the walks.
#include <algorithm>
#include <random>
#include <set>

#include "tests/index/index_fixture.h"

using vxtest::IndexTest;
using vxtest::WalkBackward;
using vxtest::WalkForward;

namespace {

class ReadCacheTest : public IndexTest {
 protected:
  // Record numbers in key order, from the names as they stand.
  std::vector<uint32_t> Expected() const {
    std::vector<std::pair<std::string, uint32_t>> keyed;
    for (uint32_t r = 1; r <= names_.size(); ++r) keyed.emplace_back(names_[r - 1], r);
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> order;
    for (auto& k : keyed) order.push_back(k.second);
    return order;
  }
  std::string FreshName() {
    for (;;) {
      std::string n;
      for (int i = 0; i < 10; ++i) n += char('A' + rng_() % 26);
      if (used_.insert(n).second) return n;
    }
  }

  std::mt19937 rng_{20};
  std::set<std::string> used_;
  std::vector<std::string> names_;
};

TEST_F(ReadCacheTest, WalksAgreeWithTheKeysWhileBlocksAreReused) {
  for (int i = 0; i < 4000; ++i) names_.push_back(FreshName());
  MakeNames(names_);
  vx::MakeIndex("NAMES", NameKey());
  // Room for two 32 KiB blocks of a file of almost four.
  vx::SetMemoryBudget(vx::MemTaken() + (size_t(1) << 20) + 300000);
  vx::Set_Index_To("NAMES NOCACHE", NameKey(), 1);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  ASSERT_GT(vxtest::ReadFile("NAMES.IND").size(), size_t(3 * 32768));

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<uint32_t> order = Expected();
    EXPECT_EQ(WalkForward(), order);
    std::reverse(order.begin(), order.end());
    EXPECT_EQ(WalkBackward(), order);
    for (int k = 0; k < 50; ++k) {
      uint32_t r = 1 + rng_() % uint32_t(names_.size());
      names_[r - 1] = FreshName();
      SetName(r, names_[r - 1]);
    }
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  }
}

// A walk in index order keeps the nodes above it; when the record it
// stands on gets a new key the tree changes under it, and the next step
// must go on from the record's new place, not from the nodes it kept.
TEST_F(ReadCacheTest, WalkGoesOnFromTheNewPlaceOfARecordChangedOnTheWay) {
  for (int i = 0; i < 3000; ++i) names_.push_back(FreshName());
  MakeNames(names_);
  vx::MakeIndex("NAMES", NameKey());
  vx::Set_Index_To("NAMES", NameKey(), 1);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  std::set<std::pair<std::string, uint32_t>> order;
  for (uint32_t r = 1; r <= names_.size(); ++r) order.emplace(names_[r - 1], r);

  int steps = 0;
  vx::GoTop();
  auto at = order.begin();
  while (!vx::dEOF() && steps < 20000) {
    ASSERT_NE(at, order.end());
    ASSERT_EQ(vx::RecNo(), at->second) << "step " << steps;
    if (++steps % 7 == 0) {
      const uint32_t r = vx::RecNo();
      order.erase(at);
      names_[r - 1] = FreshName();
      at = order.emplace(names_[r - 1], r).first;
      SetName(r, names_[r - 1]);
      ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    }
    vx::SKIP(1);
    ++at;
  }
  EXPECT_EQ(at, order.end());
  EXPECT_CLEAN(vx::CheckIndexFile("NAMES.IND", NameKey()));
}

}  // namespace
