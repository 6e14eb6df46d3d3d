// Printing the document or the block (F6, Ctrl-K P) on the printer
// "LPT" + the printer port: the top margin, each line after the left
// margin, a form feed and a new top margin after every LinesPerPage-th
// document line and after the last; Esc stops after the current line.
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/state.h"
#include "platform/core/console.h"
#include "platform/printer/printer.h"
#include "platform/toolkit/message.h"

namespace vx::editor {

namespace {

constexpr char FormFeed = 12;
constexpr char LineEnd[] = "\r\n";

struct PrintLine {
  int number;  // in the document
  std::string text;
};

std::vector<PrintLine> documentLines() {
  std::vector<PrintLine> out;
  for (int n = 1; n <= LineCount(); ++n) out.push_back({n, std::string(Store().text(n))});
  return out;
}

std::vector<PrintLine> blockLines() {
  const Block& b = Ed().block;
  std::vector<PrintLine> out{{b.startLine, b.firstText}};
  for (int n = b.startLine + 1; n <= b.endLine; ++n) {
    std::string text(Store().text(n));
    if (n == b.endLine && b.endCol != BlockToLineEnd) text = b.lastText;
    out.push_back({n, text});
  }
  return out;
}

// The port (0 = LPT1) the printer-port setting names; -1 for none.
int printerPortIndex() {
  const std::string& p = Ed().settings.printerPort;
  if (p.size() != 1 || p[0] < '1' || p[0] > '9') return -1;
  return p[0] - '1';
}

// A job the printer refuses for now asks to retry; a lost one (lp
// refused it, a full disk) cannot be retried and is told with what the
// print command or the system said, and printing ends.
class PrintJob {
 public:
  explicit PrintJob(int port) : port_(port) { BeginPrintJob(port_); }
  ~PrintJob() {
    if (!ended_) EndPrintJob(port_);
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Sends the bytes, asking to retry while the printer refuses one;
  // false when the user aborts or the job is lost. A retry goes on from
  // the refused byte, so what the printer took of the line is not
  // printed twice.
  bool send(const std::string& bytes) {
    size_t next = 0;
    while (next < bytes.size()) {
      if (StateOfStatus(PrinterSend(port_, uint8_t(bytes[next]))) == PrinterState::Ready) {
        ++next;
        continue;
      }
      if (PrintJobFailed(port_)) {
        tellLost();
        return false;
      }
      if (EditorMessage("Printer not ready.;Retry or Abort?", "RA") == 'A') {
        aborted_ = true;
        return false;
      }
      // A refused byte ends the printer's job: the retry starts a new one.
      EndPrintJob(port_);
      BeginPrintJob(port_);
    }
    return true;
  }
  bool emptyLines(int n) {
    for (int i = 0; i < n; ++i)
      if (!send(LineEnd)) return false;
    return true;
  }
  // Hands the job over; a job the print command refused then is told. A
  // job the user aborted is not: the printer's refusal was asked about.
  void end() {
    ended_ = true;
    bool through = EndPrintJobChecked(port_);
    if (aborted_) TakePrinterFailure(port_);
    else if (!through) tellLost();
  }

 private:
  void tellLost() {
    std::string reason = TakePrinterFailure(port_);
    if (!reason.empty()) EditorMessage(PrinterFailureMessage(reason));
  }

  int port_;
  bool ended_ = false;
  bool aborted_ = false;
};

// True when Esc was pressed; other keys are dropped.
bool stopAsked() {
  Console& con = TheConsole();
  bool stop = false;
  while (con.keyPressed()) {
    Key k = con.readKey();
    if (!k.extended() && k.ch == Ch::Esc) stop = true;
  }
  return stop;
}

void printLines(std::vector<PrintLine> lines) {
  if (EditorMessage("Print document or block? [Y/N]", "YN\x1b") != 'Y') return;
  int port = printerPortIndex();
  if (port < 0 || !PrinterReady(port)) {
    EditorNotice("Printer not ready.");
    return;
  }
  const EditorSettings& s = Ed().settings;
  const int top = std::max(0, s.topMargin);
  const std::string margin(size_t(std::max(0, s.leftMargin)), ' ');
  ShowMessage("Press ESCape to stop printing.");
  {
    PrintJob job(port);
    bool going = job.emptyLines(top);
    for (size_t i = 0; going && i < lines.size(); ++i) {
      if (stopAsked()) lines.resize(i + 1);
      const PrintLine& line = lines[i];
      going = job.send(margin + line.text + LineEnd);
      bool pageEnd = s.linesPerPage > 0 && line.number % s.linesPerPage == 0;
      if (going && (pageEnd || i + 1 == lines.size()))
        going = job.send(std::string(1, FormFeed)) && job.emptyLines(top);
    }
    job.end();
  }
  CloseMessage();
  DrawStatusLine();
  Redraw();
}

}  // namespace

void PrintDocument() { printLines(documentLines()); }

void PrintBlockOrDocument() { printLines(Ed().block.marked ? blockLines() : documentLines()); }

}  // namespace vx::editor
