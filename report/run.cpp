#include "report/run.h"

#include "platform/core/console.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/printer/printer.h"
#include "platform/table/table.h"
#include "platform/toolkit/message.h"

namespace vx {

namespace rpt {

namespace {

constexpr uint8_t MessageAttr = Attr(11, 1);                 // bright cyan on blue
constexpr uint8_t MessageBlinkAttr = Attr(1, 3) | AttrBlink;  // blinking blue on cyan
constexpr uint8_t EraseAttr = Attr(7, 0);
constexpr uint8_t FormFeed = 12;
constexpr std::string_view EndPrompt = "End of Report. Press any key to continue...";
// Beside the output file while the report is written.
constexpr char WorkFileSuffix[] = ".~vxrpt";
constexpr std::string_view JobLostText = "The printer did not take the whole print job";

bool validOutputName(const std::string& name) { return ValidFileName(name); }

}  // namespace

// Keeps the mask as long as the bytes. In "AB  " the last non-blank is at 1, so 2 bytes stay; a
// line of blanks alone becomes empty.
void Out::trimRight() {
  size_t end = bytes.find_last_not_of(' ');
  size_t keep = end == std::string::npos ? 0 : end + 1;
  bytes.resize(keep);
  if (!codeMask.empty()) codeMask.resize(keep);
}

void Out::cut(size_t max) {
  if (bytes.size() <= max) return;
  bytes.resize(max);
  if (!codeMask.empty()) codeMask.resize(max);
}

// Needed for the early Failed returns of run(), which leave without finish(). After the other ends
// this is a second call, which finds the flags already cleared.
ReportRun::~ReportRun() { finish(); }

bool ReportRun::parseCommand(std::string_view command) {
  ParsedCommand parsed = ParseReportCommand(command, validOutputName);
  if (!parsed.options) {
    RaiseError(parsed.error.code, parsed.error.message);
    return false;
  }
  opt_ = *parsed.options;
  return true;
}

// The form is read before any output is opened, so that a form that
// cannot be read leaves the screen, the printer and the file untouched.
bool ReportRun::loadFormOrTell() {
  if (!env_.formProblem) return loadForm(opt_.FormName);
  bool loaded;
  {
    QuietErrors quiet;
    ClearError();
    loaded = loadForm(opt_.FormName);
  }
  if (!loaded) {
    std::string message = ErrorMessage();
    constexpr std::string_view Routine = " [ReportForm]";
    if (message.size() >= Routine.size() && message.compare(message.size() - Routine.size(), Routine.size(), Routine) == 0)
      message.resize(message.size() - Routine.size());
    ClearError();
    env_.formProblem(message);
  }
  return loaded;
}

void ReportRun::openOutputs() {
  if (HaveConsole()) {
    messageCol_ = TheConsole().cursorCol();
    messageRow_ = TheConsole().cursorRow();
  }
  if (opt_.ToScreen && interactive()) {
    TheConsole().clear();
    TheConsole().gotoXY(1, 1);
  }
  if (opt_.ToFile) openOutputFile();
  if (opt_.ToPrint) {
    BeginPrintJob(opt_.PortIndex);
    printJob_ = true;
  }
}

// memo_ is indexed by the 1-based field number, hence one element more than there are fields. Two
// columns showing memo field 5 share one reservation; columns without a table field are passed
// over before their number can serve as an index.
bool ReportRun::reserveMemoBuffers() {
  memo_.assign(size_t(rows_.fieldCount()) + 1, MemoState{});
  std::vector<bool> reserved(memo_.size(), false);
  for (const FormColumn& c : cols_) {
    if (c.FieldRef == 0 || c.FieldRef > MaxColumns) continue;
    if (rows_.fieldType(c.FieldRef) != 'M' || reserved[c.FieldRef]) continue;
    MemReservation r(ChannelBuffer);
    if (!r.ok()) {
      std::string name(TrimRight(rows_.fileName()));
      std::string memoName = name.find('.') == std::string::npos ? name + ".DBT"
                                                                 : name.substr(0, name.rfind('.')) + ".DBT";
      RaiseError(Err::NoMemory, "Cannot print memos " + memoName + " [ReportForm]");
      return false;
    }
    held_.push_back(std::move(r));
    reserved[c.FieldRef] = true;
  }
  return true;
}

void ReportRun::showMessage() {
  if (opt_.ToScreen || opt_.Message.empty() || !interactive()) return;
  TheConsole().write(messageCol_, messageRow_, opt_.Message, opt_.Blink ? MessageBlinkAttr : MessageAttr);
  messageShown_ = true;
}

void ReportRun::eraseMessage() {
  if (!messageShown_) return;
  TheConsole().write(messageCol_, messageRow_, std::string(opt_.Message.size(), ' '), EraseAttr);
}

void ReportRun::openOutputFile() {
  outputPath_ = ResolveFileName(opt_.OutputFile);
  appending_ = opt_.AppendFile && FileExists(outputPath_);
  int code = 0;
  if (appending_) {
    File old;
    code = old.open(outputPath_, FileMode::Read);
    if (code == 0) code = old.size(&appendFrom_);
    if (code) fileError(code);  // throws Abandon
    code = file_.open(outputPath_, FileMode::ReadWrite, appendFrom_);
  } else {
    // A new work file, never one reached through a planted link.
    workPath_ = outputPath_ + WorkFileSuffix;
    code = file_.open(workPath_, FileMode::Create);
  }
  if (code) {
    workPath_.clear();
    appending_ = false;
    fileError(code);  // throws Abandon
  }
}

void ReportRun::commitFile() {
  if (!file_.isOpen()) return;
  // The report can be written again: it is not synced to the disk.
  int code = file_.close(false);
  // The old file is removed before the whole new one takes its name: a
  // rename over an existing file makes the file system allocate and
  // start writing the new one at once, a wait as long as the report.
  // The new file takes the old one's mode.
  if (!code && !appending_) code = PutInPlace(workPath_, outputPath_, true);
  if (code) fileError(code);  // the work file goes, an appended file is cut back
  workPath_.clear();
  appending_ = false;
}

void ReportRun::dropUnfinishedFile() {
  if (file_.isOpen()) file_.close(false);
  if (!workPath_.empty()) {
    RemoveFile(workPath_);
    workPath_.clear();
  }
  if (appending_) {
    File appended;
    if (appended.open(outputPath_, FileMode::ReadWrite) == 0) {
      appended.truncate(appendFrom_);
      appended.flush();
    }
    appending_ = false;
  }
}

void ReportRun::finish() {
  dropUnfinishedFile();
  eraseMessage();
  messageShown_ = false;
  if (printJob_) {
    // Whether the printer took the job is known only when the job ends, so jobLost_ is set here
    // and run() reads it after finish().
    if (!EndPrintJobChecked(opt_.PortIndex)) jobLost_ = true;
    printJob_ = false;
  }
  held_.clear();
  cols_.clear();
  grand_.clear();
  sub_.clear();
  subsub_.clear();
  totalsMemory_ = MemReservation();
}

ReportOutcome ReportRun::run(std::string_view command) {
  try {
    if (!parseCommand(command)) return ReportOutcome::Failed;
    if (!loadFormOrTell()) return ReportOutcome::Failed;
    openOutputs();
    if (!reserveMemoBuffers()) return ReportOutcome::Failed;
    pageLineCount_ = 1;
    pageNumber_ = opt_.FirstPage;
    pageLines_ = int(def_.PageLength) - int(def_.BottomLines);
    paging_ = def_.PageLength != 0;
    showMessage();
    writeCodes(ConvertCodes(opt_.PreCode));
    if (def_.EjectBefore) write(Out().rawFormFeed());
    pageHeading();
    printRecords();
    printFinalTotals();
    writeCodes(ConvertCodes(opt_.PostCode));
    if (def_.EjectAfter) write(Out().text(std::string(1, char(FormFeed))));
    commitFile();
    if (opt_.ToScreen && interactive()) {
      TheConsole().write(1, ScreenRows, EndPrompt, EraseAttr);
      TheConsole().readKey();
    }
    finish();
    // A job the print command refused (lp without a printer) must not
    // look like a printed report.
    if (jobLost_) {
      tellJobLost();
      return ReportOutcome::Abandoned;
    }
    return ReportOutcome::Finished;
  } catch (const Abandon&) {
    finish();
    // Handed over by the abandon (a job broken by its first byte): told
    // here unless it was told when it broke.
    if (jobLost_) tellJobLost();
    return ReportOutcome::Abandoned;
  } catch (const RowsFailed&) {
    finish();
    return ReportOutcome::Failed;
  }
}

void ReportRun::tellJobLost() {
  if (interactive()) {
    TellPrinterFailure(opt_.PortIndex);
    return;
  }
  std::string reason = TakePrinterFailure(opt_.PortIndex);
  if (reason.empty()) return;
  std::string said(JobLostText);
  if (reason != JobLostText) {
    for (char& c : reason)
      if (c == '\n') c = ' ';
    said += ": " + reason;
  }
  tell(said);
}

void ReportRun::printJobLost() {
  tellJobLost();
  throw Abandon{};
}

}  // namespace rpt

ReportOutcome RunReport(std::string_view command, ReportSource& rows, const ReportEnvironment& env) {
  rpt::ReportRun run(rows, env);
  return run.run(command);
}

ReportOutcome ReportForm(std::string_view command) {
  ReportEnvironment env;
  env.decimalSeparator = DecimalSeparator();
  env.thousandsSeparator = ThousandsSeparator();
  env.formProblem = [](std::string_view message) {
    MessageBox(std::string(message) + ";;Press any key...CENTERTEXT");
  };
  return RunReport(command, CurrentTableSource(), env);
}

std::string_view PrinterStateText(int state) {
  switch (state) {
    case 1: return "Printer NOT Selected";
    case 2: return "No paper in printer";
    case 3: return "Printer not selected or out of paper";
    default: return "";
  }
}

std::string_view FileErrorReason(int code) {
  switch (code) {
    case Err::DiskWrite: return "Disk is full";
    case Err::WriteProtected: return "Disk is write protected";
    case Err::UnknownUnit: return "Disk drive is an unknown unit";
    case Err::DriveNotReady: return "Drive door not closed, no disk in drive, or disk not inserted properly";
    case Err::UnknownMedia: return "Unknown media type";
    case Err::WriteFault: return "Write Error";
    case Err::HardwareFailure: return "Hardware failure";
    default: return "";
  }
}

}  // namespace vx
