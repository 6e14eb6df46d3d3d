// Index files the fuzzer found faults with.
#include <string>
#include <vector>

#include "index/format.h"
#include "index/index.h"
#include "regress.h"

namespace vxtest {
namespace {

class IndexRegressTest : public RegressTest {
 protected:
  void SetUp() override {
    RegressTest::SetUp();
    vx::InitIndexEngine();
  }
  static vx::KeyMaker NameKey() {
    return [] { return vx::CurrentRecord()->text("NAME"); };
  }
  // NAMES.DBF (NAME C10) with these names and NAMES.IND over NAME, as the
  // engine builds it; returns the file's bytes.
  std::string Build(const std::vector<std::string>& names) {
    vx::CreateDbf("NAMES", {{"NAME", 'C', 10, 0}});
    vx::USE("NAMES", rec_);
    for (const auto& n : names) {
      vx::ClearRecord();
      rec_.setText("NAME", n);
      vx::Append();
    }
    vx::MakeIndex("NAMES", NameKey());
    EXPECT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    std::FILE* f = std::fopen("NAMES.IND", "rb");
    std::string bytes;
    char buf[4096];
    if (f) {
      bytes.assign(buf, std::fread(buf, 1, sizeof buf, f));
      std::fclose(f);
    }
    return bytes;
  }
  // Opens the index and walks it both ways, bounded; the first error's
  // code (0: none).
  int OpenAndWalk() {
    vx::ClearError();
    vx::Set_Index_To("NAMES", NameKey(), 1);
    if (vx::ErrorCode()) return vx::ErrorCode();
    int steps = 0;
    for (vx::GoTop(); !vx::dEOF() && vx::ErrorCode() == 0 && steps < 50; vx::SKIP(1)) ++steps;
    if (vx::ErrorCode()) return vx::ErrorCode();
    steps = 0;
    for (vx::GoBottom(); !vx::dBOF() && vx::ErrorCode() == 0 && steps < 50; vx::SKIP(-1)) ++steps;
    return vx::ErrorCode();
  }
  vx::Record rec_;
};

constexpr size_t NodeSize = 10 + vx::ind::NodeOverhead;  // key length 10

// A node whose NodeNo field does not name its own record. The engine
// takes the field as read: NodeNo -1 makes the node the end-of-file
// position (its key is then empty, and the backward step copies it from
// a null pointer: undefined behaviour, caught by the sanitizers), and any
// other wrong number makes climbs compare against, and writes go to, the
// wrong node, spreading the damage silently. The check that is missing:
// after reading record n, its NodeNo must be n, else "Index file
// corrupted" (loadNode / readRecord in index/engine.cpp).
TEST_F(IndexRegressTest, NodeWhoseNumberIsNotItsOwnIsDamage) {
  std::string good = Build({"B", "A", "C", "E", "D"});
  ASSERT_EQ(good.size(), 6 * NodeSize);
  vx::CloseDatabases();
  for (int32_t wrong : {-1, 4, 0x7FFFFFFF}) {
    for (int node : {2, 3, 5}) {
      std::string bad = good;
      Put32(bad, size_t(node) * NodeSize + vx::ind::NodeNodeNo, uint32_t(wrong));
      WriteBytes("NAMES.IND", bad);
      vx::USE("NAMES", rec_);
      int code = OpenAndWalk();
      EXPECT_TRUE(code == vx::Err::CorruptIndex || code == vx::Err::Internal)
          << "node " << node << " numbered " << wrong << ": " << code << " " << vx::ErrorMessage();
      vx::CloseDatabases();
    }
  }
}

// The fuzzer's input itself, over the table the index target makes for
// it (12 records, key length 15): node 10 is numbered -1. Walking back
// onto it and stepping on copies its empty key from a null pointer
// (KeptKey in index/navigate.cpp); the sanitizers stop the test there.
TEST_F(IndexRegressTest, FuzzedFileWithNodeNumberedAsTheEnd) {
  static const char* const names[] = {"B", "A", "C", "E", "D", "MILLER", "ADAMS", "A"};
  vx::CreateDbf("NAMES", {{"NAME", 'C', 10, 0}});
  vx::USE("NAMES", rec_);
  for (int i = 0; i < 12; ++i) {
    vx::ClearRecord();
    rec_.setText("NAME", names[i % 8] + (i >= 8 ? std::to_string(i) : ""));
    vx::Append();
  }
  std::string file = ReadInput("index_node_numbered_end.ind");
  ASSERT_EQ(file.size(), 13u * (15 + vx::ind::NodeOverhead));
  WriteBytes("NAMES.IND", file);
  vx::KeyMaker key15 = [] {
    std::string k = vx::CurrentRecord()->text("NAME");
    k.resize(15, ' ');
    return k;
  };
  vx::ClearError();
  vx::Set_Index_To("NAMES", key15, 1);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  int steps = 0;
  for (vx::GoTop(); !vx::dEOF() && vx::ErrorCode() == 0 && steps < 20; vx::SKIP(1)) ++steps;
  vx::ClearError();
  steps = 0;
  for (vx::GoBottom(); !vx::dBOF() && vx::ErrorCode() == 0 && steps < 20; vx::SKIP(-1)) ++steps;
  EXPECT_TRUE(vx::ErrorCode() == vx::Err::CorruptIndex || vx::ErrorCode() == vx::Err::Internal)
      << vx::ErrorCode() << " " << vx::ErrorMessage();
}

}  // namespace
}  // namespace vxtest
