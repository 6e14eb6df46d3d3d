// Message boxes, WaitKey and the progress scale.
//
// Message texts: ";" starts a new line; the word CENTERTEXT (any case,
// anywhere in the text) centres the lines and is not shown; a final word
// WITHSCALE asks for a progress scale (ScaleBox) and is not shown. Lines
// keep their blanks otherwise; a line longer than 76 characters is cut.
//
// A message box is a double-line box with a shadow, frame in
// Settings().messageFrame, text in messageText, centred across the
// screen. Its top row is Settings().messageRow (SetMessageRow), or, when
// that is 0, the box is centred vertically; a box that would leave the
// screen is moved up. The screen under it is restored when it closes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/console.h"

namespace vx {

// Shows the message and waits for one of the answer keys, compared
// without regard to case ("yn" accepts y, Y, n and N; "\r" is Enter,
// "\x1b" is Esc); other keys are ignored. With no answer keys any key
// answers. Returns the key's character upper-cased (0 for an extended
// key answering "any key").
char MessageBox(std::string_view text, std::string_view answers = {});

// A failure the reporter recorded (ErrorMessage()) as message box lines:
// the routine in brackets dropped, every path cut to its file name, so
// that the box names the file and the system's reason within its width
// ("Error writing table: VENDALUX.DBF (No space left on device)").
std::string FailureText(std::string_view message);

// A text as message box lines of at most `width` characters, broken at
// blanks (";" between the lines).
std::string BoxLines(std::string_view text, size_t width = 60);

// Runs a write of a table (Append, Replace, a delete and its pack) with
// errors returned. True when it succeeded; otherwise the failure has been
// shown, naming the file and the system's reason (what: "record",
// "deletion", "item"), and the error cleared. The table layer has put the
// files back as they were, so the caller can let the user try again.
bool WriteShown(std::string_view what, const std::function<void()>& write);
// The box lines WriteShown shows for the failure the reporter holds:
// FileFailureText's when a file's write failed ("Sorry. VENDALUX.DBF
// could not be written.;No space left on device."), the message
// otherwise, then that the WHAT was not saved and the files are as they
// were.
std::string WriteFailureText(std::string_view what);

// The lines of a box about a file that could not be read or written,
// worded the same everywhere: "Sorry. NAME could not be DOING.;REASON."
// with the file layer's last failure as the reason (the system's words:
// "No space left on device"). The caller adds what follows ("Press
// Enter.", "Try again?  <Y or N> ").
std::string FileFailureText(std::string_view file, std::string_view doing);

// Shows the message without waiting; the caller closes it with
// CloseMessage (boxes nest: each CloseMessage closes the latest).
// Returns the box's rectangle, for a caller that places a field in it
// (text line i is at row top + i, from column left + 2).
struct BoxRect {
  int left, top, right, bottom;
};
BoxRect ShowMessage(std::string_view text);
void CloseMessage();
// Shows the message for ms milliseconds and closes it (no key needed).
void TimedMessage(std::string_view text, int ms);

// The row on which the next message boxes start (0: centred vertically).
void SetMessageRow(int row);

// Shows text (if any) on row 25 in the say colour, waits for any key,
// restores row 25 and returns the key.
Key WaitKey(std::string_view text = {});

// The progress box. ScaleBox sets it up (nothing is drawn): rectangle,
// frame code, message (a final WITHSCALE is dropped). ScaleOn shows the
// box, with the message centred on its second row and an empty scale on
// its last inner row, unless the current table has fewer than two
// records (then nothing shows). While it shows, every record the table
// layer reads moves the scale: it shows the share of the table's records
// read since ScaleOn, and stays full once all have been read. ScaleOff
// removes the box and restores the screen. Both bring the screen to the
// terminal at once, so that a box over a short job is seen too.
constexpr int ScaleLeft = 10, ScaleTop = 12, ScaleRight = 70, ScaleBottom = 16;
constexpr int ScaleFrame = 131;  // solid block with a shadow
void ScaleBox(int left, int top, int right, int bottom, int frame, std::string_view text);
void ScaleBox(std::string_view text);  // (10,12)-(70,16), frame 131
void ScaleOn();
void ScaleOff();
bool ScaleShown();

// Splits a message text into its lines and options (for callers that
// lay out their own boxes, and for tests).
struct MessageLines {
  std::vector<std::string> lines;
  bool centred = false;
  bool withScale = false;
};
MessageLines SplitMessage(std::string_view text);

}  // namespace vx
