// Fuzzes the report engine's reading of a report form: the input is the
// form file, decoded as the tools decode it and run with RunReport over
// a few rows of every field type (memos included), to the screen (caught
// in memory) and to a text file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/common.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "report/form.h"
#include "report/report.h"

namespace {

struct Field {
  const char* name;
  char type;
  int length, decimals;
};
constexpr Field Fields[] = {{"NAME", 'C', 10, 0},  {"CITY", 'C', 8, 0},   {"AMOUNT", 'N', 9, 2},
                            {"QTY", 'N', 5, 0},    {"WHEN", 'D', 8, 0},   {"PAID", 'L', 1, 0},
                            {"NOTES", 'M', 10, 0}};
constexpr int FieldTotal = int(sizeof Fields / sizeof Fields[0]);

// Rows held in memory, memos as their texts.
class Rows : public vx::ReportSource {
 public:
  Rows() {
    rows_ = {{"ADAMS", "BOSTON", "12.50", "3", "12/25/91", "T", "Called\r\nwants a quote"},
             {"ADAMS", "DENVER", "-4.25", "-17", "01/02/92", "F", ""},
             {"BAKER", "DENVER", "1234567.89", "99999", "  /  /  ", "T",
              std::string(300, 'x') + " end\x8d\nsoft"},
             {"CARTER", "", "0", "9223372036854775808", "02/29/92", "F", ""}};
  }
  bool eof() override { return cur_ >= rows_.size(); }
  void skip() override { ++cur_; }
  bool deleted() override { return cur_ == 1; }
  int fieldCount() override { return FieldTotal; }
  std::string fieldName(int k) override { return Fields[k - 1].name; }
  char fieldType(int k) override { return Fields[k - 1].type; }
  int fieldLength(int k) override { return Fields[k - 1].length; }
  int fieldDecimals(int k) override { return Fields[k - 1].decimals; }
  std::string text(int k) override {
    std::string v = rows_[cur_][size_t(k - 1)];
    if (Fields[k - 1].type == 'C') v.resize(size_t(Fields[k - 1].length), ' ');
    return v;
  }
  std::string numberText(int k) override { return rows_[cur_][size_t(k - 1)]; }
  bool logical(int k) override { return rows_[cur_][size_t(k - 1)] == "T"; }
  std::string memoText(int k) override { return rows_[cur_][size_t(k - 1)]; }
  std::string fileName() override { return "ROWS.DBF"; }

 private:
  std::vector<std::vector<std::string>> rows_;
  size_t cur_ = 0;
};

vx::rpt::FormColumn Column(const char* field, const char* heading, int width, bool total = false) {
  vx::rpt::FormColumn c;
  c.FieldRef = *field ? 1 : 0;
  c.FieldName = field;
  c.ColumnHeading = heading;
  c.Width = uint8_t(width);
  c.Total = total;
  return c;
}

// The last byte of the signature block, which the loader never reads,
// picks the command's destinations and options.
std::string Command(std::string_view form) {
  uint8_t pick = form.size() >= vx::rpt::SignatureSize ? uint8_t(form[vx::rpt::SignatureSize - 1]) : 0;
  std::string command = "F TO SCREEN";
  if (!(pick & 1)) command += " TO FILE OUT";
  if (pick & 2) command += " TO PRINT";
  if (pick & 4) command += " PAGE=3";
  if (pick & 8) command += " HEADING=\"EXTRA;LINES;\"";
  if (pick & 16) command += " PRECODE=\"<27>@\" POSTCODE=\"<12>\"";
  return command;
}

// Forms as the form compiler writes them: plain columns, groups with
// totals, memo and narrow wrapping columns, printer codes, version 2.50.
void MakeSeeds(const char* dir) {
  using vx::rpt::FormDefinition;
  FormDefinition plain;
  plain.Heading = "CUSTOMERS;BY NAME";
  std::vector<vx::rpt::FormColumn> cols = {Column("NAME", "Name", 10), Column("AMOUNT", "Amount;($)", 12, true),
                                            Column("WHEN", "Date", 8), Column("PAID", "Paid", 4)};
  vxfuzz::WriteSeed(dir, "plain", vx::rpt::EncodeForm(plain, cols));

  FormDefinition grouped = plain;
  grouped.GroupField = "NAME";
  grouped.GroupLabel = "Customer";
  grouped.SubgroupField = "CITY";
  grouped.SubgroupLabel = "City";
  grouped.PageLength = 12;
  grouped.TopLines = 2;
  grouped.BottomLines = 2;
  grouped.DoubleSpace = true;
  grouped.EjectPerGroup = true;
  std::vector<vx::rpt::FormColumn> totals = {Column("CITY", "City", 8), Column("QTY", "Qty", 6, true),
                                              Column("AMOUNT", "Amount", 14, true)};
  totals[2].Thousands = true;
  totals[2].Decimals = 2;
  totals[1].BlankZero = true;
  vxfuzz::WriteSeed(dir, "grouped", vx::rpt::EncodeForm(grouped, totals));

  FormDefinition memo = plain;
  memo.PageTopCodes = "<27>E";
  memo.HeadingEndCodes = "<15>";
  memo.MarginLeft = 3;
  memo.NoPageNumber = true;
  memo.SummaryOnly = false;
  std::vector<vx::rpt::FormColumn> wrap = {Column("NAME", "N", 3), Column("NOTES", "Notes", 12), Column("", "", 2)};
  wrap[1].CodesBefore = "<27>4";
  wrap[1].CodesAfter = "<27>5";
  wrap[0].Gap = 0;
  vxfuzz::WriteSeed(dir, "memo", vx::rpt::EncodeForm(memo, wrap));
  vxfuzz::WriteSeed(dir, "v250", vx::rpt::EncodeForm(plain, cols, vx::rpt::SignatureV250));
  std::string printed = vx::rpt::EncodeForm(grouped, totals);
  printed[vx::rpt::SignatureSize - 1] = char(2 | 4 | 8 | 16);
  vxfuzz::WriteSeed(dir, "printed", printed);
}

}  // namespace

const vxfuzz::Target ReportTarget{[] {
                                    vx::SetCountry(1);
                                    vx::SetCentury(false);
                                    vx::SetClockSource(
                                        [] { return vx::ClockReading{{1991, 12, 25}, 10, 30, 0}; });
                                    // The printer is a file in the private directory.
                                    setenv("VENDALUX_LPT1", "LPT1.OUT", 1);
                                  },
                                  MakeSeeds};

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(ReportTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view form(reinterpret_cast<const char*>(data), size);
  (void)vx::rpt::DecodeForm(form);
  std::string out;
  vx::ReportEnvironment env;
  env.screenOut = [&](std::string_view s) {
    // An endless report shows as a failure rather than a slow run.
    out += s;
    if (out.size() > (size_t(64) << 20)) std::abort();
  };
  env.notice = [](std::string_view) {};
  vxfuzz::RunInput(ReportTarget, [&] {
    vxfuzz::WriteFile("F.rpt", form);
    Rows rows;
    (void)vx::RunReport(Command(form), rows, env);
  });
  return 0;
}
