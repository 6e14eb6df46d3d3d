/*
 * Checks the dBase-style table layer from both ends: through its calls (create, open, move,
 * append, delete, pack, memos, search) and through the bytes those calls leave in the .DBF and
 * .DBT files. Most tests start from a small PEOPLE table bound to the fixture's record variable
 * rec, so a move refills rec and a write takes its contents. The current work area, the pending
 * error and the console settings are shared state, so tests select areas, clear errors and put
 * settings back around the steps they judge. Header numbers are decoded by two local helpers
 * instead of the library's own layout code.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/core/console.h"
#include "platform/core/files.h"
#include "platform/core/scripted.h"
#include "platform/core/settings.h"
#include "platform/table/area.h"
#include "tests/table/table_fixture.h"

using namespace vx;
using vxtest::ReadFile;
using vxtest::TableTest;
using vxtest::WalkBackward;
using vxtest::WalkForward;

namespace {

// Reads four bytes, lowest first. The cast to unsigned char keeps a byte of 0x80 or more from
// being sign-extended into the higher bytes. The caller must make sure that at + 3 lies inside the
// string.
uint32_t le32(const std::string& s, size_t at) {
  auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(s[at + i])); };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}
// Same order for two bytes: 0x81 0x00 gives 129, the header length of a table with three fields
// (32 + 3 * 32 + 1).
uint16_t le16(const std::string& s, size_t at) {
  return uint16_t(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

}  // namespace

TEST_F(TableTest, ProgramTablesHaveTheirRecordLengths) {
  struct Case {
    const char* name;
    std::vector<FieldSpec> fields;
    size_t length;
  } cases[] = {{"VENDALUX", vxtest::CustomerFields(), 332},
               {"PURCH", vxtest::PurchaseFields(), 186},
               {"ITEM", vxtest::ItemFields(), 96}};
  // Each table gets a work area of its own, counted up from 1.
  int area = 1;
  for (auto& c : cases) {
    CreateDbf(c.name, c.fields);
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    Select(area++);
    Record r(c.length);
    USE(c.name, r);
    EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
    EXPECT_EQ(CurrentLayout()->recordLength(), c.length) << c.name;
    // Closes the table before r goes out of scope, because the work area keeps a pointer to its
    // bound record variable.
    USE("");
  }
  // The customer table's long names are kept to their first 10 characters.
  Record cust;
  // The lower-case name must find the VENDALUX table created above.
  USE("vendalux", cust);
  EXPECT_EQ(Field(18), "SALESPOTEN");
  EXPECT_EQ(Field(25), "SALESPERSO");
  EXPECT_EQ(cust.fieldNo("NEXTCONTAC"), 20);
  EXPECT_TRUE(HasMemoFile());
  EXPECT_TRUE(FileExists("VENDALUX.DBT"));
}

TEST_F(TableTest, UseRefusesARecordVariableOfAnotherSize) {
  CreateDbf("ITEM", vxtest::ItemFields());
  // One byte short of ITEM's 96, so the nearest wrong size must already be refused.
  Record wrong(95);
  USE("ITEM", wrong);
  EXPECT_EQ(ErrorCode(), Err::InvalidSize);
  // rfind with position 0 can match only at the very start, so this tests for a prefix. The two
  // sizes are then looked for separately, which leaves the rest of the wording free.
  EXPECT_EQ(ErrorMessage().rfind("Database record/buffer size mismatch: ", 0), 0u);
  EXPECT_NE(ErrorMessage().find("96"), std::string::npos);
  EXPECT_NE(ErrorMessage().find("95"), std::string::npos);
  EXPECT_FALSE(TableOpen());
  // A record made without a size takes any table's, one after the other.
  CreateDbf("PURCH", vxtest::PurchaseFields());
  Record any;
  ClearError();
  USE("ITEM", any);
  // Opens PURCH in the same area with the same variable, which must change from 96 to 186 bytes.
  USE("PURCH", any);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(any.size(), 186u);
}

TEST_F(TableTest, RecordVariableOfAnotherShapeIsNotWritten) {
  MakePeople({"A"});
  CreateDbf("ITEM", vxtest::ItemFields());
  Select(2);
  Record item;
  USE("ITEM", item);
  Select(1);
  const std::string before = ReadFile("PEOPLE.DBF");
  // Two wrong shapes: a record that belongs to no table, with 0 bytes, and a copy of the record
  // bound to ITEM in area 2.
  for (Record other : {Record(), item}) {
    // The unary plus turns each lambda into a plain function pointer. Without it the two lambdas
    // have different types and cannot share one initializer list.
    for (auto write : {+[] { Append(); }, +[] { Replace(); }}) {
      // Gives rec the table's shape again before the next try, so that each failure comes from the
      // assignment below and not from the round before.
      GO(1);
      rec = other;  // the bound variable given another record wholesale
      ClearError();
      write();
      EXPECT_EQ(ErrorCode(), Err::InvalidSize);
      EXPECT_EQ(ErrorMessage().rfind("Database record/buffer size mismatch: ", 0), 0u);
    }
    EXPECT_EQ(RecCount(), 1u);
    // Comparing the whole file shows that the refused write touched neither the records nor the
    // header.
    EXPECT_EQ(ReadFile("PEOPLE.DBF"), before);
  }
  // A move gives it the table's shape again.
  ClearError();
  GO(1);
  EXPECT_EQ(rec.text("NAME"), "A         ");
  Append();
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(RecCount(), 2u);
}

TEST_F(TableTest, CreatedFilesAreExactlyDbaseThree) {
  CreateDbf("PEOPLE", {{"name", 'C', 10, 0}, {"AGE", 'N', 5, 1}, {"NOTE", 'M', 10, 0}});
  std::string dbf = ReadFile("PEOPLE.DBF");
  // 32 bytes of header, three 32-byte field descriptors, the 0x0D that ends them and the 0x1A end
  // mark: 130 bytes.
  ASSERT_EQ(dbf.size(), 32u + 3 * 32 + 1 + 1);
  // The first byte is 0x83 for a table with a memo file and 0x03 for one without, as PLAIN shows
  // below.
  EXPECT_EQ(static_cast<unsigned char>(dbf[0]), 0x83);
  EXPECT_EQ(le32(dbf, 4), 0u);
  EXPECT_EQ(le16(dbf, 8), 32 + 3 * 32 + 1);
  // The leading 1 is the deletion mark that stands before the fields of a record.
  EXPECT_EQ(le16(dbf, 10), 1 + 10 + 5 + 10);
  // The name is stored in capitals and filled with zero bytes to 11. The length is passed
  // explicitly because the string would otherwise end at its first zero byte.
  EXPECT_EQ(dbf.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
  // The second descriptor starts at 64, after the header and the first one. Within a descriptor
  // the type is at byte 11, the width at 16 and the decimals at 17.
  EXPECT_EQ(dbf[32 + 32 + 11], 'N');
  EXPECT_EQ(dbf[32 + 32 + 16], 5);
  EXPECT_EQ(dbf[32 + 32 + 17], 1);
  EXPECT_EQ(dbf[32 + 96], 0x0D);
  EXPECT_EQ(dbf[32 + 97], 0x1A);
  std::string dbt = ReadFile("PEOPLE.DBT");
  ASSERT_EQ(dbt.size(), 512u);
  // The memo file starts with the number of its next free block. Block 0 is this header, so the
  // first memo will go to block 1.
  EXPECT_EQ(le32(dbt, 0), 1u);

  CreateDbf("PLAIN", {{"A", 'C', 1, 0}});
  EXPECT_EQ(static_cast<unsigned char>(ReadFile("PLAIN.DBF")[0]), 0x03);
  EXPECT_FALSE(FileExists("PLAIN.DBT"));

  // An append writes the record and the end mark, then the count.
  Record r;
  USE("PEOPLE", r);
  r.setText("NAME", "Ann");
  r.setNumber("AGE", 42.25);
  Append();
  dbf = ReadFile("PEOPLE.DBF");
  EXPECT_EQ(le32(dbf, 4), 1u);
  // 129 is the header length, where the end mark of the empty table stood: the new record
  // overwrites it and a new mark follows. 42.25 is exact in binary, and the tie at one decimal
  // goes to the even digit, giving 42.2.
  EXPECT_EQ(dbf.substr(129), " " + std::string("Ann       ") + " 42.2" + std::string(10, ' ') + "\x1a");
}

TEST_F(TableTest, CreateDbfRejectsBadFieldLists) {
  struct Case {
    std::vector<FieldSpec> fields;
  } cases[] = {
      {{}},
      {{{"A", 'C', 0, 0}}},
      {{{"A", 'C', 255, 0}}},
      {{{"A", 'D', 6, 0}}},
      {{{"A", 'M', 8, 0}}},
      {{{"A", 'X', 5, 0}}},
      {{{"A", 'N', 5, 4}}},
      {{{"A", 'C', 5, 0}, {"a", 'C', 5, 0}}},
      {{{"", 'C', 5, 0}}},
  };
  // The cases are, in order: no fields, widths 0 and 255, a date not 8 wide, a memo not 10 wide,
  // an unknown type, decimals that leave no room for a digit (4 and the point fill all 5), names
  // equal but for case, and a missing name. A refusal must come before any file is created.
  for (auto& c : cases) {
    ClearError();
    CreateDbf("BAD", c.fields);
    EXPECT_EQ(ErrorCode(), Err::InvalidParameter) << c.fields.size();
    EXPECT_FALSE(FileExists("BAD.DBF"));
  }
}

TEST_F(TableTest, RecordVariableGivesTypedFields) {
  CreateDbf("PURCH", vxtest::PurchaseFields());
  Record r(186);
  USE("Purch", r);
  EXPECT_EQ(TableName(), "Purch");
  r.setText("CUSTOMER", "Smith & Co");
  EXPECT_EQ(r.text("CUSTOMER"), "Smith & Co          ");  // full width
  r.setText("COMMENTS", "a comment that is far too long");
  EXPECT_EQ(r.text("COMMENTS"), "a comment that is fa");
  r.setInteger("QUANTITY", -12);
  r.setNumber("AMOUNT", 1234.567);
  EXPECT_EQ(r.raw("QUANTITY"), "   -12");
  EXPECT_EQ(r.raw("AMOUNT"), "  1234.57");
  EXPECT_EQ(r.integer("QUANTITY"), -12);
  EXPECT_DOUBLE_EQ(r.number("AMOUNT"), 1234.57);
  // 123456789.00 needs 12 characters and the field has 9. Cutting digits would store a wrong
  // number that looks right.
  r.setNumber("TAXAMOUNT", 123456789.0);  // too wide: asterisks, as dBase
  EXPECT_EQ(r.raw("TAXAMOUNT"), "*********");
  // Rounds to zero at two decimals, and the minus sign must go with it.
  r.setNumber("OTHERAMT", -0.001);
  EXPECT_EQ(r.raw("OTHERAMT"), "     0.00");
  EXPECT_TRUE(r.setDate("SALEDATE", "12/25/91"));
  EXPECT_EQ(r.dateStored("SALEDATE"), "19911225");
  EXPECT_EQ(r.date("SALEDATE"), "12/25/91");
  EXPECT_EQ(r.date("BILLINGD"), "  /  /  ");
  // February has no 30th: the call returns false and the field stays blank.
  EXPECT_FALSE(r.setDate("BILLINGD", "02/30/91"));
  EXPECT_EQ(r.dateStored("BILLINGD"), "        ");

  // An edit copy compares byte for byte, deletion mark included.
  Record copy = r;
  EXPECT_TRUE(copy == r);
  copy.setText("ITEM", "X");
  EXPECT_TRUE(copy != r);
  copy = r;
  copy.setDeleted(true);
  EXPECT_TRUE(copy != r);

  // Unknown names and wrong types are reported, not guessed.
  ClearError();
  r.text("NOSUCH");
  EXPECT_EQ(ErrorCode(), Err::InvalidParameter);
  ClearError();
  r.memo("CUSTOMER");
  EXPECT_EQ(ErrorCode(), Err::InvalidParameter);
}

TEST_F(TableTest, DatesFollowTheNationalFormat) {
  struct Case {
    const char* country;
    const char* century;
    const char* shown;
    const char* empty;
  } cases[] = {
      {nullptr, nullptr, "12/25/91", "  /  /  "}, {"44", nullptr, "25/12/91", "  /  /  "},
      {"49", nullptr, "25.12.91", "  .  .  "},    {"81", nullptr, "91/12/25", "  /  /  "},
      {"1", "ON", "12/25/1991", "  /  /    "},    {"81", "on", "1991/12/25", "    /  /  "},
  };
  for (auto& c : cases) {
    // Each variable is either set or removed in every round, so a case never inherits a value from
    // the one before.
    if (c.country) setenv("COUNTRY", c.country, 1); else unsetenv("COUNTRY");
    if (c.century) setenv("VENDALUX_CENTURY", c.century, 1); else unsetenv("VENDALUX_CENTURY");
    // The format is taken from the environment here, so this must follow the changes above.
    InitDates();
    EXPECT_EQ(DateDisplay("19911225"), c.shown) << c.country;
    // What is shown must read back to the same stored date, whatever the order and separators. A
    // blank date makes the same round trip below.
    EXPECT_EQ(DateStored(c.shown), "19911225") << c.country;
    EXPECT_EQ(DateDisplay("        "), c.empty);
    EXPECT_EQ(DateStored(c.empty), "        ");
  }
  unsetenv("COUNTRY");
  unsetenv("VENDALUX_CENTURY");
  InitDates();
  // 2000 is a leap year because 400 divides it. 1900 is not, so its 29 February is refused with an
  // empty result.
  EXPECT_EQ(DateStored("02/29/2000"), "20000229");
  EXPECT_EQ(DateStored("02/29/1900"), "");
  EXPECT_EQ(DateStored("13/01/91"), "");
  EXPECT_EQ(DateStored("1/2"), "");
  // A letter among the digits, all zeros, month 13, 30 February and year 0: stored text that is no
  // date is shown as a blank one.
  for (const char* notADate : {"1991x225", "00000000", "19911301", "19910230", "00001225"})
    EXPECT_EQ(DateDisplay(notADate), "  /  /  ") << notADate;
}

TEST_F(TableTest, MovementSkipsFilteredAndHiddenDeletedRecords) {
  vxtest::TableTest::MakePeople({"A", "B", "C", "D", "E", "F"});
  // Deleted at both ends and inside; the filter hides another one.
  for (uint32_t n : {1u, 4u, 6u}) {
    GO(n);
    DeleteRec();
  }
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));  // shown by default
  SetDeletedHidden(true);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{2, 3, 5}));
  EXPECT_EQ(WalkBackward(), (std::vector<uint32_t>{5, 3, 2}));
  // The filter works together with the deletion setting: 1, 4 and 6 are deleted and the filter
  // drops 2, which leaves 3 and 5. It reads rec, so a move has to load a record before it can
  // judge it.
  Set_Filter_To([&] { return rec.text("NAME")[0] != 'B'; });
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{3, 5}));

  GoTop();
  EXPECT_EQ(RecNo(), 3u);
  EXPECT_FALSE(dBOF());
  SKIP(-1);  // nothing visible above: stays, Bof
  EXPECT_TRUE(dBOF());
  EXPECT_EQ(RecNo(), 3u);
  EXPECT_EQ(rec.text("NAME"), "C         ");
  // Only record 5 is visible after 3, so the skip runs out and stops at RecCount + 1, which is 7.
  SKIP(5);  // runs off the end
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(RecNo(), 7u);
  EXPECT_EQ(rec.text("NAME"), std::string(10, ' '));  // blank record at end of file
  SKIP(-1);  // back from the end to the last visible
  EXPECT_EQ(RecNo(), 5u);
  EXPECT_FALSE(dEOF());

  // Nothing visible at all: both ends at once.
  Set_Filter_To([] { return false; });
  GoTop();
  EXPECT_TRUE(dEOF());
  EXPECT_TRUE(dBOF());
  GoBottom();
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(RecNo(), 7u);

  // GO ignores visibility; beyond RecCount + 1 is an error.
  GO(4);
  EXPECT_EQ(RecNo(), 4u);
  EXPECT_TRUE(Deleted());
  GO(7);
  EXPECT_TRUE(dEOF());
  ClearError();
  // A refused GO leaves the position where the last good one put it.
  GO(8);
  EXPECT_EQ(ErrorCode(), Err::BeyondRange);
  EXPECT_EQ(RecNo(), 7u);
}

TEST_F(TableTest, SkipZeroRereadsAndEmptyTableIsAtBothEnds) {
  MakePeople({});
  EXPECT_TRUE(dEOF());
  EXPECT_TRUE(dBOF());
  // End of file is RecCount + 1, which is record 1 when the table is empty.
  EXPECT_EQ(RecNo(), 1u);
  SKIP(1);
  SKIP(-1);
  EXPECT_TRUE(dEOF());
  rec.setText("NAME", "X");
  Append();
  EXPECT_EQ(RecNo(), 1u);
  EXPECT_FALSE(dEOF());
  rec.setText("NAME", "changed");  // not written
  // Reads the current record again, which throws away the unsaved edit.
  SKIP(0);
  EXPECT_EQ(rec.text("NAME"), "X         ");
}

TEST_F(TableTest, AppendReplacePackKeepNumbersAndMemos) {
  MakePeople({"A", "B", "C", "D"});
  for (uint32_t n = 1; n <= 4; ++n) {
    GO(n);
    // The record stores only the number of its memo, so Pack has to carry that number along when
    // it moves the record.
    rec.setMemo("NOTE", WriteMemoLines({"memo of " + rec.text("NAME").substr(0, 1)}));
    Replace();
  }
  GO(2);
  rec.setText("NAME", "B2");
  Replace();
  EXPECT_EQ(RecNo(), 2u);
  GO(1);
  DeleteRec();
  GO(3);
  DeleteRec();
  EXPECT_EQ(RecCount(), 4u);
  // Records 2 and 4 are left and become 1 and 2, and the first of them is made current.
  Pack();
  EXPECT_EQ(RecCount(), 2u);
  EXPECT_EQ(RecNo(), 1u);
  EXPECT_EQ(rec.text("NAME"), "B2        ");
  EXPECT_EQ(ReadMemoLines(rec.memo("NOTE")), std::vector<std::string>{"memo of B"});
  SKIP(1);
  EXPECT_EQ(rec.text("NAME"), "D         ");
  EXPECT_EQ(ReadMemoLines(rec.memo("NOTE")), std::vector<std::string>{"memo of D"});
  SKIP(1);
  EXPECT_TRUE(dEOF());
  // The file holds exactly the kept records and its end mark.
  std::string dbf = ReadFile("PEOPLE.DBF");
  size_t header = le16(dbf, 8), length = le16(dbf, 10);
  EXPECT_EQ(dbf.size(), header + 2 * length + 1);
  EXPECT_EQ(le32(dbf, 4), 2u);
  EXPECT_EQ(dbf.back(), '\x1a');
  // Reopened, everything reads back.
  USE("");
  USE("people", rec);
  EXPECT_EQ(RecCount(), 2u);
  GoBottom();
  // Ages run from 20 in the first person made, so D, once record 4, still has 23.
  EXPECT_EQ(rec.integer("AGE"), 23);
}

TEST_F(TableTest, DeleteWritesOnlyTheDeletionByte) {
  MakePeople({"A", "B"});
  GO(2);
  std::string before = ReadFile("PEOPLE.DBF");
  // An edit in memory that is never written: DeleteRec must not carry it into the file.
  rec.setText("NAME", "not stored");
  DeleteRec();
  std::string after = ReadFile("PEOPLE.DBF");
  // Header length plus one record length is the first byte of record 2, its deletion mark.
  size_t at = le16(before, 8) + le16(before, 10);
  // Stops here if the sizes differ, because the loop indexes both strings with one counter.
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i)
    if (i != at && (i < 1 || i > 3)) {  // 1..3: the last-update date
      EXPECT_EQ(before[i], after[i]) << i;
    }
  EXPECT_EQ(after[at], '*');
  EXPECT_TRUE(rec.deleted());
  RecallRec();
  EXPECT_EQ(ReadFile("PEOPLE.DBF")[at], ' ');
}

TEST_F(TableTest, MemoLinesSplitAndJoin) {
  MakePeople({"A"});
  // Written as CR LF, a soft end as 141 LF; read back to the same lines.
  std::string mark(1, static_cast<char>(SoftBreakMark));
  std::vector<std::string> lines{"first", "", "soft" + mark, "last"};
  uint32_t b = WriteMemoLines(lines, true);
  ASSERT_GT(b, 0u);
  EXPECT_EQ(ReadMemoText(b), "first\r\n\r\nsoft\x8d\nlast");
  EXPECT_EQ(ReadMemoLines(b), lines);
  // The second argument limits how many lines are returned.
  EXPECT_EQ(ReadMemoLines(b, 2), (std::vector<std::string>{"first", ""}));
  // Without word wrap the mark is text like any other.
  uint32_t b2 = WriteMemoLines(lines, false);
  EXPECT_EQ(ReadMemoText(b2), "first\r\n\r\nsoft" + mark + "\r\nlast");
  // Each memo starts on a block boundary after the previous one.
  EXPECT_EQ(b2, b + 1);
  EXPECT_EQ(ReadFile("PEOPLE.DBT").size() % 512, 0u);
  // Nothing to store gives 0 and writes nothing.
  size_t size = ReadFile("PEOPLE.DBT").size();
  EXPECT_EQ(WriteMemoLines({}), 0u);
  // A single empty line counts as nothing to store, just like no lines at all.
  EXPECT_EQ(WriteMemoLines({""}), 0u);
  EXPECT_EQ(ReadFile("PEOPLE.DBT").size(), size);
  EXPECT_TRUE(ReadMemoLines(0).empty());
  // A long memo spans blocks; the next one starts after it.
  std::string big(1500, 'x');
  uint32_t b3 = WriteMemoText(big);
  EXPECT_EQ(ReadMemoText(b3), big);
  // 1500 characters need three blocks of 512 (1536 bytes), so the next memo starts three further
  // on.
  EXPECT_EQ(WriteMemoText("y"), b3 + 3);
  // Byte reads see the memo at its block.
  EXPECT_EQ(MemoReadByte(uint64_t(b) * 512), 'f');
  EXPECT_EQ(MemoReadByte(uint64_t(b) * 512 + 5), '\r');
  EXPECT_EQ(MemoReadByte(1u << 30), -1);
  // Lines from other tools: LF alone, text up to the first 0x1A.
  uint32_t b4 = WriteMemoText("one\ntwo Citt\x8d");
  // The 0x8D here ends the text with no LF behind it, so it stays an ordinary character instead of
  // marking a soft line end.
  EXPECT_EQ(ReadMemoLines(b4), (std::vector<std::string>{"one", "two Citt\x8d"}));
  // A byte read past the end does not hide a memo written there later.
  EXPECT_EQ(MemoReadByte(uint64_t(b4 + 1) * 512), -1);
  uint32_t b5 = WriteMemoText("z");
  // Makes sure the new memo lies in the very block that was just read as past the end. Otherwise
  // the check below would prove nothing.
  ASSERT_EQ(b5, b4 + 1);
  EXPECT_EQ(MemoReadByte(uint64_t(b5) * 512), 'z');
}

TEST_F(TableTest, MemoNumberPastTheEndIsReported) {
  MakePeople({"A"});
  ClearError();
  EXPECT_EQ(ReadMemoText(99), "");
  EXPECT_NE(ErrorCode(), 0);
  EXPECT_NE(ErrorMessage().find("PEOPLE.DBT"), std::string::npos);
  EXPECT_NE(ErrorMessage().find("past the end"), std::string::npos);
  EXPECT_TRUE(ReadMemoLines(99).empty());
}

TEST_F(TableTest, SearchFindsTextInVisibleRecordsInRecordOrder) {
  MakePeople({"Smith", "Jones", "Blacksmith", "Brown"});
  GO(2);
  // true searches from the top, so record 1 is found although 2 is current. false goes on after
  // the current record and does not wrap round at the end.
  EXPECT_TRUE(Search("SMITH", true));
  EXPECT_EQ(RecNo(), 1u);
  EXPECT_TRUE(Search("SMITH", false));
  EXPECT_EQ(RecNo(), 3u);
  EXPECT_FALSE(Search("SMITH", false));
  EXPECT_EQ(RecNo(), 3u);  // not found: stays
  EXPECT_EQ(rec.text("NAME"), "Blacksmith");
  GO(1);
  DeleteRec();
  SetDeletedHidden(true);
  EXPECT_TRUE(Search("smith", true));
  EXPECT_EQ(RecNo(), 3u);
  Set_Filter_To([&] { return rec.text("NAME")[0] != 'B'; });
  // Both Smiths are out of reach now: record 1 is deleted and hidden, and the filter drops
  // Blacksmith.
  EXPECT_FALSE(Search("smith", true));
  EXPECT_FALSE(Search("22", true));  // numbers as stored: only Blacksmith is 22
  EXPECT_TRUE(Search("21", true));
  EXPECT_EQ(RecNo(), 2u);
  EXPECT_FALSE(Search("", true));
}

TEST_F(TableTest, EscEndsALongSearch) {
  std::vector<std::string> names(200, "none");
  // The only match is the last of 200 records, which gives the search time to notice the key.
  names.back() = "needle";
  MakePeople(names);
  auto& keys = UseScriptedConsole();
  Settings().escEndsEntry = true;
  GO(5);
  // Esc is typed behind another key, so the search has to find it without taking the x in front of
  // it.
  keys.type("x<Esc>");
  EXPECT_FALSE(Search("NEEDLE", true));
  EXPECT_EQ(RecNo(), 5u);
  EXPECT_EQ(TheConsole().readKey().ch, 'x');  // other keys stay typed ahead
  // The Esc was used up by the search it ended, so the same search now runs through.
  EXPECT_TRUE(Search("NEEDLE", true));
  EXPECT_EQ(RecNo(), 200u);
  Settings().escEndsEntry = false;
}

TEST_F(TableTest, PeekAndFieldQueriesLeaveTheTableWhereItIs) {
  MakePeople({"Ann", "Bob"});
  GO(1);
  // These three edits stay in memory. The field queries below must show them, while Peek reads
  // another record without disturbing rec.
  rec.setDate("BORN", "07/04/76");
  rec.setLogical("OK", true);
  rec.setMemo("NOTE", 7);
  EXPECT_EQ(Peek(1, 2), "Bob       ");
  EXPECT_EQ(Peek(2, 2), " 21");
  EXPECT_EQ(RecNo(), 1u);
  EXPECT_EQ(rec.text("NAME"), "Ann       ");
  EXPECT_EQ(FieldCount(), 5);
  EXPECT_EQ(Field(3), "BORN");
  EXPECT_EQ(FieldType(5), 'M');
  EXPECT_EQ(FieldLen(1), 10);
  EXPECT_EQ(FieldDec(2), 0);
  // The member that holds the value depends on the field's type: text for characters and dates,
  // then integer, logical or memo.
  EXPECT_EQ(FieldAddress(1).text, "Ann       ");
  EXPECT_EQ(FieldAddress(2).integer, 20);
  EXPECT_EQ(FieldAddress(3).text, "07/04/76");
  EXPECT_TRUE(FieldAddress(4).logical);
  EXPECT_EQ(FieldAddress(5).memo, 7u);
  // Field 6 of five, record 3 of two, and field 0 where numbering starts at 1.
  for (auto bad : {+[] { Peek(6, 1); }, +[] { Peek(1, 3); }, +[] { Field(0); }}) {
    ClearError();
    bad();
    EXPECT_NE(ErrorCode(), 0);
  }
  USE("");
  EXPECT_EQ(FieldCount(), 0);
  EXPECT_TRUE(dEOF());
  ClearError();
  GoTop();
  EXPECT_EQ(ErrorCode(), Err::NoDatabase);
}

TEST(AreaScope, RestoresTheCallersAreaOnReturnAndOnException) {
  vx::Select(1);
  {
    vx::AreaScope scope(3);
    EXPECT_EQ(vx::CurrentArea(), 3);
  }
  EXPECT_EQ(vx::CurrentArea(), 1);
  try {
    vx::AreaScope scope(2);
    // The exception has to be caught inside the test, because the scope's destructor runs while
    // the stack unwinds to the handler.
    throw 42;
  } catch (int) {
  }
  EXPECT_EQ(vx::CurrentArea(), 1);
}

// Work in other areas that fails (a table that is not there, then an
// exception) leaves the caller's table current and where it was.
TEST_F(TableTest, AnAreaScopeThatFailsLeavesTheCallersTableUnmoved) {
  MakePeople({"A", "B", "C"});
  GO(2);
  try {
    AreaScope purchases(2);
    Record items;
    USE("MISSING", items);
    EXPECT_NE(ErrorCode(), 0);
    // A failed USE does not leave the selected area; the way back is the scope's work alone.
    EXPECT_EQ(CurrentArea(), 2);
    throw std::runtime_error("abandoned");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(CurrentArea(), 1);
  EXPECT_EQ(RecNo(), 2u);
  EXPECT_EQ(rec.text("NAME"), "B         ");
}

// A work area whose state was broken on purpose, one rule at a time.
TEST_F(TableTest, TheAreaCheckFindsEachBrokenRule) {
  MakePeople({"A", "B"});
  Record other;  // of no table: its size is not the table's
  struct Case {
    const char* broken;
    std::function<void(detail::Area&)> damage;
  } cases[] = {
      {"past the end of file", [](detail::Area& a) { a.recNo = 4; }},
      {"end-of-file flag set at record 1", [](detail::Area& a) { a.recNo = 1, a.eof = true; }},
      {"end-of-file flag clear at record 3", [](detail::Area& a) { a.recNo = 3, a.eof = false; }},
      {"record variable of 0 bytes", [&](detail::Area& a) { a.record = &other; }},
      {"more than the file holds", [](detail::Area& a) { a.count = 9; }},
  };
  for (const Case& c : cases) {
    GO(1);
    // The area must pass before the damage, or the message found below could have another cause.
    ASSERT_EQ(CheckWorkArea(CurrentArea()), "");
    detail::Area& a = detail::CurArea();
    // Keeps the four values the cases change. They are put back after the check, because the next
    // round's GO(1) works on this same live area.
    const uint32_t recNo = a.recNo, count = a.count;
    const bool eof = a.eof;
    Record* const bound = a.record;
    c.damage(a);
    EXPECT_NE(CheckWorkArea(CurrentArea()).find(c.broken), std::string::npos)
        << c.broken << ": " << CheckWorkArea(CurrentArea());
    a.recNo = recNo, a.count = count, a.eof = eof, a.record = bound;
  }
  EXPECT_EQ(CheckWorkArea(2), "");  // no table there
  // A number beyond the last area gives a message, while an area without a table passes.
  EXPECT_NE(CheckWorkArea(MaxAreas + 1), "");
}

#ifdef VX_STATE_CHECKS
TEST_F(TableTest, AMoveThatLeavesABrokenAreaStopsTheProgram) {
  // This style starts the test program afresh for the child process, which then runs this test
  // from its beginning up to the statement that must die.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MakePeople({"A", "B"});
  Record other;  // of no table: a move to the end leaves it as it is
  detail::CurArea().record = &other;
  // With two records, 3 is the end of file. A move to a real record would give the variable the
  // table's shape and so mend the damage.
  EXPECT_DEATH(GO(3), "work area 1 broken after a move: record variable of 0 bytes");
}
#endif

// Pack moves records a block at a time: records spread over many blocks,
// deleted in runs, alone, first and last, come out in order, each once.
TEST_F(TableTest, PackOverManyBlocksKeepsEveryLiveRecordOnceInOrder) {
  CreateDbf("WIDE", {{"NAME", 'C', 250, 0}, {"N", 'N', 7, 0}});
  Record wide;
  USE("WIDE", wide);
  constexpr uint32_t Count = 12000;  // about three megabytes
  std::vector<uint32_t> live;
  for (uint32_t n = 1; n <= Count; ++n) {
    ClearRecord();
    wide.setText("NAME", "R" + std::to_string(n));
    wide.setInteger("N", int32_t(n));
    Append();
  }
  for (uint32_t n = 1; n <= Count; ++n) {
    // Deletes the first and last record, a run of 4500 (3000 to 7499) and each multiple of 97, of
    // which 76 lie outside the run. That is 4578 in all, so 7422 records stay.
    bool gone = n == 1 || n == Count || (n >= 3000 && n < 7500) || n % 97 == 0;
    if (!gone) {
      // N holds the record's original number, so this list is the exact sequence the packed table
      // must show.
      live.push_back(n);
      continue;
    }
    GO(n);
    DeleteRec();
  }
  Pack();
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  ASSERT_EQ(RecCount(), live.size());
  uint32_t k = 0;
  for (GoTop(); !dEOF(); SKIP(1)) {
    // Stops before live[k] would read beyond the list, should the table hold more records than
    // expected.
    ASSERT_LT(k, live.size());
    EXPECT_EQ(wide.integer("N"), int32_t(live[k])) << k;
    EXPECT_FALSE(Deleted());
    ++k;
  }
  EXPECT_EQ(k, live.size());
  std::string dbf = ReadFile("WIDE.DBF");
  EXPECT_EQ(dbf.size(), le16(dbf, 8) + live.size() * le16(dbf, 10) + 1);
  EXPECT_EQ(dbf.substr(16, 12), std::string(12, '\0'));  // no pack mark left
  EXPECT_FALSE(std::filesystem::exists(dir_ / "WIDE.PK$"));
  USE("");
}
