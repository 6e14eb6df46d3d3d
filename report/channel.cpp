// The report channel: every piece of report text is written here and
// delivered, piece by piece, to the screen, the printer and the file, in
// that order. Each line feed is counted exactly once whatever the
// destinations; printer codes never reach the screen and never count.

#include "platform/core/console.h"
#include "platform/core/error.h"
#include "platform/core/settings.h"
#include "platform/printer/printer.h"
#include "platform/toolkit/window.h"
#include "report/run.h"

namespace vx::rpt {

namespace {

constexpr uint8_t LineFeed = 10, CarriageReturn = 13, FormFeed = 12, Backspace = 8, Tab = 9,
                  Bell = 7;
constexpr uint8_t ScreenAttr = Attr(7, 0);
constexpr int PromptRow = ScreenRows;
constexpr int PollDelayMs = 20;

constexpr std::string_view PausePrompt =
    " PAUSED: Press <Esc> to Cancel report, any other key to continue...";
constexpr std::string_view MorePrompt = "Press any key for more or ESC to Quit...";
constexpr std::string_view PrinterWaitText = "Wait for printer-ready or press <Esc> to cancel report";
constexpr std::string_view FileErrorText = "Error Writing Report to File. Press any key to cancel report.";

// The printer wait window and the file-error box.
constexpr int WaitLeft = 7, WaitTop = 11, WaitRight = 72, WaitBottom = 14;
constexpr int FileBoxLeft = 3, FileBoxTop = 11, FileBoxRight = 76, FileBoxBottom = 14;

bool isEsc(const Key& k) { return k.ch == Ch::Esc; }

int centredColumn(std::string_view text) { return std::max(1, (ScreenCols - int(text.size())) / 2); }

}  // namespace

void ReportRun::tell(std::string_view what) {
  if (env_.notice) env_.notice(what);
}

void ReportRun::write(const Out& out) {
  for (size_t at = 0; at < out.bytes.size(); at += ChannelBuffer) {
    size_t n = std::min(out.bytes.size() - at, size_t(ChannelBuffer));
    std::string_view mask = out.codeMask.empty() ? std::string_view() : std::string_view(out.codeMask).substr(at, n);
    deliver(std::string_view(out.bytes).substr(at, n), mask);
  }
}

void ReportRun::endAndWriteLine(Out& out) {
  out.text("\r\n");
  write(out);
}

void ReportRun::writeLine(Out out) {
  out.text("\r\n");
  write(out);
}

void ReportRun::writeCodes(std::string_view codes) {
  if (!codes.empty()) write(Out().codes(codes));
}

void ReportRun::deliver(std::string_view bytes, std::string_view mask) {
  pauseCheck();
  if (opt_.ToScreen) toScreen(bytes, mask);
  if (opt_.ToPrint) toPrinter(bytes, mask);
  if (opt_.ToFile) toFile(bytes, mask);
  pageBreakCheck();
}

void ReportRun::pauseCheck() {
  if (!interactive()) return;
  Console& con = TheConsole();
  if (!con.keyPressed()) return;
  while (con.keyPressed()) con.readKey();
  int col = con.cursorCol(), row = con.cursorRow();
  PushWindow(1, PromptRow, ScreenCols, PromptRow);
  con.fill(1, PromptRow, ScreenCols, PromptRow, ' ', Settings().messageText);
  con.write(1, PromptRow, PausePrompt, Settings().messageText);
  Key k = con.readKey();
  PopWindow();
  con.gotoXY(col, row);
  if (isEsc(k)) throw Abandon{};
}

void ReportRun::toScreen(std::string_view bytes, std::string_view mask) {
  std::string shown;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (IsCodeByte(mask, i) || uint8_t(bytes[i]) == FormFeed) continue;
    if (uint8_t(bytes[i]) == LineFeed) ++pageLineCount_;
    shown += bytes[i];
  }
  if (!interactive()) {
    if (!shown.empty()) env_.screenOut(shown);
    return;
  }
  for (char c : shown) screenChar(uint8_t(c));
  if (TheConsole().cursorRow() >= ScreenRows - 2) screenPrompt();
}

// A teletype on the video buffer, as DOS wrote text: CR to column 1, LF
// down a row, scrolling at the bottom.
void ReportRun::screenChar(uint8_t c) {
  Console& con = TheConsole();
  int col = con.cursorCol(), row = con.cursorRow();
  switch (c) {
    case CarriageReturn: col = 1; break;
    case LineFeed: ++row; break;
    case Backspace: col = std::max(1, col - 1); break;
    case Bell: break;
    case Tab: col = std::min(ScreenCols + 1, (col - 1) / 8 * 8 + 9); break;
    default:
      con.putChar(col, row, c, ScreenAttr);
      ++col;
  }
  if (col > ScreenCols) {
    col = 1;
    ++row;
  }
  if (row > ScreenRows) {
    for (int r = 1; r < ScreenRows; ++r)
      for (int x = 1; x <= ScreenCols; ++x) con.putCell(x, r, con.cell(x, r + 1));
    con.fill(1, ScreenRows, ScreenCols, ScreenRows, ' ', ScreenAttr);
    row = ScreenRows;
  }
  con.gotoXY(col, row);
}

