// The error reporter. Every failure of the table layer, the engines and
// the toolkit records a code and a message of at most 255 characters
// that names the failing routine in brackets ("[Set_Index_To]").
//
// With error display on (the default) the reporter leaves full-screen
// mode, writes "Program halted.", "Error # " with the code and the
// platform's text for it, then the message, to standard error, and ends
// the program with the code as exit status. With error display off
// nothing is shown: RaiseError returns, the code is kept, and the caller
// abandons the operation and reads ErrorCode().
#pragma once

#include <string>
#include <string_view>

namespace vx {

namespace Err {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int DiskRead = 100;
constexpr int DiskWrite = 101;
constexpr int FileNotOpen = 103;
constexpr int WriteProtected = 150;
constexpr int UnknownUnit = 151;
constexpr int DriveNotReady = 152;
constexpr int UnknownMedia = 157;
constexpr int WriteFault = 160;
constexpr int HardwareFailure = 162;
constexpr int BeyondRange = 212;
constexpr int UnexpectedEof = 213;
constexpr int FileInUse = 214;
constexpr int NoDatabase = 215;
constexpr int InvalidSize = 216;
constexpr int NoMemory = 217;
constexpr int InvalidFormat = 218;  // a damaged table, memo file or report form
constexpr int DuplicateHandle = 219;
constexpr int InvalidParameter = 220;
constexpr int IndexNotOpen = 221;
constexpr int CorruptIndex = 222;
constexpr int IndexVersion = 223;
constexpr int Internal = 254;
}  // namespace Err

constexpr size_t MaxErrorMessage = 255;

// Thrown by the engines after a failure was reported with error display
// off, or when the user cancels: the operation in progress is abandoned
// where it stands, and the entry that began it catches this and returns.
// It carries nothing: what went wrong is with the reporter (ErrorCode()).
struct Abandon {};

// Records the failure (the message cut to 255 characters); with display
// on, reports it and ends the program.
void RaiseError(int code, std::string_view message);
// Records the failure and never shows it or ends the program, whatever
// the display: for failures the caller reports itself and survives
// (the window and menu stacks).
void RecordError(int code, std::string_view message);
int ErrorCode();
const std::string& ErrorMessage();
void ClearError();

void SetErrorDisplay(bool on);
bool ErrorDisplay();

// Switches error display off for a scope and restores it afterwards.
class QuietErrors {
 public:
  QuietErrors() : was_(ErrorDisplay()) { SetErrorDisplay(false); }
  ~QuietErrors() { SetErrorDisplay(was_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  bool was_;
};

// A rule the code keeps by itself (a contract, an invariant), as opposed
// to a failure of the machine or of a file: builds with VX_STATE_CHECKS
// stop at once where one is broken, naming it; other builds do not test
// it. BrokenRule writes "rule broken at FILE:LINE: RULE" to standard
// error and aborts.
[[noreturn]] void BrokenRule(const char* rule, const char* file, int line);
#ifdef VX_STATE_CHECKS
#define VX_EXPECT(rule) ((rule) ? (void)0 : ::vx::BrokenRule(#rule, __FILE__, __LINE__))
#else
#define VX_EXPECT(rule) ((void)0)
#endif

// The platform's text for a code ("Insufficient memory"); empty when the
// code has none.
std::string_view ErrorText(int code);
// The DOS-style code for an errno value (ENOENT -> 2, EACCES -> 5, ...).
int DosErrorFromErrno(int err);

// The full report as the reporter writes it, for tests and tools.
std::string FormatErrorReport(int code, std::string_view message);

// The exit status the reporter ends the program with: the code itself
// for 1..255; a code of 0 or out of that range gives 255, so that a
// failure never ends the program as a success.
int ExitStatusFor(int code);

// What the reporter does to end the program; tests and the command-line
// tools may replace it (the default leaves full-screen mode, writes the
// report to standard error and exits with ExitStatusFor(code)). A
// handler that returns lets RaiseError return as with display off.
using FatalHandler = void (*)(int code, const std::string& message);
void SetFatalHandler(FatalHandler handler);

}  // namespace vx
