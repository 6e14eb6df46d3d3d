// The text editor: a full-screen, line-oriented editor running inside a
// window of the text screen, with WordStar-style control keys and PC
// function keys.
//
// InitEditor, once at program start: fills the key tables, sets the
// defaults (palettes by the kind of display, both window records to the
// whole screen, MaxLines 1024, the default directory, extension, help
// file and printer settings) and connects the editor to the toolkit's
// memo operations (EditorHook = EditFile, EditorPresent()).
//
// SetFileWindow / SetMemoWindow store the window file and memo edits
// run in; SetMemoColor sets one pair of the memo palette. EditFile runs
// one edit of a command string, "NAME OPTIONS" (see editor/invoke.h for
// the option words), and leaves EditResult(). Memo fields are edited
// through the toolkit's EditMemo (platform/toolkit/memo.h), which calls
// EditFile through EditorHook with the store it filled.
//
// EditLines runs one edit of the given lines in the given window and
// returns how it ended with the text as it stood at the end (tests).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/memo.h"

namespace vx {

// How an edit ended (EditResult).
namespace EditEnd {
constexpr int16_t Saved = 0;      // saved, or to be stored by the caller
constexpr int16_t Unchanged = 1;  // unchanged or abandoned
constexpr int16_t Emptied = 2;    // the document was emptied
}  // namespace EditEnd

struct EditorWindowSpec {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
  uint8_t boxStyle = 1;  // 0: no border
  std::string title;
};

struct EditLinesOptions {
  bool noEdit = false;    // typing and the editing commands are refused
  bool noStatus = false;  // no status line above the text
  bool ruler = false;     // ruler row below the text
  bool memo = false;      // memo editing: memo palette, " >> MEMO << "
  bool autoSave = false;
  bool noResize = false;
  // Switches word wrap on (an edit never switches it off: word wrap and
  // its width carry over from the previous edit). wrapWidth 0 is the
  // window's text width.
  bool wrap = false;
  int wrapWidth = 0;
  std::string name;  // document name; empty: "NONAME.TXT"
};

struct EditOutcome {
  int16_t result = EditEnd::Unchanged;
  std::vector<std::string> lines;
};

void InitEditor();

// The window of file and of memo editing. Each corner value is checked
// on its own: x1 in 1..80 and x1 + 20 < x2, y1 in 1..25 and y1 + 3 < y2,
// the same for x2 and y2; a value that fails keeps the full-screen
// default for its coordinate. Box style: the low bits the border kind
// (0 none), +64 an exploding opening, +128 a shadow. The title is cut to
// 80 characters.
void SetFileWindow(int x1, int y1, int x2, int y2, uint8_t boxStyle, std::string_view title);
void SetMemoWindow(int x1, int y1, int x2, int y2, uint8_t boxStyle, std::string_view title);
// One pair (1..10) of the memo palette.
void SetMemoColor(int pair, uint8_t fg, uint8_t bg);

// One edit: a file, or the memo EditMemo put into the store.
void EditFile(std::string_view command);
EditOutcome EditLines(const std::vector<std::string>& lines, const EditorWindowSpec& window = {},
                      const EditLinesOptions& options = {});
// The result of the last edit.
int16_t EditResult();

// The document name EditFile edits for a file name: a pattern is chosen
// from with the file picker, a name without an extension gets the default
// one, a name is made a full path; none gives NONAME.TXT. A caller that
// writes into the edited file (a letter's heading) writes there.
std::string DocumentNameFor(const std::string& fileName);

// Word wrap and its width, as they stand between edits.
bool WordWrapOn();
uint8_t WordWrapWidth();
void SetWordWrap(bool on, uint8_t width);

}  // namespace vx