void ReportRun::screenPrompt() {
  Console& con = TheConsole();
  con.write(1, PromptRow, MorePrompt, ScreenAttr);
  Key k = con.readKey();
  if (isEsc(k)) throw Abandon{};
  con.clear();
  con.gotoXY(1, 1);
  if (!opt_.ToPrint && !opt_.ToFile) pageLineCount_ = pageLines_ + 1;
}

// A lost job (lp refused it, a full disk) is no printer to wait for: it
// is told and the report ends.
void ReportRun::toPrinter(std::string_view bytes, std::string_view mask) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (PrintJobFailed(opt_.PortIndex)) printJobLost();
    uint8_t status = PrinterStatus(opt_.PortIndex);
    if (StateOfStatus(status) != PrinterState::Ready) waitForPrinter(status);
    const PrintByte kind = IsPrinterCode(mask, i) ? PrintByte::Code : PrintByte::Text;
    while (true) {
      status = PrinterSend(opt_.PortIndex, uint8_t(bytes[i]), kind);
      bool done = (status & PrinterBit::Selected) &&
                  !(status & (PrinterBit::IoError | PrinterBit::OutOfPaper));
      if (done) break;
      if (PrintJobFailed(opt_.PortIndex)) printJobLost();
      waitForPrinter(status);
    }
    if (uint8_t(bytes[i]) == LineFeed && !IsCodeByte(mask, i) && !opt_.ToScreen) ++pageLineCount_;
  }
}

void ReportRun::waitForPrinter(uint8_t status) {
  PrinterState state = StateOfStatus(status);
  std::string_view stateText = PrinterStateText(int(state == PrinterState::Ready
                                                        ? PrinterState::NotSelectedOrNoPaper
                                                        : state));
  if (!interactive()) {
    tell(stateText);
    throw Abandon{};
  }
  Console& con = TheConsole();
  PushColors();
  eraseMessage();
  PushWindow(WaitLeft, WaitTop, WaitRight, WaitBottom);
  DrawBox(WaitLeft, WaitTop, WaitRight, WaitBottom, Frame::Single, {}, true, Settings().messageFrame);
  con.write(centredColumn(stateText), WaitTop + 1, stateText, Settings().messageText | AttrBlink);
  con.write(centredColumn(PrinterWaitText), WaitTop + 2, PrinterWaitText, Settings().messageText);
  bool cancelled = false;
  while (true) {
    if (con.keyPressed() && isEsc(con.readKey())) {
      cancelled = true;
      break;
    }
    if (StateOfStatus(PrinterStatus(opt_.PortIndex)) == PrinterState::Ready) break;
    con.delay(PollDelayMs);
  }
  PopWindow();
  if (cancelled) {
    PopColors();
    messageShown_ = false;
    throw Abandon{};
  }
  showMessage();
  PopColors();
}

void ReportRun::toFile(std::string_view bytes, std::string_view mask) {
  // Buffered: a write error is found when the buffer is written, here, at
  // a page break or at the end of the report.
  if (int code = file_.write(bytes)) fileError(code);
  if (opt_.ToScreen || opt_.ToPrint) return;
  for (size_t i = bytes.find(char(LineFeed)); i != std::string_view::npos; i = bytes.find(char(LineFeed), i + 1))
    if (!IsCodeByte(mask, i)) ++pageLineCount_;
}

void ReportRun::fileError(int code) {
  std::string_view reason = FileErrorReason(code);
  dropUnfinishedFile();
  if (!interactive()) {
    tell(reason.empty() ? std::string("Error Writing Report to File.")
                        : "Error Writing Report to File. " + std::string(reason));
    throw Abandon{};
  }
  Console& con = TheConsole();
  PushColors();
  eraseMessage();
  messageShown_ = false;
  PushWindow(FileBoxLeft, FileBoxTop, FileBoxRight, FileBoxBottom);
  DrawBox(FileBoxLeft, FileBoxTop, FileBoxRight, FileBoxBottom, Frame::Single, {}, true,
          Settings().messageFrame);
  con.write(centredColumn(FileErrorText), FileBoxTop + 1, FileErrorText, Settings().messageText);
  if (!reason.empty())
    con.write(centredColumn(reason), FileBoxTop + 2, reason, Settings().messageText | AttrBlink);
  CursorShape shape = con.cursorShape();
  con.setCursorShape(CursorShape::Hidden);
  con.readKey();
  con.setCursorShape(shape);
  PopWindow();
  PopColors();
  throw Abandon{};
}

// A heading that is itself longer than the page does not break again
// inside itself, so a short page cannot recurse without end.
void ReportRun::pageBreakCheck() {
  if (!paging_ || inHeading_ || pageLineCount_ <= pageLines_) return;
  newPage();
}

// The writer writes its buffer when it fills and keeps the first failure,
// looked at here at each page break (a flush per page would write the
// file in pieces of a page).
void ReportRun::flushFile() {
  if (!file_.isOpen() || !file_.failure()) return;
  fileError(file_.failure());
}

void ReportRun::newPage() {
  flushFile();
  ++pageNumber_;
  pageNumber_ &= 0xFFFF;
  pageLineCount_ = 1;
  // The form feed belongs to the new page's heading and never breaks a
  // page itself: a form with no room for lines (BottomLines at least
  // PageLength) would otherwise break again at the feed without end.
  bool outer = !inHeading_;
  inHeading_ = true;
  write(Out().text(std::string(1, char(FormFeed))));
  pageHeading();
  if (outer) inHeading_ = false;
}

}  // namespace vx::rpt
