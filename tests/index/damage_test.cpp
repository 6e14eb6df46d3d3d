// Damaged index files give their error and never crash or loop; the
// application can then rebuild them.
#include <gmock/gmock.h>

#include <random>

#include "index_fixture.h"

namespace vxtest {
namespace {

using vx::ind::putInt32;

class DamageTest : public IndexTest {
 public:
  // Names B, A, C, E, D built into NAMES.IND: root B (1), A (2), C... (3).
  void SetUpFile() {
    MakeNames({"B", "A", "C", "E", "D"});
    vx::MakeIndex("NAMES", NameKey());
    ASSERT_EQ(vx::ErrorCode(), 0);
    good_ = ReadFile("NAMES.IND");
  }
  // Writes a 32-bit field of node n (or of the header for n = 0).
  void Patch(int n, size_t offset, int32_t value) {
    std::string b = good_;
    putInt32(reinterpret_cast<uint8_t*>(b.data()) + size_t(n) * 31 + offset, value);
    WriteFile("NAMES.IND", b);
  }
  // Opens and uses the damaged file with errors returned; every walk is
  // bounded so that a loop shows as a failure, not a hang.
  int OpenAndUse() {
    vx::Set_Index_To("NAMES", NameKey(), 1);
    int code = vx::ErrorCode();
    if (code != 0) return code;
    int steps = 0;
    for (vx::GoTop(); !vx::dEOF() && vx::ErrorCode() == 0 && steps < 50; vx::SKIP(1)) ++steps;
    EXPECT_LT(steps, 50) << "walk did not end";
    if (vx::ErrorCode() != 0) return vx::ErrorCode();
    steps = 0;
    for (vx::GoBottom(); !vx::dBOF() && vx::ErrorCode() == 0 && steps < 50; vx::SKIP(-1)) ++steps;
    EXPECT_LT(steps, 50) << "walk did not end";
    if (vx::ErrorCode() != 0) return vx::ErrorCode();
    for (const char* k : {"A", "C", "E", "Q"}) {
      vx::FIND(k);
      if (vx::ErrorCode() != 0) return vx::ErrorCode();
      vx::SeekNearest(k);
      if (vx::ErrorCode() != 0) return vx::ErrorCode();
    }
    SetName(2, "F");
    return vx::ErrorCode();
  }
  void ExpectRebuildWorks() {
    vx::Index_On("NAMES", NameKey());
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    EXPECT_CLEAN(vx::CheckIndex(1));
  }
  std::string good_;
};

TEST_F(DamageTest, EachDamageGivesItsError) {
  SetUpFile();
  const std::string name = (dir_ / "NAMES.IND").string();
  const struct {
    const char* what;
    std::function<void(DamageTest&)> damage;
    int code;
    std::string message;  // empty: only the code is fixed
  } cases[] = {
      {"signature", [](DamageTest& t) { WriteFile("NAMES.IND", "2T" + t.good_.substr(2)); }, vx::Err::IndexVersion,
       "Index file version mismatch: " + name},
      {"count", [](DamageTest& t) { t.Patch(0, 13, 4); }, vx::Err::CorruptIndex,
       "Index file corrupted. \r\nRecord count mismatch between " + name + " and " + std::string("NAMES.DBF")},
      {"truncated", [](DamageTest& t) { WriteFile("NAMES.IND", t.good_.substr(0, t.good_.size() - 10)); },
       vx::Err::CorruptIndex, "Index file corrupted. \r\nFile size does not match the entry count of " + name},
      {"empty file", [](DamageTest&) { WriteFile("NAMES.IND", ""); }, vx::Err::IndexVersion, ""},
      {"key length 0", [](DamageTest& t) { WriteFile("NAMES.IND", t.good_.substr(0, 10) + '\0' + t.good_.substr(11)); },
       vx::Err::CorruptIndex, ""},
      {"left out of range", [](DamageTest& t) { t.Patch(1, 12, 999); }, vx::Err::Internal,
       "Invalid Node Number (999) in DBF Area 1, Order 1 " + name},
      {"left cycle", [](DamageTest& t) { t.Patch(2, 12, 1); }, vx::Err::Internal,
       "Index file corrupted. \r\nTree links form a cycle in " + name},
      {"right cycle", [](DamageTest& t) { t.Patch(3, 8, 1); }, vx::Err::Internal, ""},
      {"root with a parent", [](DamageTest& t) { t.Patch(1, 16, 3); }, vx::Err::CorruptIndex,
       "Index file corrupted. \r\nThe root node is damaged in " + name},
      {"parent loop", [](DamageTest& t) { t.Patch(2, 16, 2); }, vx::Err::Internal, ""},
      {"negative link", [](DamageTest& t) { t.Patch(3, 8, -7); }, vx::Err::Internal, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage(*this);
    EXPECT_FALSE(vx::CheckIndexFile("NAMES.IND", NameKey()).empty());
    vx::ClearError();
    EXPECT_EQ(OpenAndUse(), c.code) << vx::ErrorMessage();
    if (!c.message.empty()) {
      EXPECT_EQ(vx::ErrorMessage(), c.message);
    }
    vx::CloseIndexes();
    ExpectRebuildWorks();
    vx::CloseIndexes();
    SetName(2, "A");
    vx::MakeIndex("NAMES", NameKey());
    good_ = ReadFile("NAMES.IND");
  }
}

// The check names what is wrong: a key that differs from its record's and
// a key out of order, also in a file too large to hold whole in memory.
TEST_F(DamageTest, CheckNamesAWrongKeyAndAKeyOutOfOrder) {
  SetUpFile();
  std::string b = good_;
  b[2 * 31 + 21] = 'Z';  // node 2 holds A: now Z, right of nothing, left of B
  WriteFile("NAMES.IND", b);
  vx::GO(3);
  auto findings = vx::CheckIndexFile("NAMES.IND", NameKey());
  EXPECT_THAT(findings, ::testing::Contains("node 2 lies in the left subtree of node 1 but its key is not smaller"));
  EXPECT_THAT(findings, ::testing::Contains(::testing::HasSubstr("node 2 holds record 2 with key [Z")));
  EXPECT_THAT(findings, ::testing::Contains(::testing::HasSubstr("but the record's key is [A")));
  EXPECT_EQ(vx::RecNo(), 3u);  // the table is left where it was
}

TEST_F(DamageTest, RandomByteFlipsNeverCrashOrHang) {
  SetUpFile();
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::string b = good_;
    int flips = 1 + int(rng() % 4);
    for (int i = 0; i < flips; ++i) b[rng() % b.size()] = char(rng());
    WriteFile("NAMES.IND", b);
    vx::ClearError();
    OpenAndUse();
    vx::CloseIndexes();
    vx::CheckIndexFile("NAMES.IND", NameKey());
    vx::ClearError();
    // The table may have been changed by the last step; put it back.
    SetName(2, "A");
    vx::ClearError();
  }
  ExpectRebuildWorks();
}

}  // namespace
}  // namespace vxtest
