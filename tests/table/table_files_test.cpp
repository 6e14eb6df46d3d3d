// Damaged files, the lock, and name resolution.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/files.h"
#include "tests/table/table_fixture.h"

using namespace vx;
using vxtest::ReadFile;
using vxtest::TableTest;
using vxtest::WriteFile;

namespace {

uint32_t le32(const std::string& s, size_t at) {
  auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(s[at + i])); };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

void put16(std::string& s, size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

TEST_F(TableTest, DamagedTablesAreReportedAndLeftAlone) {
  MakePeople({"A", "B"});
  GO(1);
  rec.setMemo("NOTE", WriteMemoText("memo"));
  Replace();
  CloseDatabases();
  const std::string good = ReadFile("PEOPLE.DBF");
  const std::string goodMemo = ReadFile("PEOPLE.DBT");

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    int code;
    const char* message;
  } cases[] = {
      {"short", [](std::string& s) { s.resize(20); }, 218, "header too short"},
      {"version", [](std::string& s) { s[0] = 0x30; }, 218,
       "a Visual FoxPro table (version byte 0x30), not dBase III"},
      {"unknown version", [](std::string& s) { s[0] = 0x1F; }, 218,
       "an unknown kind of file (version byte 0x1F), not dBase III"},
      {"header length", [](std::string& s) { put16(s, 8, 60000); }, 218, "impossible header length"},
      {"record length", [](std::string& s) { put16(s, 10, 40); }, 218, "does not match its fields"},
      {"terminator", [](std::string& s) { s[32 + 5 * 32] = 'X'; }, 218, "not terminated"},
      {"field type", [](std::string& s) { s[32 + 11] = 'Q'; }, 218, "unknown type"},
      {"field length", [](std::string& s) { s[32 + 16] = 0; }, 218, "length 0"},
      {"record count", [](std::string& s) { s.replace(4, 4, "\xFF\xFF\xFF\xFF"); }, 218,
       "impossible record count"},
  };
  for (auto& c : cases) {
    std::string bad = good;
    c.damage(bad);
    WriteFile("PEOPLE.DBF", bad);
    ClearError();
    Record r;
    USE("PEOPLE", r);
    EXPECT_EQ(ErrorCode(), c.code) << c.what;
    EXPECT_NE(ErrorMessage().find(c.message), std::string::npos) << c.what << ": " << ErrorMessage();
    EXPECT_NE(ErrorMessage().find("PEOPLE.DBF"), std::string::npos) << c.what;
    EXPECT_FALSE(TableOpen()) << c.what;
    EXPECT_EQ(ReadFile("PEOPLE.DBF"), bad) << c.what;
  }

  // The memo file is missing.
  WriteFile("PEOPLE.DBF", good);
  std::filesystem::remove("PEOPLE.DBT");
  ClearError();
  USE("PEOPLE", rec);
  EXPECT_EQ(ErrorCode(), Err::FileNotFound);
  EXPECT_NE(ErrorMessage().find("PEOPLE.DBT"), std::string::npos) << ErrorMessage();
  EXPECT_FALSE(TableOpen());
  WriteFile("PEOPLE.DBT", goodMemo);
}

TEST_F(TableTest, TableShorterThanItsCountIsReadButNeverWritten) {
  MakePeople({"A", "B", "C"});
  CloseDatabases();
  std::string s = ReadFile("PEOPLE.DBF");
  size_t header = 32 + 5 * 32 + 1, length = 1 + 10 + 3 + 8 + 1 + 10;
  s.resize(header + 2 * length + 5);  // record 3 cut short, no end mark
  WriteFile("PEOPLE.DBF", s);

  ClearError();
  USE("PEOPLE", rec);
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(RecCount(), 3u);  // as the header says
  GO(2);
  EXPECT_EQ(rec.text("NAME"), "B         ");
  GO(3);
  EXPECT_EQ(ErrorCode(), Err::UnexpectedEof);
  EXPECT_NE(ErrorMessage().find("PEOPLE.DBF"), std::string::npos);
  for (auto write : {+[] { Append(); }, +[] { GO(1); Replace(); }, +[] { GO(1); DeleteRec(); },
                     +[] { Pack(); }, +[] { WriteMemoText("x"); }}) {
    ClearError();
    write();
    EXPECT_NE(ErrorCode(), 0);
  }
  CloseDatabases();
  EXPECT_EQ(ReadFile("PEOPLE.DBF"), s);
}

