// Inside one run of ReportForm: the loaded form, the output channel with
// its deliveries, and the layout state. Private to report/.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/memory.h"
#include "report/command.h"
#include "platform/core/decimal.h"
#include "report/form.h"
#include "report/report.h"

namespace vx::rpt {

// A delivery that abandons the report throws vx::Abandon; the run catches it.
// Thrown when the rows cannot go on (ReportSource::failed); the error is
// already with the error reporter.
struct RowsFailed {};

// A piece of output: its bytes, and for each byte whether it belongs to a
// converted printer-code string. Code bytes go to the printer and the
// file only, and a line feed among them is never counted. A form feed
// sent in raw mode (the eject before the report) is marked apart: it too
// reaches only the printer and the file, but as text, which a spooler
// keeps where it leaves printer codes out.
struct Out {
  static constexpr char RawFormFeedMark = 'F';
  std::string bytes;
  // '1' for a code byte, 'F' for a raw form feed, '0' for text; empty
  // while the line holds no code (most lines), else as long as bytes.
  std::string codeMask;
  Out& text(std::string_view t) {
    bytes += t;
    if (!codeMask.empty()) codeMask.append(t.size(), '0');
    return *this;
  }
  Out& codes(std::string_view c) {
    if (c.empty()) return *this;
    if (codeMask.size() != bytes.size()) codeMask.assign(bytes.size(), '0');
    bytes += c;
    codeMask.append(c.size(), '1');
    return *this;
  }
  Out& rawFormFeed() {
    codes("\f");
    codeMask.back() = RawFormFeedMark;
    return *this;
  }
  Out& blanks(size_t n) {
    bytes.append(n, ' ');
    if (!codeMask.empty()) codeMask.append(n, '0');
    return *this;
  }
  void clear() {
    bytes.clear();
    codeMask.clear();
  }
  void trimRight();
  void cut(size_t max);
  bool blank() const { return bytes.find_first_not_of(' ') == std::string::npos; }
};

// Per memo field shown in a column: its text and where the next line
// starts in it.
// Whether byte i of a piece of a line is sent in raw mode (a printer code
// or a raw form feed), by the piece's mask (empty: no code in it).
inline bool IsCodeByte(std::string_view mask, size_t i) { return !mask.empty() && mask[i] != '0'; }
// Whether it is part of a printer-code string.
inline bool IsPrinterCode(std::string_view mask, size_t i) { return !mask.empty() && mask[i] == '1'; }

struct MemoState {
  std::string text;
  size_t pos = 0;
};

// Field names match as the table layer matches them: without regard to
// case ("Customer" is CUSTOMER).
inline bool SameFieldName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? char(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// What a date column of that width shows of a date text (layout.cpp).
std::string DateInColumn(std::string_view text, size_t width);

constexpr int ChannelBuffer = 256;
constexpr size_t MaxLine = 255;

class ReportRun {
 public:
  ReportRun(ReportSource& rows, const ReportEnvironment& env) : rows_(rows), env_(env) {}
  ~ReportRun();
  ReportOutcome run(std::string_view command);

 private:
  // --- command, form, resources (run.cpp, loadform.cpp) ---
  bool parseCommand(std::string_view command);
  void openOutputs();
  bool loadFormOrTell();
  bool loadForm(const std::string& formName);
  bool reserveMemoBuffers();
  void bindColumn(FormColumn& c, int number);
  void showMessage();
  void eraseMessage();
  void finish();

  // --- the channel (channel.cpp) ---
  void write(const Out& out);
  void writeLine(Out out);
  // As writeLine, ending the line in place (the detail line's buffer).
  void endAndWriteLine(Out& out);
  void writeLine(std::string_view text) { writeLine(Out().text(text)); }
  void writeCodes(std::string_view codes);
  void deliver(std::string_view bytes, std::string_view mask);
  void pauseCheck();
  void toScreen(std::string_view bytes, std::string_view mask);
  void screenChar(uint8_t c);
  void screenPrompt();
  void toPrinter(std::string_view bytes, std::string_view mask);
  void waitForPrinter(uint8_t status);
  // The print job was lost: told (what the print command said), then the
  // report is abandoned.
  [[noreturn]] void printJobLost();
  void tellJobLost();
  void toFile(std::string_view bytes, std::string_view mask);
  void fileError(int code);
  // The output file is written where a failure cannot spoil the old one:
  // a new report into a work file beside it, put in its place by
  // commitFile; APPEND onto the file itself, cut back to its old length
  // when the report does not end.
  void openOutputFile();
  void commitFile();
  void dropUnfinishedFile();
  void pageBreakCheck();
  bool interactive() const { return !env_.screenOut; }
  void tell(std::string_view what);

  // --- layout (layout.cpp) ---
  void pageHeading();
  void newPage();
  // Writes out what the file's buffer holds; a failure abandons the report.
  void flushFile();
  void centred(std::string_view text);
  void headingLines(std::string_view text);
  void columnHeadings();
  std::vector<Out> makeColumnHeadings() const;
  void printRecords();
  void printFinalTotals();
  bool prepareTotals();
  int bindGroupField(const std::string& name, std::string_view level);
  std::string groupValue(int field);
  Out& detailLine();
  Out continuationLine();
  void appendColumn(size_t i, Out& line);
  std::string numberText(const FormColumn& c, const Decimal& v, bool integer);
  std::string formatTotal(const FormColumn& c, const Decimal& v) const;
  std::string thousands(std::string_view text) const;
  void printSubtotals(std::vector<Decimal>& acc, std::string_view caption);
  void printGrandTotal();
  std::string readMemoLine(int field);
  bool memoFinished(int field);
  bool anyPending() const;

  ReportSource& rows_;
  const ReportEnvironment& env_;
  ReportOptions opt_;
  FormDefinition def_;
  std::vector<FormColumn> cols_;
  std::vector<MemReservation> held_;  // column records and memo buffers
  std::string formName_;

  // run state
  unsigned pageNumber_ = 1;
  int pageLineCount_ = 1;
  int pageLines_ = 0;
  bool paging_ = false;
  bool inHeading_ = false;
  int messageCol_ = 1, messageRow_ = 1;
  bool messageShown_ = false;
  FileWriter file_;
  std::string outputPath_, workPath_;  // workPath_ "" once committed or when appending
  bool appending_ = false;
  uint64_t appendFrom_ = 0;  // the appended file's old length
  bool printJob_ = false;
  bool jobLost_ = false;  // the printer did not take the whole job
  bool abandoned_ = false;

  // layout state
  bool totals_ = false;
  std::vector<Decimal> grand_, sub_, subsub_;
  bool haveSub_ = false, haveSubsub_ = false;
  MemReservation totalsMemory_;
  int groupField_ = 0, subgroupField_ = 0;
  std::string prevGroup_, prevSub_;
  std::vector<int> wrap_;
  std::vector<bool> memoPending_;
  std::vector<MemoState> memo_;  // by field number
  std::vector<std::string> lineText_;  // per column: the text being wrapped
  // Fixed for a run, found once instead of for every line: each column's
  // field type (0 for none or a field the table lacks) and its printer
  // codes as bytes.
  std::vector<char> colType_;
  std::vector<std::string> codesBefore_, codesAfter_;
  Out line_;  // the line being built, its room kept from line to line
  std::vector<Out> columnHeadingLines_;
  bool columnHeadingsMade_ = false;
};

}  // namespace vx::rpt
