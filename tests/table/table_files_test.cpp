// Damaged files, the lock, and name resolution.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/files.h"
#include "platform/core/locks.h"
#include <sys/wait.h>
#include "tests/support/file_size_limit.h"
#include "tests/table/table_fixture.h"

using namespace vx;
using vxtest::ReadFile;
using vxtest::TableTest;
using vxtest::WriteFile;

namespace {

// Checks what the table code does with files that are damaged, cut short, write-protected, locked,
// oddly named or left by an interrupted pack. Most tests build a small PEOPLE table, close it,
// change its bytes on disk and open it again with USE, then look at the error, the notices, the
// read-only state and the bytes left behind. The table calls share one current table and one last
// error, so ClearError goes before a step whose error is examined. The helpers build header
// numbers, pack marks and journals byte by byte, low byte first, so the expected files do not
// depend on the code under test.
uint32_t le32(const std::string& s, size_t at) {
  auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(s[at + i])); };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// Low byte first: 60000 is 0xEA60 and is stored as 60 EA. The string must already reach past at +
// 1, as nothing is appended.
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
  // Taken after the close, so the copies are the finished files; each case below starts from them.
  const std::string good = ReadFile("PEOPLE.DBF");
  const std::string goodMemo = ReadFile("PEOPLE.DBT");

  // Offsets in the dBase III header: version at 0, record count at 4, header length at 8, record
  // length at 10. Field descriptors of 32 bytes follow from 32, each with its type at 11 and its
  // length at 16. With five fields the terminator is at 32 + 5 * 32 = 192. A true record is 33
  // bytes long, so 40 cannot match the fields.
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
    // A new copy each time, so that one case's damage does not carry over and hide the next one's
    // message.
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
    // A refused open must not repair or touch the file.
    EXPECT_EQ(ReadFile("PEOPLE.DBF"), bad) << c.what;
  }

  // The memo file is missing.
  WriteFile("PEOPLE.DBF", good);
  std::filesystem::remove("PEOPLE.DBT");
  ClearError();
  USE("PEOPLE", rec);
  EXPECT_EQ(ErrorCode(), Err::FileNotFound);
  // The table itself is whole again here, so the message has to name the memo file, not the table.
  EXPECT_NE(ErrorMessage().find("PEOPLE.DBT"), std::string::npos) << ErrorMessage();
  EXPECT_FALSE(TableOpen());
  WriteFile("PEOPLE.DBT", goodMemo);
}

TEST_F(TableTest, TableShorterThanItsCountIsReadButNeverWritten) {
  MakePeople({"A", "B", "C"});
  CloseDatabases();
  std::string s = ReadFile("PEOPLE.DBF");
  // The header is 32 + 160 + 1 = 193 bytes. A record is a deletion mark and fields of 10, 3, 8, 1
  // and 10 bytes, 33 in all. The file is thus cut at 193 + 66 + 5 = 264 bytes, inside record 3.
  size_t header = 32 + 5 * 32 + 1, length = 1 + 10 + 3 + 8 + 1 + 10;
  s.resize(header + 2 * length + 5);  // record 3 cut short, no end mark
  WriteFile("PEOPLE.DBF", s);

  ClearError();
  USE("PEOPLE", rec);
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(RecCount(), 3u);  // as the header says
  // Said at open, not when the missing record is reached.
  ASSERT_EQ(OpenNotices().size(), 1u);
  EXPECT_NE(OpenNotices()[0].find("PEOPLE.DBF is damaged"), std::string::npos) << OpenNotices()[0];
  EXPECT_TRUE(TableReadOnly());
  GO(2);
  EXPECT_EQ(rec.text("NAME"), "B         ");
  GO(3);
  EXPECT_EQ(ErrorCode(), Err::UnexpectedEof);
  EXPECT_NE(ErrorMessage().find("PEOPLE.DBF"), std::string::npos);
  // The unary plus turns each lambda into a plain function pointer, which gives the list a single
  // element type.
  for (auto write : {+[] { Append(); }, +[] { GO(1); Replace(); }, +[] { GO(1); DeleteRec(); },
                     +[] { Pack(); }, +[] { WriteMemoText("x"); }}) {
    ClearError();
    write();
    EXPECT_NE(ErrorCode(), 0);
  }
  CloseDatabases();
  // Compared after the close, so that a write held back until then would show as well.
  EXPECT_EQ(ReadFile("PEOPLE.DBF"), s);
}

