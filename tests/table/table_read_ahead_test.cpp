// Sequential reads served from the read-ahead window: whatever mix of
// reads and writes, what a read gives is what the file holds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <random>

#include "platform/core/memory.h"
#include "tests/table/table_fixture.h"

using namespace vx;
using vxtest::ReadFile;
using vxtest::TableTest;
using vxtest::WalkBackward;
using vxtest::WalkForward;

namespace {

constexpr int NameWidth = 90;
constexpr size_t RecordLength = 1 + NameWidth + 5;

struct Header {
  uint32_t count;
  size_t length;
};

Header HeaderOf(const std::string& file) {
  auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(file[i])); };
  return {b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24, size_t(b(8) | b(9) << 8)};
}

// n bytes of the file at pos, as on disk ("" when it holds fewer).
std::string BytesOnDisk(const std::string& table, uint64_t pos, size_t n) {
  std::string bytes(n, '\0');
  int fd = ::open(table.c_str(), O_RDONLY);
  long got = fd >= 0 ? long(::pread(fd, bytes.data(), n, off_t(pos))) : -1;
  if (fd >= 0) ::close(fd);
  return got == long(n) ? bytes : "";
}

Header HeaderOnDisk(const std::string& table) { return HeaderOf(BytesOnDisk(table, 0, 12)); }

// Record n as the file on disk holds it.
std::string RecordOnDisk(const std::string& table, uint32_t n) {
  return BytesOnDisk(table, HeaderOnDisk(table).length + (n - 1) * RecordLength, RecordLength);
}

class ReadAheadTest : public TableTest {
 protected:
  // A table of n records of RecordLength bytes, several windows long.
  void MakeTable(const std::string& name, Record& r, int n) {
    CreateDbf(name, {{"NAME", 'C', NameWidth, 0}, {"NO", 'N', 5, 0}});
    USE(name, r);
    for (int i = 1; i <= n; ++i) {
      ClearRecord();
      r.setText("NAME", name + " " + std::to_string(i));
      r.setInteger("NO", i);
      Append();
    }
  }
};

// Random moves, peeks and every kind of write on two tables in two areas,
// each read compared with the file's bytes. VX_SEED replays a seed.
TEST_F(ReadAheadTest, ReadsAgreeWithTheFileThroughWritesPackAndOtherAreas) {
  uint32_t seed = std::getenv("VX_SEED") ? uint32_t(std::strtoul(std::getenv("VX_SEED"), nullptr, 10))
                                         : std::random_device{}();
  std::cout << "read-ahead seed " << seed << std::endl;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  Record second;
  const std::string names[] = {"FIRST", "SECOND"};
  Select(1);
  MakeTable(names[0], rec, 700);
  Select(2);
  MakeTable(names[1], second, 300);

  int walks = 0;
  for (int step = 0; step < 6000; ++step) {
    int area = 1 + int(rng() % 2);
    Select(area);
    Record& r = area == 1 ? rec : second;
    const std::string table = names[area - 1] + ".DBF";
    uint32_t count = RecCount();
    int op = int(rng() % 100);
    std::string what;
    if (op < 30) {
      what = "SKIP";
      for (int i = int(rng() % 40); i >= 0 && !dEOF(); --i) SKIP(1);
      ++walks;
    } else if (op < 35) {
      what = "SKIP -1";
      SKIP(-1);
    } else if (op < 50 && count > 0) {
      // Mostly near the current record, where the window is.
      what = "GO";
      uint32_t near = RecNo() + uint32_t(rng() % 60);
      GO(op < 40 && near > 30 && near - 30 <= count ? near - 30 : 1 + rng() % count);
    } else if (op < 55) {
      what = "GoTop";
      GoTop();
    } else if (op < 65 && count > 0) {
      uint32_t n = 1 + rng() % count;
      what = "Peek " + std::to_string(n);
      EXPECT_EQ(Peek(1, n), RecordOnDisk(table, n).substr(1, NameWidth)) << what;
    } else if (op < 78 && !dEOF()) {
      what = "Replace";
      r.setText("NAME", "CHANGED " + std::to_string(step));
      Replace();
    } else if (op < 88) {
      what = "Append";
      ClearRecord();
      r.setText("NAME", "ADDED " + std::to_string(step));
      Append();
    } else if (op < 95 && !dEOF()) {
      what = rng() % 2 ? "DeleteRec" : "RecallRec";
      what == "DeleteRec" ? DeleteRec() : RecallRec();
    } else if (op == 99) {
      what = "Pack";
      Pack();
    } else {
      continue;
    }
    ASSERT_EQ(ErrorCode(), 0) << what << ": " << ErrorMessage();
    ASSERT_EQ(HeaderOnDisk(table).count, RecCount()) << what;
    if (!dEOF()) {
      ASSERT_EQ(r.bytes(), RecordOnDisk(table, RecNo())) << what << " at record " << RecNo();
    }
  }
  EXPECT_GT(walks, 1000);
}