TEST_F(TableTest, RecordsPastTheCountAreIgnoredAndReused) {
  // A crash after a record was written but before the count was.
  MakePeople({"A", "B"});
  CloseDatabases();
  std::string s = ReadFile("PEOPLE.DBF");
  s[4] = 1;
  WriteFile("PEOPLE.DBF", s);
  USE("PEOPLE", rec);
  EXPECT_EQ(RecCount(), 1u);
  ClearRecord();
  rec.setText("NAME", "C");
  Append();
  EXPECT_EQ(RecNo(), 2u);
  CloseDatabases();
  USE("PEOPLE", rec);
  GoBottom();
  EXPECT_EQ(rec.text("NAME"), "C         ");
  EXPECT_EQ(RecCount(), 2u);
}

// A disk that fills up in the middle of a write (the file-size limit
// stands in for it): the count stays with the records that are whole,
// the old memo stays with its record, and the next write works.
TEST_F(TableTest, FailedWritesKeepCountAndMemos) {
  MakePeople({"A"});
  GO(1);
  uint32_t oldMemo = WriteMemoText("old memo");
  rec.setMemo("NOTE", oldMemo);
  Replace();
  const std::string dbf = ReadFile("PEOPLE.DBF");
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = dbf.size() + 5;  // room for part of one record
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ClearError();
  rec.setText("NAME", "B");
  Append();
  int appendError = ErrorCode();
  ClearError();
  uint32_t newMemo = WriteMemoText(std::string(2000, 'n'));
  int memoError = ErrorCode();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_NE(appendError, 0);
  EXPECT_EQ(RecCount(), 1u);
  EXPECT_EQ(le32(ReadFile("PEOPLE.DBF"), 4), 1u);
  EXPECT_NE(memoError, 0);
  EXPECT_EQ(newMemo, 0u);
  ClearError();
  GO(1);
  EXPECT_EQ(ReadMemoText(rec.memo("NOTE")), "old memo");
  rec.setText("NAME", "B");
  Append();
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(RecNo(), 2u);
  uint32_t again = WriteMemoText("new");
  EXPECT_EQ(ReadMemoText(again), "new");
  CloseDatabases();
  USE("PEOPLE", rec);
  EXPECT_EQ(RecCount(), 2u);
  GoBottom();
  EXPECT_EQ(rec.text("NAME"), "B         ");
}