// What lies past the counted records when a table opens: the trace of an
// append stopped before its count (recovered), of a write stopped
// part-way (cut away), or damage (the table is not written).
TEST_F(TableTest, WhatLiesPastTheCountIsLookedAtWhenTheTableOpens) {
  MakePeople({"A", "B"});
  CloseDatabases();
  const std::string two = ReadFile("PEOPLE.DBF");  // ends: record 2, 0x1A
  const size_t length = 1 + 10 + 3 + 8 + 1 + 10;
  const std::string record2 = two.substr(two.size() - 1 - length, length);
  // The same bytes with the count lowered to 1, so that record 2 lies past the count. Changing the
  // lowest byte is enough for a count below 256.
  const std::string counted1 = [&] {
    std::string t = two;
    t[4] = 1;
    return t;
  }();
  // What a table of one record looks like on disk: record 2 and the old end mark dropped, a new
  // end mark added.
  const std::string oneRecordLess = counted1.substr(0, counted1.size() - 1 - length) + "\x1A";
  struct Case {
    const char* what;
    std::string file;
    uint32_t count;      // as opened
    const char* notice;  // "" for none
    bool writable;
    std::string after;   // the file once opened
  };
  // What decides is how much lies past the count and how it begins. Exactly 33 bytes, with or
  // without the end mark, are taken as a record, and the file ends up as `two`, count and end mark
  // included. Nine bytes are cut away. In "more than a record" 33 + 1 + 33 = 67 bytes follow, and
  // in the last case the record begins with X instead of a deletion mark; both leave the file
  // alone and make the table read-only.
  const std::vector<Case> cases = {
      {"the end mark alone", two, 2, "", true, two},
      {"no end mark", two.substr(0, two.size() - 1), 2, "", true, two.substr(0, two.size() - 1)},
      {"one whole record past the count", counted1, 2, "1 record recovered after an interruption", true, two},
      {"one record without its end mark", counted1.substr(0, counted1.size() - 1), 2,
       "1 record recovered after an interruption", true, two},
      {"part of a record", oneRecordLess.substr(0, oneRecordLess.size() - 1) + record2.substr(0, 9), 1,
       "cut away", true, oneRecordLess},
      {"more than a record", counted1 + record2, 1, "read-only", false, counted1 + record2},
      {"no deletion mark", oneRecordLess.substr(0, oneRecordLess.size() - 1) + "X" + record2.substr(1) + "\x1A", 1,
       "read-only", false, oneRecordLess.substr(0, oneRecordLess.size() - 1) + "X" + record2.substr(1) + "\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("PEOPLE.DBF", c.file);
    ClearError();
    USE("PEOPLE", rec);
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    EXPECT_EQ(RecCount(), c.count);
    std::string notices;
    for (const std::string& n : OpenNotices()) notices += n;
    if (*c.notice) {
      EXPECT_NE(notices.find(c.notice), std::string::npos) << notices;
      EXPECT_NE(notices.find("PEOPLE.DBF"), std::string::npos) << notices;
    } else {
      EXPECT_EQ(notices, "");
    }
    EXPECT_EQ(TableReadOnly(), !c.writable);
    GoBottom();
    EXPECT_EQ(rec.text("NAME"), c.count == 2 ? "B         " : "A         ");
    // Checked before the test appends anything, so a difference from c.file comes from opening the
    // table.
    EXPECT_EQ(ReadFile("PEOPLE.DBF"), c.after);
    ClearRecord();
    rec.setText("NAME", "C");
    ClearError();
    // The append shows that the read-only state is enforced, and that a recovered or trimmed table
    // takes new records at the right number.
    Append();
    if (c.writable) {
      EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
      EXPECT_EQ(RecCount(), c.count + 1);
    } else {
      EXPECT_EQ(ErrorCode(), Err::AccessDenied);
      EXPECT_EQ(ReadFile("PEOPLE.DBF"), c.after);
    }
    CloseDatabases();
  }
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
  const std::string dbt = ReadFile("PEOPLE.DBT");
  int appendError, memoError;
  uint32_t newMemo;
  {
    // The limit lets the file grow by 5 bytes while a record needs 33, so the write stops
    // part-way. It holds for every file the process writes, so the results are kept in variables
    // and checked once the limit is gone.
    vxtest::FileSizeLimit full(dbf.size() + 5);  // room for part of one record
    ClearError();
    rec.setText("NAME", "B");
    Append();
    appendError = ErrorCode();
  }
  {
    vxtest::FileSizeLimit full(dbt.size() + 5);  // room for part of a memo block
    ClearError();
    // 2000 characters need four blocks of 512 bytes, far more than the 5 bytes of room.
    newMemo = WriteMemoText(std::string(2000, 'n'));
    memoError = ErrorCode();
  }

  EXPECT_NE(appendError, 0);
  EXPECT_EQ(RecCount(), 1u);
  // No piece of the record is left where other readers would count it.
  EXPECT_EQ(ReadFile("PEOPLE.DBF"), dbf);
  EXPECT_NE(memoError, 0);
  // Block 0 is the memo file's header, so 0 can stand for "no memo written".
  EXPECT_EQ(newMemo, 0u);
  EXPECT_EQ(ReadFile("PEOPLE.DBT"), dbt);
  ClearError();
  GO(1);
  EXPECT_EQ(ReadMemoText(rec.memo("NOTE")), "old memo");
  rec.setText("NAME", "B");
  Append();
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  // The failed append used up no record number: the next one gets 2.
  EXPECT_EQ(RecNo(), 2u);
  uint32_t again = WriteMemoText("new");
  EXPECT_EQ(ReadMemoText(again), "new");
  CloseDatabases();
  // Opened again so that the count comes from the header on disk, not from memory.
  USE("PEOPLE", rec);
  EXPECT_EQ(RecCount(), 2u);
  GoBottom();
  EXPECT_EQ(rec.text("NAME"), "B         ");
}

// A table or memo file nobody may write is opened read-only, even for a
// user the system would let write it, and every write is refused with a
// message while the files stay as they are.
TEST_F(TableTest, ReadOnlyTableOrMemoFileIsOpenedReadOnly) {
  MakePeople({"A"});
  GO(1);
  rec.setMemo("NOTE", WriteMemoText("memo"));
  Replace();
  CloseDatabases();
  const std::string dbf = ReadFile("PEOPLE.DBF"), dbt = ReadFile("PEOPLE.DBT");
  for (const char* file : {"PEOPLE.DBF", "PEOPLE.DBT"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(::chmod(file, 0444), 0);
    ClearError();
    USE("PEOPLE", rec);
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    // One protected file of the two is enough: with only the memo file at 0444, writes to the
    // table are refused too.
    EXPECT_TRUE(TableReadOnly());
    ASSERT_EQ(OpenNotices().size(), 1u);
    EXPECT_NE(OpenNotices()[0].find("read-only"), std::string::npos) << OpenNotices()[0];
    EXPECT_EQ(ReadMemoText(rec.memo("NOTE")), "memo");
    for (auto write : {+[] { Append(); }, +[] { GO(1); Replace(); }, +[] { GO(1); DeleteRec(); },
                       +[] { Pack(); }, +[] { WriteMemoText("x"); }}) {
      ClearError();
      write();
      EXPECT_EQ(ErrorCode(), Err::AccessDenied) << ErrorMessage();
    }
    CloseDatabases();
    // Given back its write permission so that the next round tests the other file alone.
    ASSERT_EQ(::chmod(file, 0644), 0);
    EXPECT_EQ(ReadFile("PEOPLE.DBF"), dbf);
    EXPECT_EQ(ReadFile("PEOPLE.DBT"), dbt);
  }
}

// Another program's hold on the table, as its open file would have it.
struct OtherProgram {
  explicit OtherProgram(const char* name) { EXPECT_EQ(file.open(name, FileMode::ReadWrite), 0); }
  int lock(uint64_t byte, LockKind kind) { return LockRange(file, LockRegion + byte, 1, kind, false); }
  File file;
};

TEST_F(TableTest, ProgramsShareTheTableButAPackNeedsItAlone) {
  MakePeople({"A", "B"});
  CloseDatabases();
  OtherProgram other("PEOPLE.DBF");
  ASSERT_EQ(other.lock(0, LockKind::Shared), 0);  // it has the table open
  ClearError();
  USE("PEOPLE", rec);
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_TRUE(TableShared());
  EXPECT_TRUE(TableOpenElsewhere());
  GO(1);
  DeleteRec();
  const std::string before = ReadFile("PEOPLE.DBF");
  ClearError();
  Pack();
  EXPECT_EQ(ErrorCode(), Err::FileInUse);
  EXPECT_NE(ErrorMessage().find("is open in another program and cannot be packed now"), std::string::npos);
  EXPECT_EQ(ReadFile("PEOPLE.DBF"), before);
  EXPECT_EQ(other.lock(0, LockKind::Exclusive), Err::FileInUse) << "this program still has it open";
  const std::string memoBefore = ReadFile("PEOPLE.DBT");
  CloseDatabases();
  for (char type : {'C', 'M'}) {  // replacing a table another program has open touches neither file
    ClearError();
    CreateDbf("PEOPLE", {{"X", type, type == 'M' ? 10 : 1, 0}});
    EXPECT_EQ(ErrorCode(), Err::FileInUse) << type;
    EXPECT_EQ(ReadFile("PEOPLE.DBF"), before) << type;
    EXPECT_TRUE(ReadFile("PEOPLE.DBT") == memoBefore) << type;
  }
  other.file.close();
  ClearError();
  USE("PEOPLE", rec);
  Pack();
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(RecCount(), 1u);
}

TEST_F(TableTest, NobodyOpensTheTableWhileAPackRuns) {
  MakePeople({"A"});
  CloseDatabases();
  OtherProgram packer("PEOPLE.DBF");
  ASSERT_EQ(packer.lock(0, LockKind::Exclusive), 0);
  ClearError();
  USE("PEOPLE", rec);
  EXPECT_EQ(ErrorCode(), Err::FileInUse);
  EXPECT_NE(ErrorMessage().find("is being packed by another program; nothing was changed"), std::string::npos);
  EXPECT_FALSE(TableOpen());
}

TEST_F(TableTest, RecordLocksKeepOtherProgramsOut) {
  MakePeople({"A", "B"});
  OtherProgram other("PEOPLE.DBF");
  ASSERT_EQ(other.lock(16 + 2, LockKind::Exclusive), 0);  // it changes record 2
  EXPECT_TRUE(RecordLockedElsewhere(2));
  EXPECT_FALSE(LockRecord(2));
  EXPECT_TRUE(LockRecord(1));
  EXPECT_EQ(other.lock(16 + 1, LockKind::Exclusive), Err::FileInUse);
  UnlockRecord();
  EXPECT_EQ(other.lock(16 + 1, LockKind::Exclusive), 0);
}

TEST_F(TableTest, AppendsOfAnotherProgramAppearAtTheNextMove) {
  MakePeople({"A"});
  {
    Record theirs;
    // The other program: a second open of the table in this one is
    // refused, so a child process opens it.
    ReleaseIdleLocks();  // as before a wait: this program waits for the other one
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CloseDatabases();
      USE("PEOPLE", theirs);
      theirs.setText("NAME", "OTHER");
      Append();
      ::_exit(ErrorCode() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(RecCount(), 1u) << "counted again only at a move";
  GoBottom();
  EXPECT_EQ(RecCount(), 2u);
  EXPECT_EQ(rec.text("NAME").substr(0, 5), "OTHER");
  rec.setText("NAME", "MINE");
  Append();
  EXPECT_EQ(RecNo(), 3u) << "an append counts from the header as it is";
}

TEST_F(TableTest, WithoutWorkingLocksTheProgramRunsAloneAndSaysSo) {
  MakePeople({"A"});
  CloseDatabases();
  SetRangeLocksDisabled(true);
  int other = ::open("PEOPLE.DBF", O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ClearError();
  USE("PEOPLE", rec);
  EXPECT_EQ(ErrorCode(), Err::FileInUse);
  EXPECT_NE(ErrorMessage().find("in use by another program"), std::string::npos);
  EXPECT_FALSE(TableOpen());
  ::close(other);
  ClearError();
  USE("PEOPLE", rec);
  SetRangeLocksDisabled(false);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_FALSE(TableShared());
  ASSERT_FALSE(OpenNotices().empty());
  EXPECT_NE(OpenNotices().back().find("gives no working locks: the program uses it alone"), std::string::npos);
}

TEST_F(TableTest, NamesMatchWithoutRegardToCase) {
  MakePeople({"A"}, "People");
  CloseDatabases();
  // The two files end up in different case styles, so the memo file's name cannot be derived from
  // the table's by swapping the extension.
  std::filesystem::rename("People.DBT", "people.dbt");
  std::filesystem::rename("People.DBF", "people.DBF");
  EXPECT_TRUE(FileExists("PEOPLE.DBF"));
  EXPECT_TRUE(FileExists("People.dbf"));
  EXPECT_FALSE(FileExists("PEOPLE.DB"));
  EXPECT_EQ(ResolveFileName("PEOPLE.dbf"), "people.DBF");
  // A name that matches no file comes back as given, ready for a new file.
  EXPECT_EQ(ResolveFileName("NEW.TXT"), "NEW.TXT");
  USE("PEOPLE", rec);
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  // The table goes by the name passed to USE, while the memo file goes by its name on disk.
  EXPECT_EQ(TableName(), "PEOPLE");
  EXPECT_EQ(MemoFileName(), "people.dbt");
  EXPECT_EQ(RecCount(), 1u);
  // An existing file is replaced under its own name, not a second one made.
  CloseDatabases();
  CreateDbf("PEOPLE", {{"X", 'C', 1, 0}});
  EXPECT_TRUE(std::filesystem::exists("people.DBF"));
  EXPECT_FALSE(std::filesystem::exists("PEOPLE.DBF"));

  std::filesystem::create_directory("Sub");
  // The name matches a directory when case is ignored, but a directory does not count as a file.
  EXPECT_FALSE(FileExists("SUB"));
  EXPECT_TRUE(FileExists("Sub/../PEOPLE.DBF"));

  EXPECT_TRUE(ValidFileName("REPORT.TXT"));
  EXPECT_FALSE(FileExists("REPORT.TXT"));  // the probe leaves nothing behind
  EXPECT_TRUE(ValidFileName("people.dbf"));
  for (const char* bad : {"", "a/b", ".", ".."}) EXPECT_FALSE(ValidFileName(bad)) << bad;
  // The length is given because the literal would otherwise end at its zero byte. System calls
  // would stop there too and use the name "a".
  EXPECT_FALSE(ValidFileName(std::string("a\0b", 3)));
}

TEST_F(TableTest, MemoFileHeaderPointingPastItsEndIsNotTrusted) {
  MakePeople({"A"});
  uint32_t first = WriteMemoText("first");
  ASSERT_EQ(first, 1u);
  CloseDatabases();
  // A damaged next-free block far past the file's end.
  std::string dbt = ReadFile("PEOPLE.DBT");
  // Low byte first this is block 0x00FFFFFF, 16777215; times 512 bytes that is about 8 GB. The
  // length 4 keeps the zero byte in the string.
  dbt.replace(0, 4, std::string("\xFF\xFF\xFF\x00", 4));
  vxtest::WriteFile("PEOPLE.DBT", dbt);
  USE("PEOPLE", rec);
  uint32_t next = WriteMemoText("second");
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(next, 2u);  // right after the memo in use, not 8 GB on
  EXPECT_EQ(ReadMemoText(first), "first");
  EXPECT_EQ(ReadMemoText(next), "second");
  CloseDatabases();
  // The header block and two memos of one block each, 1536 bytes.
  EXPECT_EQ(std::filesystem::file_size("PEOPLE.DBT"), 3u * 512);
}

TEST_F(TableTest, DbaseFourMemosAreReadButNotWritten) {
  MakePeople({"A"});
  CloseDatabases();
  std::string dbf = ReadFile("PEOPLE.DBF");
  // 0x8B marks a dBase IV table with a memo file.
  dbf[0] = static_cast<char>(0x8B);
  WriteFile("PEOPLE.DBF", dbf);
  std::string text = "dBase four";
  // A dBase IV memo starts with these four bytes and then its length, low byte first, which counts
  // the 8 bytes of this prefix. For the 10 characters here it is 18.
  std::string block("\xFF\xFF\x08\x00", 4);
  uint32_t len = static_cast<uint32_t>(text.size() + 8);
  for (int i = 0; i < 4; ++i) block += static_cast<char>(len >> (8 * i) & 0xFF);
  block += text + "\x1a\x1a";
  block.resize(512, '\0');
  std::string bad = block;
  // The third byte of the length: 18 becomes 0x100012, or 1048594, in a file of three blocks.
  bad[6] = 0x10;  // longer than the file
  // The memo file holds just its header block so far, so the good memo becomes block 1 and the bad
  // one block 2.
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
    // Over 600 bytes of text, so each memo runs past one block and damage can strike in the middle
    // of a chain of reads.
    rec.setMemo("NOTE", WriteMemoLines({"memo", std::string(600, 'm')}));
    Replace();
  }
  CloseDatabases();
  const std::string dbf = ReadFile("PEOPLE.DBF"), dbt = ReadFile("PEOPLE.DBT");
  unsigned seed = 20261221;
  SCOPED_TRACE("seed " + std::to_string(seed));
  // A fixed seed repeats the same damage on each run with the same C library, so a failing round
  // can be run again.
  srand(seed);
  for (int round = 0; round < 300; ++round) {
    std::string d = dbf, m = dbt;
    for (int k = 0; k < 4; ++k) {
      // 32 * 7 = 224 bytes take in the whole header of 193 and the first 31 bytes of record 1.
      d[static_cast<size_t>(rand()) % (32 * 7)] = static_cast<char>(rand());
      m[static_cast<size_t>(rand()) % 16] = static_cast<char>(rand());
      size_t rec1 = 32 + 5 * 32 + 1 + 1 + 10 + 3 + 8 + 1;  // NOTE of record 1
      // Digits keep the field readable as a block number, so the memo reader is sent to wrong
      // blocks instead of finding no number at all.
      d[rec1 + static_cast<size_t>(rand()) % 10] = static_cast<char>('0' + rand() % 10);
    }
    // Every seventh round also cuts the table to a random length, which may be 0.
    if (round % 7 == 0) d.resize(static_cast<size_t>(rand()) % d.size());
    vxtest::WriteFile("PEOPLE.DBF", d);
    vxtest::WriteFile("PEOPLE.DBT", m);
    ClearError();
    Record r;
    USE("PEOPLE", r);
    if (!TableOpen()) {
      // A table that did not open must have said why.
      EXPECT_NE(ErrorCode(), 0);
      continue;
    }
    // The walk ends at the first error, which is as good an outcome here as reaching the end.
    for (GoTop(); !dEOF() && ErrorCode() == 0; SKIP(1)) {
      for (int k = 1; k <= FieldCount(); ++k)
        if (FieldType(k) == 'M') ReadMemoLines(FieldAddress(k).memo);
        else FieldAddress(k);
    }
    USE("");
  }
}

namespace {

// The pack's mark and journal, written as dbf_format.h describes them.
void putMark(std::string& dbf, uint32_t s, uint32_t k) {
  // The mark is 12 bytes: "PK", s, k and a 16-bit check. 0x4B50 is "PK" itself read low byte
  // first; for s = 11 and k = 9 the check is 0x4B64.
  std::string m = "PK";
  for (uint32_t v : {s, k})
    for (int i = 0; i < 4; ++i) m += char((v >> (8 * i)) & 0xFF);
  unsigned check = (s + k + 0x4B50) & 0xFFFF;
  m += char(check & 0xFF);
  m += char(check >> 8);
  // Twelve bytes replace twelve, so the field descriptors behind them keep their places.
  dbf.replace(16, 12, m);
}

std::string journal(uint32_t s, uint32_t k, const std::string& records, size_t recordLen) {
  // Layout: "VXPK", then s, k and the number of records, four bytes each, then a four-byte
  // checksum, 20 bytes in all, followed by the records.
  std::string j = "VXPK";
  for (uint32_t v : {s, k, uint32_t(records.size() / recordLen)})
    for (int i = 0; i < 4; ++i) j += char((v >> (8 * i)) & 0xFF);
  // FNV-1a over little-endian 8-byte words, short words padded with zeros.
  auto words = [](std::string_view bytes, uint64_t h) {
    for (size_t i = 0; i < bytes.size(); i += 8) {
      uint64_t w = 0;
      // Runs from the word's last byte down to its first, so the first byte ends up lowest. In a
      // short last word the high bytes stay zero.
      for (size_t b = std::min(bytes.size(), i + 8); b > i; --b) w = w << 8 | uint8_t(bytes[b - 1]);
      h = (h ^ w) * 0x100000001B3ull;
    }
    return h;
  };
  // The inner call runs first, over the three numbers without "VXPK", and its result is the
  // starting value for the records. The checksum therefore covers both.
  const uint64_t h = words(records, words(std::string_view(j).substr(4), 0xCBF29CE484222325ull));
  // Folds 64 bits to 32 by combining the upper and lower halves.
  const uint32_t folded = uint32_t(h ^ (h >> 32));
  for (int i = 0; i < 4; ++i) j += char((folded >> (8 * i)) & 0xFF);
  return j + records;
}

}  // namespace

// A pack stopped at any moment is finished at the next open: each state a
// stop can leave (the mark in the header, the journal beside the table)
// opens as the packed table, every live record once and in order.
TEST_F(TableTest, InterruptedPackIsFinishedAtTheNextOpen) {
  MakePeople({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
  GO(2);
  DeleteRec();
  CloseDatabases();
  const std::string orig = ReadFile("PEOPLE.DBF");
  // le32 reads four bytes where these numbers have two, so the mask drops the neighbour's bytes.
  const size_t header = le32(orig, 8) & 0xFFFF, len = le32(orig, 10) & 0xFFFF;
  // Record numbers start at 1, as in the table calls.
  auto rec_ = [&](int n) { return orig.substr(header + size_t(n - 1) * len, len); };
  std::string packed;  // A, C .. J
  for (int n : {1, 3, 4, 5, 6, 7, 8, 9, 10}) packed += rec_(n);
  std::string originals;  // the records the first step writes over: 1..9
  for (int n = 1; n <= 9; ++n) originals += rec_(n);
  const std::string head = orig.substr(0, header);
  // 1 and 0 go with a table in which nothing has been moved yet, 11 and 9 with one whose ten
  // records are all dealt with and nine kept.
  std::string headMarked1 = head, headMarkedEnd = head;
  putMark(headMarked1, 1, 0);
  putMark(headMarkedEnd, 11, 9);
  // The finished header: count 9 and no mark.
  std::string headNine = head;
  headNine[4] = 9;

  struct Case {
    const char* what;
    std::string dbf, journal;  // journal "": none
    bool notice;
  };
  // In the first case A, C, D, E lie over records 1 to 4 and the old record 5 is E again, so
  // packing that file afresh would keep E twice; the journal's originals prevent this. The journal
  // cut at 100 of its 317 bytes goes with records that are still untouched. In the last case the
  // header has no mark, so the journal is only a leftover to remove, and no notice is given.
  const std::vector<Case> cases = {
      {"stopped while the records were written", headMarked1 + packed.substr(0, 4 * len) + orig.substr(header + 4 * len),
       journal(1, 0, originals, len), true},
      {"stopped while the journal was written", headMarked1 + orig.substr(header),
       journal(1, 0, originals, len).substr(0, 100), true},
      {"stopped before the end was cut", headMarkedEnd + packed + rec_(10) + "\x1A", "", true},
      {"stopped after the end was cut", headMarkedEnd + packed + "\x1A", "", true},
      {"stopped after the count was written", [&] {
         std::string h = headMarkedEnd;
         h[4] = 9;
         return h + packed + "\x1A";
       }(), "", true},
      {"stopped before the journal was removed", headNine + packed + "\x1A", journal(1, 0, originals, len), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("PEOPLE.DBF", c.dbf);
    if (!c.journal.empty()) WriteFile("PEOPLE.PK$", c.journal);
    ClearError();
    USE("PEOPLE", rec);
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    EXPECT_FALSE(TableReadOnly());
    EXPECT_EQ(OpenNotices().size(), c.notice ? 1u : 0u);
    CloseDatabases();
    // Whatever the point of the stop, the result is the same byte for byte, with the mark gone
    // from the header.
    EXPECT_EQ(ReadFile("PEOPLE.DBF"), headNine + packed + "\x1A");
    // A journal left behind would also carry over into the next case, which may not write one of
    // its own.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "PEOPLE.PK$"));
  }
}

// Pack writes the packed table beside the old one and puts it in place
// when it is whole on the disk: a full disk or a link planted at the work
// file's name leaves the table as it was (and its record marked), a pack
// that succeeds keeps the table's mode and its lock.
TEST_F(TableTest, APackThatCannotBeWrittenLeavesTheTableAsItWas) {
  MakePeople({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
  GO(2);
  DeleteRec();
  const std::string before = ReadFile("PEOPLE.DBF");
  {
    vxtest::FileSizeLimit full(before.size() / 2);
    ClearError();
    Pack();
    EXPECT_NE(ErrorCode(), 0);
    EXPECT_NE(ErrorMessage().find("File too large"), std::string::npos) << ErrorMessage();
  }
  EXPECT_EQ(ReadFile("PEOPLE.DBF"), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PEOPLE.PK$"));
  EXPECT_EQ(RecCount(), 10u);

  WriteFile("victim", "precious");
  std::filesystem::create_symlink("victim", dir_ / "PEOPLE.PK$");
  ClearError();
  Pack();
  EXPECT_EQ(ErrorCode(), Err::AccessDenied);
  EXPECT_NE(ErrorMessage().find("is a symbolic link"), std::string::npos) << ErrorMessage();
  EXPECT_EQ(ReadFile("victim"), "precious");
  EXPECT_EQ(ReadFile("PEOPLE.DBF"), before);
  std::filesystem::remove(dir_ / "PEOPLE.PK$");

  ::chmod("PEOPLE.DBF", 0640);
  ClearError();
  Pack();
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(RecCount(), 9u);
  struct stat st {};
  ASSERT_EQ(::stat("PEOPLE.DBF", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PEOPLE.PK$"));
  {
    File other;  // a pack needs the packed table alone, as it needed the old one
    ASSERT_EQ(other.open("PEOPLE.DBF", FileMode::ReadWrite), 0);
    EXPECT_EQ(LockRange(other, LockRegion, 1, LockKind::Exclusive, false), Err::FileInUse)
        << "the packed table carries this program's open lock";
  }
  GO(2);
  EXPECT_EQ(rec.text("NAME").substr(0, 1), "C");
}
