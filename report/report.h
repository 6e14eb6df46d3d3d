// The report engine: columnar reports from report form files (.rpt, see
// report/form.h) over the current table, with page headings, column
// headings, detail and continuation lines, groups, subtotals and a grand
// total, sent to the screen, a printer and a text file at once.
//
//   ReportForm("REPORT1  TO PRINT  MESSAGE=\"ADDRESS REPORT NOW PRINTING\"");
//
// runs form REPORT1.rpt over the current work area from the current record
// to the end, in the order of its controlling index and through its
// filter. The command language is in report/command.h.
//
// Failures of the command and the memo buffers go to the error reporter
// (platform/core/error.h) with their code and message; the report does
// not run. A form file that is missing or damaged is told in a message
// box naming it (RunReport: see ReportEnvironment::formProblem), and the
// report does not run. An output file that cannot be written shows the file-error
// box and abandons the report; so do Esc at the pause prompt, at the
// screen's "more" prompt and while waiting for the printer. What was
// delivered to the screen and the printer before an abandon stays
// delivered; the output file is only put in place by a report that ends
// (written beside it, then renamed over it), and a file a report was
// appending to is cut back to its old length.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

// The rows a report runs over. Field numbers are 1-based; values are
// those of the current row. The engine reads the table only through this,
// so tests and tools can give it rows of their own.
class ReportSource {
 public:
  virtual ~ReportSource() = default;
  virtual bool eof() = 0;
  virtual void skip() = 0;
  virtual bool deleted() = 0;
  virtual int fieldCount() = 0;
  virtual std::string fieldName(int k) = 0;
  virtual char fieldType(int k) = 0;  // 'C', 'N', 'D', 'L' or 'M'
  virtual int fieldLength(int k) = 0;
  virtual int fieldDecimals(int k) = 0;
  // C fields at full width; D fields as display text ("12/25/91").
  virtual std::string text(int k) = 0;
  // The same text, valid until the next call or skip: a report reads
  // every field of every row, and a source that holds the row can hand
  // out its bytes without a copy.
  virtual std::string_view textView(int k) {
    viewed_ = text(k);
    return viewed_;
  }
  // N fields as the number's text, every digit of it ("  36007000100",
  // "-12.50"): the engine reads it exactly, never through a 32-bit
  // integer or a double.
  virtual std::string numberText(int k) = 0;
  virtual bool logical(int k) = 0;
  // M fields: the memo's text as the table layer reads it, up to its end
  // mark ("" for none). A memo that cannot be read is an error for the
  // error reporter and makes failed() true.
  virtual std::string memoText(int k) = 0;
  // The table's file name ("VENDALUX.DBF"), for messages.
  virtual std::string fileName() = 0;
  // The last skip could not move (a record that cannot be read), or a
  // memo could not be read: the error went to the error reporter, and the
  // report stops as Failed instead of printing the same row again and
  // again or a memo that is not there.
  virtual bool failed() { return false; }

 private:
  std::string viewed_;
};

// The current work area of the table layer as a ReportSource, from its
// current record or, when the filter rejects that one, the next record
// it lets through.
ReportSource& CurrentTableSource();

// How a run meets the world beyond the table. The defaults are those of
// the program: the console for the screen, its keyboard for the prompts.
struct ReportEnvironment {
  // When set, TO SCREEN output goes here instead of the console and the
  // run asks nothing: no pause, no "more" or end prompt, no message, no
  // wait windows (a printer not ready or a file error abandons the report
  // after telling `notice` why; so does a print job the printer did not
  // take whole, with what the print command said). Interactive runs tell
  // a lost print job in a message box.
  std::function<void(std::string_view)> screenOut;
  std::function<void(std::string_view)> notice;
  // ReportForm takes both from the table layer's country settings.
  char decimalSeparator = '.';
  char thousandsSeparator = ',';
  // When set, a form file that is missing or cannot be read as a form is
  // told here (a message naming the file) instead of to the error
  // reporter, and the run returns Failed having opened no output.
  // ReportForm tells it in a message box and returns.
  std::function<void(std::string_view)> formProblem;
};

enum class ReportOutcome {
  Finished,   // the report ran to its end
  Abandoned,  // the user cancelled, or output could not be delivered
  Failed,     // an error went to the error reporter (display off)
};

// Runs one report command over the current work area (see the top).
// Failed when its form was missing or damaged (told already).
ReportOutcome ReportForm(std::string_view command);

// The same over any rows, with the outcome.
ReportOutcome RunReport(std::string_view command, ReportSource& rows,
                        const ReportEnvironment& env = {});

// Texts of the printer wait window for the three not-ready states
// (PrinterState of platform/printer/printer.h, as an int 1..3).
std::string_view PrinterStateText(int state);
// The reason line of the file-error box for a DOS error code ("" when
// the code has none).
std::string_view FileErrorReason(int code);

}  // namespace vx
