/*
 * Draws framed texts over the current screen and puts back what they covered, and words failures
 * for such boxes. A text is split into lines at semicolons, with its trailing option words taken
 * out, then measured, placed and drawn after a snapshot of the area; closing a box restores that
 * snapshot. Boxes left open form a stack, so they must be closed newest first. The progress scale
 * keeps its own single state: it is defined, switched on, advanced by record reads and switched
 * off, and those reads change nothing while it is not shown.
 */
#include "platform/toolkit/message.h"

#include <algorithm>
#include <cctype>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/table/table.h"
#include "platform/toolkit/detail.h"
#include "platform/toolkit/window.h"

namespace vx {

namespace {

constexpr int MaxLineWidth = ScreenCols - 4;  // a frame and a blank each side
constexpr int MessageFrame = Frame::Double + Frame::Shadow;
// A table smaller than this gets no progress box.
constexpr uint32_t MinScaleRecords = 2;

// Takes every occurrence of word (and a blank before it) out of text;
// true when there was one.
bool takeWord(std::string& text, std::string_view word) {
  // The search runs on an upper-cased copy, whose positions fit the text itself, so the word must
  // be passed in capitals. No blank is needed before it: "key...CENTERTEXT" becomes "key...".
  bool found = false;
  for (size_t at; (at = UpperAscii(text).find(word)) != std::string::npos;) {
    size_t from = (at > 0 && text[at - 1] == ' ') ? at - 1 : at;
    text.erase(from, at + word.size() - from);
    found = true;
  }
  return found;
}

// A final WITHSCALE (after trailing blanks) and the blanks before it.
bool takeFinalWord(std::string& text, std::string_view word) {
  size_t end = text.find_last_not_of(' ');
  if (end == std::string::npos || end + 1 < word.size()) return false;
  size_t at = end + 1 - word.size();
  if (UpperAscii(std::string_view(text).substr(at, word.size())) != word) return false;
  // The word must stand alone: "NOWITHSCALE" is left as it is.
  if (at > 0 && text[at - 1] != ' ') return false;
  text.erase(at);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return true;
}

// An open message box: its place and what it covers.
struct OpenBox {
  BoxRect rect;
  toolkit::Snapshot under;
};

// Newest box last. A later snapshot may hold part of an earlier box, so restoring in another order
// would bring closed boxes back.
std::vector<OpenBox>& openBoxes() {
  static std::vector<OpenBox> s;
  return s;
}

// Centres the box, or uses the set message row when that is above 0. On an 80 x 25 screen a 30 x 5
// box gets columns 26 to 55 and rows 11 to 15.
BoxRect placeBox(int width, int height) {
  width = std::min(width, ScreenCols);
  height = std::min(height, ScreenRows);
  int left = (ScreenCols - width) / 2 + 1;
  int top = Settings().messageRow > 0 ? Settings().messageRow : (ScreenRows - height) / 2 + 1;
  // Keeps the whole box on the screen: with 25 rows, a box 5 high asked for at row 23 starts at
  // row 21.
  top = std::max(1, std::min(top, ScreenRows - height + 1));
  return {left, top, left + width - 1, top + height - 1};
}

OpenBox openBox(std::string_view text) {
  MessageLines m = SplitMessage(text);
  int width = 0;
  for (const auto& l : m.lines) width = std::max(width, int(l.size()));
  // Two rows go to the frame; lines that do not fit between them are dropped from the end.
  int maxLines = ScreenRows - 2;
  if (int(m.lines.size()) > maxLines) m.lines.resize(size_t(maxLines));
  BoxRect r = placeBox(width + 4, int(m.lines.size()) + 2);
  // The snapshot must come before DrawBox. It reaches two columns right and one row below the box,
  // so that the shadow is put back too.
  OpenBox box{r, toolkit::Snapshot(r.left, r.top, r.right + 2, r.bottom + 1)};
  const ToolkitSettings& s = Settings();
  DrawBox(r.left, r.top, r.right, r.bottom, MessageFrame, {}, true, s.messageFrame);
  Console& con = TheConsole();
  con.fill(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, ' ', s.messageText);
  for (size_t i = 0; i < m.lines.size(); ++i) {
    const std::string& line = m.lines[i];
    int col = r.left + 2 + (m.centred ? (width - int(line.size())) / 2 : 0);
    con.write(col, r.top + 1 + int(i), line, s.messageText);
  }
  return box;
}

// With no keys given, any key answers, extended ones included; otherwise only a listed character
// does, in either case.
bool answers(std::string_view keys, Key k) {
  if (keys.empty()) return true;
  if (k.extended()) return false;
  for (char c : keys)
    if (std::toupper(static_cast<unsigned char>(c)) == std::toupper(k.ch)) return true;
  return false;
}

}  // namespace

// The result has at least one line: an empty text gives one empty line, and "a;;b" gives three
// with the middle one empty.
MessageLines SplitMessage(std::string_view text) {
  MessageLines m;
  std::string t(text);
  // Taken first because it counts only at the end: in "Busy CENTERTEXT WITHSCALE" both words go.
  m.withScale = takeFinalWord(t, "WITHSCALE");
  m.centred = takeWord(t, "CENTERTEXT");
  size_t start = 0;
  for (;;) {
    size_t semi = t.find(';', start);
    std::string line = t.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (m.centred) line = std::string(Trim(line));
    if (int(line.size()) > MaxLineWidth) line.resize(size_t(MaxLineWidth));
    m.lines.push_back(line);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return m;
}

// The box is kept in a local variable, not on the stack of open boxes, so boxes opened by
// ShowMessage stay as they were. Returns the key in upper case, or 0 for an extended key, which
// can end the wait only when keys is empty.
char MessageBox(std::string_view text, std::string_view keys) {
  Console& con = TheConsole();
  CursorShape shape = con.cursorShape();
  con.setCursorShape(CursorShape::Hidden);
  OpenBox box = openBox(text);
  Key k;
  do k = con.readKey();
  while (!answers(keys, k));
  box.under.restore();
  con.setCursorShape(shape);
  return k.extended() ? 0 : char(std::toupper(k.ch));
}

// Makes an error message fit for a box: "Cannot write /a/b/INV.DAT (5) [Flush]" becomes "Cannot
// write INV.DAT (5)".
std::string FailureText(std::string_view message) {
  std::string m(message);
  size_t bracket = m.rfind(" [");
  if (bracket != std::string::npos && m.back() == ']') m.resize(bracket);
  std::string out;
  for (size_t i = 0; i < m.size();) {
    // A path: from a '/' at a word's start to the next blank or bracket.
    if (m[i] == '/' && (i == 0 || m[i - 1] == ' ')) {
      size_t end = m.find_first_of(" )", i);
      if (end == std::string::npos) end = m.size();
      std::string_view path(m.data() + i, end - i);
      out += path.substr(path.rfind('/') + 1);
      i = end;
    } else {
      // A semicolon would start a new line in SplitMessage.
      out += m[i] == ';' ? ',' : m[i];
      ++i;
    }
  }
  return out;
}

// Wraps at blanks and joins the lines with semicolons for SplitMessage: "disk is nearly full" at
// width 10 gives "disk is;nearly;full".
std::string BoxLines(std::string_view text, size_t width) {
  std::string out, line;
  size_t i = 0;
  while (i < text.size()) {
    size_t blank = text.find(' ', i);
    std::string_view word = text.substr(i, blank == std::string_view::npos ? std::string_view::npos : blank - i);
    i = blank == std::string_view::npos ? text.size() : blank + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += (out.empty() ? "" : ";") + line;
      line.clear();
    }
    // The line is empty by now, since a word this long has just pushed out what it held.
    while (word.size() > width) {  // a word longer than a line (a long name)
      out += (out.empty() ? "" : ";") + std::string(word.substr(0, width));
      word.remove_prefix(width);
    }
    line += (line.empty() ? "" : " ") + std::string(word);
  }
  if (!line.empty()) out += (out.empty() ? "" : ";") + line;
  return out;
}

// Reads the current error and the last file failure, so call it before either is cleared.
std::string WriteFailureText(std::string_view what) {
  const FileFailure& f = LastFileFailure();
  // The file failure is used only when its code is the current error's; an older one would blame
  // the wrong file.
  const bool ofAFile = f.code != 0 && f.code == ErrorCode() && !f.file.empty();
  std::string text = ofAFile ? FileFailureText(f.file.substr(f.file.rfind('/') + 1), "written")
                             : "Sorry. The " + std::string(what) + " could not be saved.;" +
                                   BoxLines(FailureText(ErrorMessage()), 70);
  return text + ";;The " + std::string(what) + " was not saved and the files are as they were.";
}

bool WriteShown(std::string_view what, const std::function<void()>& write) {
  // Both are cleared first, so that an error left from earlier work is not taken for a failure of
  // this write.
  ClearError();
  ClearFileFailure();
  {
    QuietErrors quiet;
    write();
  }
  if (ErrorCode() == 0) return true;
  // The text is built before ClearError wipes the message it quotes.
  const std::string text = WriteFailureText(what);
  ClearError();
  MessageBox(text + ";Make room on the disk, then accept again, or leave with Esc.;;Press any key...");
  return false;
}

// Takes the reason from the last file failure, whichever file the caller names.
std::string FileFailureText(std::string_view file, std::string_view doing) {
  const std::string& reason = LastFileFailure().reason;
  return "Sorry. " + std::string(file) + " could not be " + std::string(doing) + ".;" +
         (reason.empty() ? std::string("Input/output error") : reason) + ".";
}

BoxRect ShowMessage(std::string_view text) {
  openBoxes().push_back(openBox(text));
  return openBoxes().back().rect;
}

void CloseMessage() {
  auto& boxes = openBoxes();
  if (boxes.empty()) return;
  boxes.back().under.restore();
  boxes.pop_back();
}

void TimedMessage(std::string_view text, int ms) {
  ShowMessage(text);
  TheConsole().delay(ms);
  CloseMessage();
}

void SetMessageRow(int row) { Settings().messageRow = row; }

// An empty text waits without touching the screen; otherwise the bottom row is borrowed and put
// back.
Key WaitKey(std::string_view text) {
  Console& con = TheConsole();
  if (text.empty()) return con.readKey();
  toolkit::Snapshot row(1, ScreenRows, ScreenCols, ScreenRows);
  SayAt(1, ScreenRows, text);
  Key k = con.readKey();
  row.restore();
  return k;
}

// ---- the progress scale ----------------------------------------------------

namespace {

struct Scale {
  BoxRect rect{ScaleLeft, ScaleTop, ScaleRight, ScaleBottom};
  int frame = ScaleFrame;
  std::string text;
  bool shown = false;
  uint32_t reads = 0;
  // Cells painted as done; -1 means nothing is drawn yet.
  int filled = -1;
  toolkit::Snapshot under;
};

Scale& scale() {
  static Scale s;
  return s;
}

int scaleRow(const Scale& s) { return s.rect.bottom - 1; }
int scaleFirst(const Scale& s) { return s.rect.left + 2; }
// Leaves the frame and one blank at each side: a box from column 20 to 59 has 36 cells, in columns
// 22 to 57.
int scaleWidth(const Scale& s) { return std::max(0, s.rect.right - s.rect.left - 3); }

void drawScale(Scale& s, int filled) {
  // Many reads leave the bar unchanged, and these cost no repainting.
  if (filled == s.filled) return;
  s.filled = filled;
  Console& con = TheConsole();
  const uint8_t Track = 176, Bar = 219;
  int w = scaleWidth(s);
  for (int i = 0; i < w; ++i) {
    bool on = i < filled;
    con.putChar(scaleFirst(s) + i, scaleRow(s), on ? Bar : Track, on ? Settings().scaleBar : Settings().scaleText);
  }
}

void showBox(Scale& s) {
  const BoxRect& r = s.rect;
  s.under = toolkit::Snapshot(r.left, r.top, r.right + 2, r.bottom + 1);
  DrawBox(r.left, r.top, r.right, r.bottom, s.frame, {}, true, Settings().scaleText);
  int inner = r.right - r.left - 1;
  std::string text = s.text.substr(0, size_t(std::max(0, inner)));
  TheConsole().write(r.left + 1 + (inner - int(text.size())) / 2, r.top + 1, text, Settings().scaleText);
  s.shown = true;
  // Without this, a count of 0 left from an earlier showing would make drawScale return before
  // painting the empty track.
  s.filled = -1;
  drawScale(s, 0);
  // Shown on the terminal at once: over a small table the work is done
  // before the scale would next bring the screen there.
  TheConsole().present();
}

}  // namespace

// Only sets place, frame and text; ScaleOn draws the box. A scale still shown is taken down first,
// and just the first line of the text is kept.
void ScaleBox(int left, int top, int right, int bottom, int frame, std::string_view text) {
  Scale& s = scale();
  if (s.shown) ScaleOff();
  s.rect = {left, top, right, bottom};
  s.frame = frame;
  MessageLines m = SplitMessage(text);
  s.text = m.lines.empty() ? std::string() : m.lines.front();
}

void ScaleBox(std::string_view text) { ScaleBox(ScaleLeft, ScaleTop, ScaleRight, ScaleBottom, ScaleFrame, text); }

void ScaleOn() {
  Scale& s = scale();
  // The old box must go first, or the new snapshot would contain it.
  if (s.shown) ScaleOff();
  if (TableOpen() && RecCount() < MinScaleRecords) return;
  s.reads = 0;
  showBox(s);
}

// Does nothing when no scale is shown, so it may follow a ScaleOn that declined a small table.
void ScaleOff() {
  Scale& s = scale();
  if (!s.shown) return;
  s.under.restore();
  s.shown = false;
  TheConsole().present();
}

bool ScaleShown() { return scale().shown; }

namespace toolkit {

// Counts reads and ignores the record number, so the bar grows steadily even when records come in
// another order.
void ScaleRecordRead(uint32_t, uint32_t recCount) {
  Scale& s = scale();
  if (!s.shown || recCount == 0) return;
  // Reads beyond the record count leave the bar full.
  if (s.reads < recCount) ++s.reads;
  // With 36 cells, 50 reads of 200 records fill 9. The product is formed in 64 bits because a
  // large table would overflow 32.
  drawScale(s, int(uint64_t(scaleWidth(s)) * s.reads / recCount));
  PresentSometimes();
}

// Forgets the open boxes and the scale without restoring what they cover; the screen is left as it
// is.
void ResetMessages() {
  openBoxes().clear();
  scale() = Scale{};
}

}  // namespace toolkit

}  // namespace vx
