/*
 * Keeps the last error in one process-wide state and decides whether a failure ends the program.
 * RaiseError records first, then calls the installed handler or the default one, which prints a
 * report and exits. With display off it only records, and control returns to the caller, who must
 * look at ErrorCode. The code stays set until ClearError or the next recorded error, so a later
 * success does not reset it.
 */
#include "platform/core/error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/core/console.h"

namespace vx {

namespace {

struct CodeText {
  int code;
  const char* text;
};

// One table of every code the program reports and the platform's text.
constexpr CodeText Texts[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No more files"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {157, "Unknown media type"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {212, "Request beyond range"},
    {213, "End of file found unexpectedly"},
    {214, "File already in use"},
    {215, "No database in use"},
    {216, "Invalid size"},
    {217, "Insufficient memory"},
    {218, "Invalid file format"},
    {219, "Cannot duplicate file handle"},
    {220, "Invalid parameter"},
    {221, "Index file not open"},
    {222, "Corrupted index file"},
    {223, "Index version mismatch"},
    {254, "Toolkit internal error"},
};

struct State {
  int code = 0;
  std::string message;
  bool display = true;
  FatalHandler fatal = nullptr;
};

// A function-local static is built on first use, so errors can be recorded even during static
// initialisation elsewhere.
State& state() {
  static State s;
  return s;
}

void defaultFatal(int code, const std::string& message) {
  // A failure while leaving full-screen mode or in the exit handlers (a
  // table closed at exit) must not report again, nor call exit twice.
  static int halting = 0;  // the exit status of the first report
  // On a second entry _Exit ends the process at once, skipping exit handlers and static
  // destructors, with the first failure's status.
  if (halting) std::_Exit(halting);
  // Set before anything below that could fail and come back here. ExitStatusFor never yields 0, so
  // nonzero reliably marks a halt in progress.
  halting = ExitStatusFor(code);
  // The display must be given back first, or the report would be written while full-screen mode is
  // still on.
  if (HaveConsole()) TheConsole().leaveFullScreen();
  std::string report = FormatErrorReport(code, message);
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  std::exit(halting);
}

}  // namespace

std::string_view ErrorText(int code) {
  for (const auto& t : Texts)
    if (t.code == code) return t.text;
  // An unknown code gives an empty view, which FormatErrorReport takes as no text to add.
  return {};
}

// The mapping loses detail: several causes share one code, and an unlisted value, even 0, becomes
// DiskRead. Call it only after a failure, with errno saved before another call can change it.
int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return Err::FileNotFound;
    case ENOTDIR: return Err::PathNotFound;
    case EMFILE:
    case ENFILE: return Err::TooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EAGAIN: return Err::AccessDenied;
    case EBADF: return Err::InvalidHandle;
    case EROFS: return Err::WriteProtected;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return Err::DiskWrite;
    case ENOMEM: return Err::NoMemory;
    default: return Err::DiskRead;
  }
}

void BrokenRule(const char* rule, const char* file, int line) {
  std::fprintf(stderr, "rule broken at %s:%d: %s\n", file, line, rule);
  std::abort();
}

// Code 2 with message "A.DBF" gives the lines "Program halted.", "Error # 2 File not found" and
// "A.DBF".
std::string FormatErrorReport(int code, std::string_view message) {
  std::string out = "Program halted.\nError # " + std::to_string(code);
  std::string_view text = ErrorText(code);
  if (!text.empty()) out += " " + std::string(text);
  out += "\n";
  out += message;
  out += "\n";
  return out;
}

// An exit status commonly keeps only its low 8 bits, so 256 would look like success; 0, negatives
// and anything above 255 become 255.
int ExitStatusFor(int code) { return code >= 1 && code <= 255 ? code : 255; }

void RecordError(int code, std::string_view message) {
  State& s = state();
  s.code = code;
  // Longer messages are cut at MaxErrorMessage bytes; substr from 0 also accepts an empty message.
  s.message = std::string(message.substr(0, MaxErrorMessage));
}

void RaiseError(int code, std::string_view message) {
  RecordError(code, message);
  State& s = state();
  // A custom handler that returns lets execution continue after the RaiseError call, just as with
  // display off.
  if (s.display) (s.fatal ? s.fatal : defaultFatal)(s.code, s.message);
}

int ErrorCode() { return state().code; }
const std::string& ErrorMessage() { return state().message; }
void ClearError() {
  state().code = 0;
  state().message.clear();
}
void SetErrorDisplay(bool on) { state().display = on; }
bool ErrorDisplay() { return state().display; }
// Passing null brings back the default report and exit.
void SetFatalHandler(FatalHandler handler) { state().fatal = handler; }

}  // namespace vx
