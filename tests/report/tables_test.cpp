// Reports over real tables of the table layer, as the application runs
// them: numbers wider than 32 bits and than a double's digits, memos of
// dBase IV memo files, and a memo line far longer than 255 characters.
#include "platform/table/table.h"
#include "support.h"

namespace vx::test {
namespace {

using rpt::FormColumn;
using rpt::FormDefinition;

class TableReports : public ReportTest {
 protected:
  void TearDown() override {
    // Closes the tables while rec_, which USE was given, and the scratch directory holding their
    // files still exist.
    CloseDatabases();
    ReportTest::TearDown();
  }
  // Reports on whichever table is current, so USE has to come first.
  std::string run(const std::string& command) { return screen(command, CurrentTableSource()); }

  Record rec_;
};

// Takes the column by value and returns the changed copy, so it can wrap Column() directly in a
// list.
FormColumn Totalled(FormColumn c, int decimals = 0, bool thousands = false) {
  c.Total = true;
  c.Decimals = uint8_t(decimals);
  c.Thousands = thousands;
  return c;
}

TEST_F(TableReports, NumbersKeepEveryDigitInDetailGroupsAndTotals) {
  CreateDbf("NUMS", {{"BIG", 'N', 19, 0}, {"AMT", 'N', 19, 2}});
  USE("NUMS", rec_);
  // Beyond 2^31, beyond 2^53 (a double's last exact integer) and beyond
  // 2^63 in the totals.
  for (auto [big, amount] : {std::pair{"9999999999999999999", "1234567890123456.78"},
                             {"9999999999999999999", "0.01"},
                             {"36007000100", "-0.05"},
                             {"-3000000000", "0.00"},
                             {"9007199254740993", "99999999999999.99"}}) {
    ClearRecord();
    // Right-justifies the digits by hand and stores them as text, so that no number type can round
    // them on the way in. No value may be longer than 19 characters, because the unsigned
    // difference would wrap.
    rec_.setRaw("BIG", std::string(19 - std::string(big).size(), ' ') + big);
    rec_.setRaw("AMT", std::string(19 - std::string(amount).size(), ' ') + amount);
    Append();
  }
  // Goes back to the first record after the appends, so that the report covers all five.
  GoTop();
  FormDefinition d = PlainForm();
  d.GroupField = "BIG";
  d.GroupLabel = "Big";
  // The widths fit the largest results: the total of BIG has 20 digits, and the amounts need 24
  // characters with their commas.
  writeForm("T.rpt", d, {Totalled(Column("BIG", "", 20)), Totalled(Column("AMT", "", 26), 2, true)});
  // The first two records share a value of BIG and so form one group. Its subtotal,
  // 19999999999999999998, is beyond even an unsigned 64-bit integer, and 9007199254740993 is 2^53
  // + 1, which a double cannot hold.
  EXPECT_EQ(run("T TO SCREEN"),
            "\n"
            "** Big 9999999999999999999\n"
            "   9999999999999999999   1,234,567,890,123,456.78\n"
            "   9999999999999999999                       0.01\n"
            "** Subtotal **\n"
            "  19999999999999999998   1,234,567,890,123,456.79\n"
            "\n"
            "** Big 36007000100\n"
            "           36007000100                      -0.05\n"
            "** Subtotal **\n"
            "           36007000100                      -0.05\n"
            "\n"
            "** Big -3000000000\n"
            "           -3000000000                       0.00\n"
            "** Subtotal **\n"
            "           -3000000000                       0.00\n"
            "\n"
            "** Big 9007199254740993\n"
            "      9007199254740993      99,999,999,999,999.99\n"
            "** Subtotal **\n"
            "      9007199254740993      99,999,999,999,999.99\n"
            "\n"
            "*** Total ***\n"
            "  20009007232261741091   1,334,567,890,123,456.73\n");
}

TEST_F(TableReports, AMemoLineOf1024CharactersWrapsWhole) {
  std::string paragraph;
  for (int w = 0; paragraph.size() < 1024; ++w) paragraph += "word" + std::to_string(1000 + w) + " ";
  // 113 words of 9 characters with their blanks make 1017; the next one is cut after 7, giving
  // 1024.
  paragraph.resize(1024);
  // A visible last character makes sure that the paragraph does not end in a blank, which wrapping
  // could drop unnoticed.
  paragraph.back() = 'x';
  CreateDbf("NOTES", {{"NAME", 'C', 4, 0}, {"NOTE", 'M', 10, 0}});
  USE("NOTES", rec_);
  ClearRecord();
  rec_.setText("NAME", "ANN");
  rec_.setMemo("NOTE", WriteMemoText(paragraph + "\r\nsecond line"));
  Append();
  GoTop();
  writeForm("T.rpt", PlainForm(), {Column("NAME", "", 4), Column("NOTE", "", 50)});
  std::string out = run("T TO SCREEN");

  // Every line holds at most the column; together they are the memo.
  std::string joined;
  size_t lines = 0;
  for (size_t at = 0; at < out.size(); ++lines) {
    size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    at = end + 1;
    // Two leading characters, NAME with 4, a gap of 1 and NOTE with 50: at most 57.
    ASSERT_LE(line.size(), 2u + 4 + 1 + 50) << line;
    // Skips the 7 characters before NOTE; the minimum keeps substr within shorter lines. One blank
    // stands in for the one lost at each wrap, and for the line break inside the memo.
    joined += (joined.empty() ? "" : " ") + line.substr(std::min(line.size(), size_t(7)));
  }
  EXPECT_EQ(joined, paragraph + " second line");
  // Five words fill 44 of the 50 places and a sixth would need 53, so 114 words take 23 lines and
  // the second paragraph one more.
  EXPECT_GT(lines, 20u);
}

// dBase IV tables (version 0x8B) with memo files of 512- and 1024-byte
// blocks; their memo blocks begin FF FF 08 00 and the memo's length.
TEST_F(TableReports, Dbase4MemosPrintTheirTextWithoutBlockHeaders) {
  const std::string fixtures = std::string(VX_SOURCE_DIR) + "/tests/fixtures/dbase4-memo/";
  // Continuation lines are blank below the two leading characters, NAME with 10 and the gap: 13
  // places.
  std::string continuation(2 + 10 + 1, ' ');
  std::string longMemo;
  for (int i = 1; i < 40; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Line %03d of a long memo spanning blocks.\n", i);
    longMemo += continuation + line;
  }
  for (const char* table : {"memo512", "memo1024"}) {
    for (const char* ext : {".dbf", ".dbt"}) {
      std::string bytes = readFile(fixtures + table + ext);
      ASSERT_FALSE(bytes.empty()) << fixtures << table << ext;
      // Works on copies in the scratch directory, where USE finds them by bare name and the
      // fixtures stay untouched.
      writeFile(std::string(table) + ext, bytes);
    }
    USE(table, rec_);
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    writeForm("T.rpt", PlainForm(), {Column("NAME", "", 10), Column("NOTES", "", 60)});
    std::string out = run("T TO SCREEN");
    EXPECT_NE(out.find("  Ann Smith  short memo\n"), std::string::npos) << table << ":\n" << out;
    // Searched as one piece, so a stray byte or a lost character at a block boundary anywhere in
    // the 40 lines breaks the match.
    EXPECT_NE(out.find("* Bob Jones  Line 000 of a long memo spanning blocks.\n" + longMemo), std::string::npos)
        << table << ":\n" << out;
    // Counting a letter works however the long runs are wrapped: the total is right only if no
    // character is lost or doubled.
    EXPECT_EQ(std::count(out.begin(), out.end(), 'y'), 511 + 2) << table;  // with Cy and Fay
    EXPECT_EQ(std::count(out.begin(), out.end(), 'z'), 1024) << table;
    EXPECT_EQ(out.find("\x1a"), std::string::npos) << table;
    if (std::string(table) == "memo1024") {
      EXPECT_EQ(out.find("\xFF\xFF"), std::string::npos) << out;
    }
    USE("");
  }
}

}  // namespace
}  // namespace vx::test
