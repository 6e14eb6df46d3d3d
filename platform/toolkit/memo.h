// The memo operations: editing a memo field of the current table in the
// editor (EditMemo) and showing its first lines in a window of their own
// (DisplayMemo).
//
// The toolkit does not link the editor. The editor, when the program has
// one, connects itself at its start (InitEditor calls ConnectEditor): it
// sets EditorHook, its entry for one edit with a command string, and
// lends the memo operations its document store through EditorMemoSide.
// Until then EditorPresent() is false and EditMemo reports that the
// editor is missing.
//
// Memo text in the memo file: lines end with CR LF; a line that continues
// softly (word wrap) ends with 141 LF instead and is held in the editor
// with the soft-break mark (174) at its end; the text ends at 0x1A (the
// table layer's ReadMemoLines / WriteMemoLines).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// One edit with a command string (the editor's EditFile).
using EditorEntry = void (*)(std::string_view command);
// Empty until the editor connects itself.
extern EditorEntry EditorHook;

// What memo editing borrows from the editor, all set by ConnectEditor.
struct EditorMemoSide {
  uint16_t (*maxLines)();  // MaxLines
  // Allocates the store for capacity lines and fills it (true), or
  // takes nothing (false).
  bool (*openStore)(uint16_t capacity, const std::vector<std::string>& lines);
  std::vector<std::string> (*storeLines)();
  void (*closeStore)();
  void (*setMemoMode)(bool on);
  int16_t (*editResult)();
  bool (*wordWrap)();
  // Rows of text the memo window shows under an option string.
  int (*memoTextRows)(std::string_view options);
};

void ConnectEditor(EditorEntry hook, const EditorMemoSide& side);
// Back to no editor (tests).
void DisconnectEditor();
bool EditorPresent();

// Edits the memo whose first block is `memo` (0: none) of the current
// table. The editor's save-and-exit writes a changed text as a new memo
// (StoreEditedMemo) and EditResult 0 puts its block in `memo` (0 when the
// text is one empty line); 2 (emptied) sets it to 0; 1 leaves it. Options are the editor's option words ("SHOW": display
// the memo and return at once). Failures go to the error reporter: the
// table has no memo file, memory for the store is short (217), no
// editor (220).
void EditMemo(uint32_t& memo, std::string_view options);

// Called by the editor's save-and-exit of a changed memo while EditMemo
// runs: writes the text into the memo file. When that fails the user is
// told why and false keeps the edit going with the text, to be saved
// again (after space was freed) or abandoned; the record keeps its old
// memo. True outside EditMemo.
bool StoreEditedMemo();

// The window DisplayMemo draws (frame codes as DrawBox).
void SetDisplayMemoWindow(int left, int top, int right, int bottom, int frame, std::string_view title);
// Draws the display window (its inside cleared) and the memo's first
// lines inside it in the say colour, without running the editor. With
// the editor's word wrap on, lines that continue softly are joined and
// the text is wrapped at word boundaries to the window's text width;
// otherwise each line is cut to it. The soft-break mark never shows.
void DisplayMemo(uint32_t memo);

// The lines DisplayMemo shows for a memo's lines (for tests).
std::vector<std::string> MemoDisplayLines(const std::vector<std::string>& lines, size_t width,
                                          size_t rows, bool wrap);

}  // namespace vx
