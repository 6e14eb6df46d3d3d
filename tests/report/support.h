// Helpers of the report tests: rows held in memory, forms written to a
// private temporary directory, a fixed clock and captured output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "report/form.h"
#include "report/report.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::test {

struct FakeField {
  std::string name;
  char type = 'C';
  int length = 10;
  int decimals = 0;
};

// A row: the deletion mark and one text per field (C as given, padded to
// the field length; D display text; N a number's text; L "T"/"F"; M a
// memo text, "" for none).
struct FakeRow {
  std::vector<std::string> values;
  bool deleted = false;
};

class FakeRows : public ReportSource {
 public:
  FakeRows(std::vector<FakeField> fields, std::vector<FakeRow> rows)
      : fields_(std::move(fields)), rows_(std::move(rows)) {
    for (auto& r : rows_) {
      r.values.resize(fields_.size());
      for (size_t k = 0; k < fields_.size(); ++k)
        if (fields_[k].type == 'C') r.values[k].resize(size_t(fields_[k].length), ' ');
    }
  }
  bool eof() override { return cur_ >= rows_.size(); }
  void skip() override { ++cur_; }
  bool deleted() override { return rows_[cur_].deleted; }
  int fieldCount() override { return int(fields_.size()); }
  std::string fieldName(int k) override { return fields_[size_t(k - 1)].name; }
  char fieldType(int k) override { return fields_[size_t(k - 1)].type; }
  int fieldLength(int k) override { return fields_[size_t(k - 1)].length; }
  int fieldDecimals(int k) override { return fields_[size_t(k - 1)].decimals; }
  std::string text(int k) override { return value(k); }
  std::string numberText(int k) override { return value(k); }
  bool logical(int k) override { return value(k) == "T"; }
  std::string memoText(int k) override { return value(k); }
  std::string fileName() override { return "FAKE.DBF"; }
  size_t current() const { return cur_; }

 private:
  const std::string& value(int k) { return rows_[cur_].values[size_t(k - 1)]; }
  std::vector<FakeField> fields_;
  std::vector<FakeRow> rows_;
  size_t cur_ = 0;
};

// A fresh temporary directory as the working directory, a scripted
// console, a fixed clock (12/25/91 10:30:00) and errors recorded.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = &UseScriptedConsole();
    SetCountry(1);
    SetCentury(false);
    SetClockSource([] { return ClockReading{{1991, 12, 25}, 10, 30, 0}; });
    ClearError();
  }
  void TearDown() override {
    SetClockSource({});
  }

  static void writeForm(const std::string& file, const rpt::FormDefinition& def,
                        const std::vector<rpt::FormColumn>& cols,
                        std::string_view signature = rpt::SignatureV280) {
    writeFile(file, rpt::EncodeForm(def, cols, signature));
  }
  static void writeFile(const std::string& file, const std::string& bytes) { vxtest::WriteFile(file, bytes); }
  static std::string readFile(const std::string& file) { return vxtest::ReadFile(file); }

  // Runs the command in batch mode and returns the screen text with its
  // CR LF shown as '\n'.
  std::string screen(const std::string& command, ReportSource& rows,
                     ReportOutcome expect = ReportOutcome::Finished) {
    std::string out;
    ReportEnvironment env;
    env.screenOut = [&](std::string_view s) { out += s; };
    env.notice = [&](std::string_view s) { notices_ += std::string(s) + "\n"; };
    QuietErrors quiet;
    EXPECT_EQ(RunReport(command, rows, env), expect) << ErrorMessage();
    return Lf(out);
  }

  static std::string Lf(std::string s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i)
      if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) r += s[i];
    return r;
  }

  vxtest::ScratchDir scratch_{"vx_report"};
  std::string dir_ = scratch_.str();
  ScriptedBackend* keys_ = nullptr;
  std::string notices_;
};

// A column bound to a field by name.
inline rpt::FormColumn Column(std::string field, std::string heading, int width, int gap = 1) {
  rpt::FormColumn c;
  c.FieldRef = field.empty() ? 0 : 1;
  c.FieldName = std::move(field);
  c.ColumnHeading = std::move(heading);
  c.Width = uint8_t(width);
  c.Gap = uint8_t(gap);
  return c;
}

// A form of one endless page with no page-number lines.
inline rpt::FormDefinition PlainForm(std::string heading = {}) {
  rpt::FormDefinition d;
  d.Heading = std::move(heading);
  d.PageWidth = 40;
  d.PageLength = 0;
  d.NoPageNumber = true;
  d.UnderlineChar = ' ';
  return d;
}

}  // namespace vx::test
