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

}  // namespace
