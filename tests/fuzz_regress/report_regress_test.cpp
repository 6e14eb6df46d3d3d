// Report forms the fuzzer found faults with.
#include <string>
#include <vector>

#include "regress.h"
#include "report/form.h"
#include "report/report.h"

namespace vxtest {
namespace {

// One C field NAME of 10 and a few rows.
class NameRows : public vx::ReportSource {
 public:
  explicit NameRows(int rows) : rows_(rows) {}
  bool eof() override { return cur_ >= rows_; }
  void skip() override { ++cur_; }
  bool deleted() override { return false; }
  int fieldCount() override { return 1; }
  std::string fieldName(int) override { return "NAME"; }
  char fieldType(int) override { return 'C'; }
  int fieldLength(int) override { return 10; }
  int fieldDecimals(int) override { return 0; }
  std::string text(int) override { return "NAME " + std::to_string(cur_) + "    "; }
  std::string numberText(int) override { return "0"; }
  bool logical(int) override { return false; }
  std::string memoText(int) override { return {}; }
  std::string fileName() override { return "NAMES.DBF"; }

 private:
  int rows_, cur_ = 0;
};

class ReportRegressTest : public RegressTest {
 protected:
  // Runs form F over the rows in batch mode; the screen text is kept.
  vx::ReportOutcome Run(const vx::rpt::FormDefinition& def, const std::vector<vx::rpt::FormColumn>& cols,
                        int rows, std::string command = "F TO SCREEN TO FILE OUT") {
    WriteBytes("F.rpt", vx::rpt::EncodeForm(def, cols));
    NameRows source(rows);
    vx::ReportEnvironment env;
    screen_.clear();
    env.screenOut = [&](std::string_view s) { screen_ += s; };
    env.notice = [](std::string_view) {};
    return vx::RunReport(command, source, env);
  }
  static vx::rpt::FormColumn NameColumn() {
    vx::rpt::FormColumn c;
    c.FieldRef = 1;
    c.FieldName = "NAME";
    c.ColumnHeading = "Name";
    c.Width = 10;
    return c;
  }
  std::string screen_;
};

// Bottom lines that fill the whole page leave no room for a line: the
// form feed of each new page broke the page again, without end, until
// the stack ran out. Now every line goes on a page of its own.
TEST_F(ReportRegressTest, PageWithNoRoomForLinesEnds) {
  for (int bottom : {2, 3, 255}) {
    vx::rpt::FormDefinition def;
    def.Heading = "LIST";
    def.PageLength = 2;
    def.BottomLines = uint8_t(bottom);
    EXPECT_EQ(Run(def, {NameColumn()}, 3), vx::ReportOutcome::Finished) << bottom << vx::ErrorMessage();
    EXPECT_NE(screen_.find("NAME 2"), std::string::npos) << bottom;
  }
}

// A table whose header counts more records than its file holds: the
// skip to the first missing record fails and the table stays where it
// was, so the report printed that record again and again without end.
// Now the report stops with the table layer's error.
TEST_F(ReportRegressTest, TableCutShortEndsTheReportWithItsError) {
  vx::CreateDbf("NAMES", {{"NAME", 'C', 10, 0}});
  vx::Record rec;
  vx::USE("NAMES", rec);
  for (const char* name : {"ADAMS", "BAKER"}) {
    vx::ClearRecord();
    rec.setText("NAME", name);
    vx::Append();
  }
  vx::CloseDatabases();
  std::string dbf;
  {
    std::FILE* f = std::fopen("NAMES.DBF", "rb");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    dbf.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  Put32(dbf, 4, 5);  // five records counted, two present
  WriteBytes("NAMES.DBF", dbf);
  vx::USE("NAMES", rec);
  ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();

  vx::rpt::FormDefinition def;
  WriteBytes("F.rpt", vx::rpt::EncodeForm(def, {NameColumn()}));
  vx::ReportEnvironment env;
  env.screenOut = [&](std::string_view s) { screen_ += s; };
  EXPECT_EQ(vx::RunReport("F TO SCREEN", vx::CurrentTableSource(), env), vx::ReportOutcome::Failed);
  EXPECT_EQ(vx::ErrorCode(), vx::Err::UnexpectedEof) << vx::ErrorMessage();
  EXPECT_NE(screen_.find("BAKER"), std::string::npos);
  EXPECT_EQ(screen_.find("BAKER"), screen_.rfind("BAKER"));

  // The next report over a sound table runs again.
  vx::CloseDatabases();
  vx::CreateDbf("OTHER", {{"NAME", 'C', 10, 0}});
  vx::USE("OTHER", rec);
  vx::ClearError();
  EXPECT_EQ(vx::RunReport("F TO SCREEN", vx::CurrentTableSource(), env), vx::ReportOutcome::Finished)
      << vx::ErrorMessage();
}

}  // namespace
}  // namespace vxtest