// The writes that land inside the window, each read back from it.
TEST_F(ReadAheadTest, ReadsInsideTheWindowSeeEachWrite) {
  MakeTable("SEEN", rec, 50);
  auto intoWindow = [&](uint32_t n) {
    GO(1);
    SKIP(1);  // in order: the window now holds records 2 to the end
    GO(n);
  };
  intoWindow(10);
  rec.setText("NAME", "REPLACED");
  Replace();
  GO(11);
  GO(10);
  EXPECT_EQ(rec.bytes(), RecordOnDisk("SEEN.DBF", 10));
  EXPECT_EQ(rec.text("NAME").substr(0, 8), "REPLACED");
  DeleteRec();
  GO(11);
  GO(10);
  EXPECT_TRUE(Deleted());
  intoWindow(50);
  ClearRecord();
  rec.setText("NAME", "APPENDED");
  Append();
  GO(49);
  GO(51);
  EXPECT_EQ(rec.bytes(), RecordOnDisk("SEEN.DBF", 51));
  EXPECT_EQ(rec.text("NAME").substr(0, 8), "APPENDED");
  intoWindow(20);
  Pack();  // record 10 goes: 11 moves into its place
  EXPECT_EQ(RecCount(), 50u);
  GO(10);
  EXPECT_EQ(rec.bytes(), RecordOnDisk("SEEN.DBF", 10));
  EXPECT_EQ(rec.integer("NO"), 11);
  GO(50);
  EXPECT_EQ(rec.text("NAME").substr(0, 8), "APPENDED");
  GO(51);
  EXPECT_TRUE(dEOF());
}

// Records past the end of a file cut short are never served from memory:
// a walk into them fails as a direct read does.
TEST_F(ReadAheadTest, WalkIntoACutFileFailsAtTheMissingRecord) {
  MakeTable("CUT", rec, 400);
  CloseDatabases();
  std::string file = ReadFile("CUT.DBF");
  size_t header = HeaderOf(file).length;
  vxtest::WriteFile("CUT.DBF", file.substr(0, header + 300 * RecordLength + 20));
  USE("CUT", rec);
  uint32_t last = 0;
  for (GoTop(); !dEOF() && ErrorCode() == 0; SKIP(1)) last = RecNo();
  EXPECT_EQ(last, 300u);
  EXPECT_EQ(ErrorCode(), Err::UnexpectedEof);
  EXPECT_NE(ErrorMessage().find("Record 301"), std::string::npos) << ErrorMessage();
}

// The window takes no more than a quarter of what the budget has free and
// gives it back when the table closes; without room it is not used.
TEST_F(ReadAheadTest, WindowStaysWithinTheMemoryBudget) {
  MakeTable("BUDGET", rec, 400);
  size_t taken = MemTaken();
  SetMemoryBudget(taken + 4000);
  EXPECT_EQ(WalkForward().size(), 400u);
  EXPECT_EQ(MemTaken(), taken);

  SetMemoryBudget(size_t(64) << 20);
  EXPECT_EQ(WalkForward().size(), 400u);
  EXPECT_GT(MemTaken(), taken);
  EXPECT_LE(MemTaken(), taken + 65536);
  CloseDatabases();
  EXPECT_EQ(MemTaken(), taken);
  ResetMemoryBudget();
}

}  // namespace