TEST_F(TableTest, SecondProgramOnTheTableIsRefused) {
  MakePeople({"A"});
  rec.setMemo("NOTE", WriteMemoText("the other program's memo"));
  Replace();
  CloseDatabases();
  const std::string before = ReadFile("PEOPLE.DBF");
  int other = ::open("PEOPLE.DBF", O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ClearError();
  USE("PEOPLE", rec);
  EXPECT_EQ(ErrorCode(), Err::FileInUse);
  EXPECT_NE(ErrorMessage().find("in use by another program"), std::string::npos);
  EXPECT_FALSE(TableOpen());
  const std::string memoBefore = ReadFile("PEOPLE.DBT");
  for (char type : {'C', 'M'}) {  // with a memo field the memo file is not touched either
    ClearError();
    CreateDbf("PEOPLE", {{"X", type, type == 'M' ? 10 : 1, 0}});
    EXPECT_EQ(ErrorCode(), Err::FileInUse) << type;
    EXPECT_EQ(ReadFile("PEOPLE.DBF"), before) << type;
    EXPECT_TRUE(ReadFile("PEOPLE.DBT") == memoBefore) << type;
  }
  ::close(other);
  ClearError();
  USE("PEOPLE", rec);
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(TableTest, NamesMatchWithoutRegardToCase) {
  MakePeople({"A"}, "People");
  CloseDatabases();
  std::filesystem::rename("People.DBT", "people.dbt");
  std::filesystem::rename("People.DBF", "people.DBF");
  EXPECT_TRUE(FileExists("PEOPLE.DBF"));
  EXPECT_TRUE(FileExists("People.dbf"));
  EXPECT_FALSE(FileExists("PEOPLE.DB"));
  EXPECT_EQ(ResolveFileName("PEOPLE.dbf"), "people.DBF");
  EXPECT_EQ(ResolveFileName("NEW.TXT"), "NEW.TXT");
  USE("PEOPLE", rec);
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(TableName(), "PEOPLE");
  EXPECT_EQ(MemoFileName(), "people.dbt");
  EXPECT_EQ(RecCount(), 1u);
  // An existing file is replaced under its own name, not a second one made.
  CloseDatabases();
  CreateDbf("PEOPLE", {{"X", 'C', 1, 0}});
  EXPECT_TRUE(std::filesystem::exists("people.DBF"));
  EXPECT_FALSE(std::filesystem::exists("PEOPLE.DBF"));

  std::filesystem::create_directory("Sub");
  EXPECT_FALSE(FileExists("SUB"));
  EXPECT_TRUE(FileExists("Sub/../PEOPLE.DBF"));

  EXPECT_TRUE(ValidFileName("REPORT.TXT"));
  EXPECT_FALSE(FileExists("REPORT.TXT"));  // the probe leaves nothing behind
  EXPECT_TRUE(ValidFileName("people.dbf"));
  for (const char* bad : {"", "a/b", ".", ".."}) EXPECT_FALSE(ValidFileName(bad)) << bad;
  EXPECT_FALSE(ValidFileName(std::string("a\0b", 3)));
}

TEST_F(TableTest, MemoFileHeaderPointingPastItsEndIsNotTrusted) {
  MakePeople({"A"});
  uint32_t first = WriteMemoText("first");
  ASSERT_EQ(first, 1u);
  CloseDatabases();
  // A damaged next-free block far past the file's end.
  std::string dbt = ReadFile("PEOPLE.DBT");
  dbt.replace(0, 4, std::string("\xFF\xFF\xFF\x00", 4));
  vxtest::WriteFile("PEOPLE.DBT", dbt);
  USE("PEOPLE", rec);
  uint32_t next = WriteMemoText("second");
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(next, 2u);  // right after the memo in use, not 8 GB on
  EXPECT_EQ(ReadMemoText(first), "first");
  EXPECT_EQ(ReadMemoText(next), "second");
  CloseDatabases();
  EXPECT_EQ(std::filesystem::file_size("PEOPLE.DBT"), 3u * 512);
}

TEST_F(TableTest, DbaseFourMemosAreReadButNotWritten) {
  MakePeople({"A"});
  CloseDatabases();
  std::string dbf = ReadFile("PEOPLE.DBF");
  dbf[0] = static_cast<char>(0x8B);
  WriteFile("PEOPLE.DBF", dbf);
  std::string text = "dBase four";
  std::string block("\xFF\xFF\x08\x00", 4);
  uint32_t len = static_cast<uint32_t>(text.size() + 8);
  for (int i = 0; i < 4; ++i) block += static_cast<char>(len >> (8 * i) & 0xFF);
  block += text + "\x1a\x1a";
  block.resize(512, '\0');
  std::string bad = block;
  bad[6] = 0x10;  // longer than the file
  WriteFile("PEOPLE.DBT", ReadFile("PEOPLE.DBT") + block + bad);

  USE("PEOPLE", rec);
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(ReadMemoText(1), text);
  ClearError();
  ReadMemoText(2);
  EXPECT_NE(ErrorMessage().find("impossible length"), std::string::npos) << ErrorMessage();
  ClearError();
  EXPECT_EQ(WriteMemoText("new"), 0u);
  EXPECT_NE(ErrorMessage().find("not a dBase III memo file"), std::string::npos);
}

// Random damage to the header, the descriptors and the memo file: every
// outcome is an error or a table that reads, never a crash.
TEST_F(TableTest, RandomDamageNeverCrashes) {
  MakePeople({"A", "B", "C"});
  for (uint32_t r = 1; r <= 3; ++r) {
    GO(r);
    rec.setMemo("NOTE", WriteMemoLines({"memo", std::string(600, 'm')}));
    Replace();
  }
  CloseDatabases();
  const std::string dbf = ReadFile("PEOPLE.DBF"), dbt = ReadFile("PEOPLE.DBT");
  unsigned seed = 20261221;
  SCOPED_TRACE("seed " + std::to_string(seed));
  srand(seed);
  for (int round = 0; round < 300; ++round) {
    std::string d = dbf, m = dbt;
    for (int k = 0; k < 4; ++k) {
      d[static_cast<size_t>(rand()) % (32 * 7)] = static_cast<char>(rand());
      m[static_cast<size_t>(rand()) % 16] = static_cast<char>(rand());
      size_t rec1 = 32 + 5 * 32 + 1 + 1 + 10 + 3 + 8 + 1;  // NOTE of record 1
      d[rec1 + static_cast<size_t>(rand()) % 10] = static_cast<char>('0' + rand() % 10);
    }
    if (round % 7 == 0) d.resize(static_cast<size_t>(rand()) % d.size());
    vxtest::WriteFile("PEOPLE.DBF", d);
    vxtest::WriteFile("PEOPLE.DBT", m);
    ClearError();
    Record r;
    USE("PEOPLE", r);
    if (!TableOpen()) {
      EXPECT_NE(ErrorCode(), 0);
      continue;
    }
    for (GoTop(); !dEOF() && ErrorCode() == 0; SKIP(1)) {
      for (int k = 1; k <= FieldCount(); ++k)
        if (FieldType(k) == 'M') ReadMemoLines(FieldAddress(k).memo);
        else FieldAddress(k);
    }
    USE("");
  }
}
