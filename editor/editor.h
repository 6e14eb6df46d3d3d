// The text editor: a full-screen, line-oriented editor running inside a
// window of the text screen, with WordStar-style control keys and PC
// function keys.
//
// InitEditor fills the key tables and sets the defaults (palettes by the
// kind of display, both window records to the whole screen). EditLines
// runs one edit of the given lines in the given window and returns how
// it ended with the text as it stood at the end; the file and memo
// entries are built on the same session (editor/session.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
EditOutcome EditLines(const std::vector<std::string>& lines, const EditorWindowSpec& window = {},
                      const EditLinesOptions& options = {});
// The result of the last edit.
int16_t EditResult();

// Word wrap and its width, as they stand between edits.
bool WordWrapOn();
uint8_t WordWrapWidth();
void SetWordWrap(bool on, uint8_t width);

}  // namespace vx
