// Call memos: two lines typed after an outgoing or during an incoming
// call, appended to the running log MiniMemo.Dat in the working
// directory. The log is plain text, lines ending in CR LF; each call
// appends one record of six lines and the program never reads them back:
//
//   line  outgoing call                           incoming call
//   1     38 blanks                               38 blanks
//   2     "----------Out Going Call--------------"  44 hyphens
//   3     CUSTOMER (20 characters) + dialed number  "Incoming call:"
//   4     memo line 1                             memo line 1
//   5     memo line 2                             memo line 2
//   6     long date, a blank, time of day         long date, a blank, time of day
//
// The record that creates the file carries a reminder of how the editor
// saves it, for whoever opens the log: an outgoing call puts
// " <<<< ALT X will save the file >>>>   " after line 1 (seven lines); an
// incoming call puts "    <<<< ALT X will save the file >>>>      " there
// and "---------------Incoming Call:---------------" in place of lines 2
// and 3 (six lines). Memo lines are as the entry fields leave them: up
// to 40 characters, an untouched line its starting blanks.
#include <initializer_list>
#include <iterator>
#include <string>

#include "phone/phone.h"
#include "platform/core/console.h"
#include "platform/core/files.h"
#include "platform/core/locks.h"
#include "platform/core/settings.h"
#include "platform/entry/dates.h"
#include "platform/entry/entry.h"
#include "platform/toolkit/toolkit.h"

namespace vx::phone {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr size_t CustomerChars = 20;
constexpr size_t OutgoingMemoBlanks = 26, IncomingMemoBlanks = 29;
constexpr int MemoWidth = 40;

const std::string RecordSpacer(38, ' ');
constexpr std::string_view OutgoingHeading = "----------Out Going Call--------------";
const std::string IncomingHeading(44, '-');
constexpr std::string_view IncomingLabel = "Incoming call:";
constexpr std::string_view OutgoingReminder = " <<<< ALT X will save the file >>>>   ";
constexpr std::string_view IncomingReminder = "    <<<< ALT X will save the file >>>>      ";
constexpr std::string_view FirstIncomingHeading = "---------------Incoming Call:---------------";

// --- the screens -------------------------------------------------------------

constexpr int HintCol = 19, HintRow = 8;
constexpr const char* HintLines[] = {
    " Type a mini-memo. Then press CTRL-END if  ",
    " you wish to record it  or \"ESC\" to cancel ",
};
constexpr int HelpCol = 18;
constexpr const char* OutgoingHelp[] = {
    "If you wish to exit mini - memo and remain on ",
    "the line while you enter data on main screen, ",
    "then press Ctrl-Q.  Alternatively, you can    ",
    "save mini memo by pressing the Ctrl-End key.  ",
    "Customer:                                    ",
};
constexpr int OutgoingHelpRow = 15, CustomerCol = 30, CustomerRow = 19;
constexpr const char* IncomingHelp[] = {
    "If you wish to exit mini - memo and remain on ",
    "the line while you enter data on main screen, ",
    "then press Ctrl-Q.  Alternatively, you can    ",
    "save mini memo by pressing Ctrl-End.          ",
    "                                             ",
};
constexpr int IncomingHelpRow = 14, IncomingBlankRow = 19, IncomingBlanks = 38;
constexpr int MemoCol = 19, MemoRow = 11;

bool colour() { return TheConsole().colour(); }

void openMemoWindow(std::string_view title) {
  PushWindow(14, 5, 66, 21);
  Settings().escEndsEntry = true;
  DrawBox(15, 5, 65, 20, Frame::Solid, title);
}

void drawHint() {
  DrawBox(18, 7, 62, 10, Frame::Single);
  const uint8_t attr = colour() ? Attr(11, 0) : Colors().say;
  for (int i = 0; i < 2; ++i) SayAt(HintCol, HintRow + i, HintLines[i], attr);
}

// The two memo fields; true when they were left otherwise than with Esc.
bool takeMemo(std::string& memo1, std::string& memo2) {
  SayGet(MemoCol, MemoRow, "1 ", memo1, FieldKind::Text, MemoWidth);
  SayGet(MemoCol, MemoRow + 1, "2 ", memo2, FieldKind::Text, MemoWidth);
  ReadGets();
  return EntryOutcome() != Outcome::Escape;
}

std::string stamp() { return LongDateToday() + " " + TimeOfDay(); }

std::string lines(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += std::string(p) + std::string(LineEnd);
  return out;
}

}  // namespace

std::string OutgoingMemoRecord(std::string_view customer, std::string_view dialed, std::string_view memo1,
                               std::string_view memo2, std::string_view stamp, bool firstRecord) {
  std::string name(customer.substr(0, CustomerChars));
  name.resize(CustomerChars, ' ');
  std::string out = lines({RecordSpacer});
  if (firstRecord) out += lines({OutgoingReminder});
  return out + lines({OutgoingHeading, name + std::string(dialed), memo1, memo2, stamp});
}

std::string IncomingMemoRecord(std::string_view memo1, std::string_view memo2, std::string_view stamp,
                               bool firstRecord) {
  if (firstRecord) return lines({RecordSpacer, IncomingReminder, FirstIncomingHeading, memo1, memo2, stamp});
  return lines({RecordSpacer, IncomingHeading, IncomingLabel, memo1, memo2, stamp});
}

void OutgoingCall(std::string_view customerNumber, std::string_view customer, int, std::string_view) {
  std::string memo1(OutgoingMemoBlanks, ' '), memo2(OutgoingMemoBlanks, ' ');
  openMemoWindow("OUTGOING CALL");
  SayAt(20, 8, "Please pick up receiver and press any key.");
  TheConsole().readKey();
  const DialResult dial = DialNumber(customerNumber);
  if (dial.failed) {
    PopWindow();
    return;
  }
  drawHint();
  SayAt(27, 13, "PH. # DIALED: " + dial.dialed, colour() ? Attr(12, 0) : Colors().say);
  const uint8_t grey = uint8_t((Colors().say & 0xF0) | 7);
  for (int i = 0; i < int(std::size(OutgoingHelp)); ++i)
    SayAt(HelpCol, OutgoingHelpRow + i, OutgoingHelp[i], grey);
  SayAt(CustomerCol, CustomerRow, customer, grey);
  if (takeMemo(memo1, memo2)) {
    const bool first = !FileExists(MemoLogFile);
    const std::string record = OutgoingMemoRecord(customer, dial.dialed, memo1, memo2, stamp(), first);
    WriteOrAskAgain(MemoLogFile, [&] {
      SharedFileLock alone(SharedFile::CallMemos);  // appends of all copies one at a time
      return AppendToFile(MemoLogFile, record);
    });
  }
  PopWindow();
}

void IncomingCall() {
  std::string memo1(IncomingMemoBlanks, ' '), memo2(IncomingMemoBlanks, ' ');
  openMemoWindow("INCOMING CALL");
  drawHint();
  for (int i = 0; i < int(std::size(IncomingHelp)); ++i) SayAt(HelpCol, IncomingHelpRow + i, IncomingHelp[i]);
  SayAt(HelpCol, IncomingBlankRow, std::string(IncomingBlanks, ' '));
  if (takeMemo(memo1, memo2)) {
    const bool first = !FileExists(MemoLogFile);
    const std::string record = IncomingMemoRecord(memo1, memo2, stamp(), first);
    WriteOrAskAgain(MemoLogFile, [&] {
      SharedFileLock alone(SharedFile::CallMemos);  // appends of all copies one at a time
      return AppendToFile(MemoLogFile, record);
    });
  }
  PopWindow();
}

}  // namespace vx::phone
