// Trees kept in balance by insertions: keys arriving in order, ascending
// and complemented, with and without the node cache, and runs of equal
// keys, which stay to the right of one another in the order they came.
#include <algorithm>
#include <cmath>

#include "index_fixture.h"

namespace vxtest {
namespace {

class BalanceTest : public IndexTest {
 protected:
  // The depth of the deepest node, from the parent links on disk.
  static int Depth(const std::string& file) {
    const IndexFile f = IndexFile::Read(file);
    int deepest = 0;
    for (size_t n = 1; n < f.nodes.size(); ++n) {
      int depth = 0;
      for (int32_t at = int32_t(n); f.nodes[size_t(at)].parent != 0 && depth <= int(f.nodes.size()); ++depth)
        at = f.nodes[size_t(at)].parent;
      deepest = std::max(deepest, depth);
    }
    return deepest;
  }
};

TEST_F(BalanceTest, KeysAddedInOrderKeepEveryTreeShallow) {
  MakeNames({"M"});
  const std::pair<const char*, vx::KeyMaker> specs[] = {
      {"ASC", AppKey()}, {"DESC DESCENDING", AppKey()}, {"BYNAME NOCACHE", NameKey()}};
  for (const auto& [spec, key] : specs) vx::MakeIndex(spec, key);
  int slot = 1;
  for (const auto& [spec, key] : specs) vx::Set_Index_To(spec, key, slot++);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  constexpr int Added = 3000;
  for (int i = 0; i < Added; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "N%05d", i);
    AppendName(name);
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  }
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(vx::CheckIndex(s), std::vector<std::string>{}) << s;
  std::vector<uint32_t> ascending;
  for (uint32_t r = 1; r <= Added + 1; ++r) ascending.push_back(r);
  EXPECT_EQ(WalkForward(), ascending) << "M sorts before every N";
  vx::SET_ORDER_TO(2);
  std::vector<uint32_t> descending = ascending;
  std::reverse(descending.begin(), descending.end());
  EXPECT_EQ(WalkForward(), descending);
  vx::CloseIndexes();
  // A build of 3,001 entries is 12 deep.
  for (const char* file : {"ASC.IND", "DESC.IND", "BYNAME.IND"}) EXPECT_LE(Depth(file), 24) << file;
}

// Seven keys in order make a chain one deeper than seven entries allow:
// the whole tree is written again, and it is then the file a build of the
// same table writes, node for node.
TEST_F(BalanceTest, AWholeTreeWrittenAgainIsWhatABuildWrites) {
  MakeNames({"A"});
  vx::MakeIndex("KEPT", AppKey());
  vx::Set_Index_To("KEPT", AppKey(), 1);
  for (const char* name : {"B", "C", "D", "E", "F"}) AppendName(name);
  const std::string chain = ReadFile("KEPT.IND");
  AppendName("G");
  vx::MakeIndex("BUILT", AppKey());
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  const std::string kept = ReadFile("KEPT.IND"), built = ReadFile("BUILT.IND");
  const size_t node = 19 + vx::ind::NodeOverhead;
  ASSERT_EQ(kept.size(), built.size());
  EXPECT_EQ(kept.substr(node), built.substr(node)) << "every node as the build wrote it";
  EXPECT_EQ(IndexFile::Read("KEPT.IND").nodes[1].recordNo, 4) << "D, the middle entry, at the root";
  EXPECT_NE(chain.substr(node), built.substr(node, chain.size() - node)) << "six entries were still a chain";
}

TEST_F(BalanceTest, EqualKeysStayInTheOrderTheyCame) {
  MakeNames({"B"});
  vx::MakeIndex("BYNAME", NameKey());
  vx::Set_Index_To("BYNAME", NameKey(), 1);
  std::vector<std::pair<std::string, uint32_t>> model{{"B", 1}};
  for (int i = 0; i < 600; ++i) {
    // Runs of one name between names that arrive in order.
    const std::string name = i % 50 < 30 ? "SAME" : "Z" + std::to_string(1000 + i);
    AppendName(name);
    model.emplace_back(Pad(name, 10), vx::RecNo());
  }
  EXPECT_EQ(vx::CheckIndex(1), std::vector<std::string>{});
  std::stable_sort(model.begin(), model.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<uint32_t> want;
  for (const auto& m : model) want.push_back(m.second);
  EXPECT_EQ(WalkForward(), want);
}

}  // namespace
}  // namespace vxtest
