// The table browser, in the model of the dBase BROWSE command: the
// current work area's table as rows of fields, in its current order (the
// controlling index, else record order) and through its filter, with
// editing in place and marking for deletion.
//
//   SetBrowseWindow(3, 12, 77, 25, Frame::Double);  // where the next BROWSE draws
//   PushWindow(1, 8, 80, 25);                       // the caller saves the screen
//   BROWSE("NODELETE");
//   PopWindow();
//   SetBrowseWindow(1, 1, 80, 25, Frame::Single);   // the whole screen again
//
// WHAT THE CALLER PASSES
//
// The window: a rectangle, a frame code as DrawBox takes it and a title
// for the top edge; kept for every following BROWSE until set again. The
// whole screen with a single frame and no title until then. It must hold
// at least one record row: 5 rows (frame, headings, a rule, one record,
// frame) and 5 columns.
//
// The option text: words in any order and case, separated by blanks;
// " " or "" is none.
//   NODELETE      records cannot be marked or unmarked for deletion (Del
//                 only beeps)
//   NOEDIT        fields cannot be changed (typing only beeps)
//   FIELDS=A,B,C  only these fields, in this order (as the table names
//                 them, any case); all fields in table order without it
// An unknown word or field name is error 220 "[BROWSE]"; nothing is
// shown and the table is not moved.
//
// THE SCREEN
//
// The frame in the say colour with the title on its top edge; inside it
// the field names as column headings, a rule, then one record per row in
// the get colour, the field under the cursor in the edit colour. Each
// row starts with its deletion mark ("*" for a record marked deleted),
// which stays in place; the fields follow, each as wide as its values
// (or its name, when wider) with a "│" after it, and scroll sideways
// when the record is wider than the window. Values are shown as stored,
// dates in the national format, logicals as T/F/?, memo fields as "MEMO"
// when they hold a memo and "memo" when not. The bottom edge shows the
// record number of the cursor and "Del" for a marked record. BROWSE
// draws over the window and does not restore it: the caller saves and
// restores the screen (PushWindow / PopWindow) as a dBase program would.
//
// KEYS
//
//   Up / Down            the record above / below (the rows scroll at the edges)
//   PgUp / PgDn          a window of records up / down
//   Ctrl-Home / Ctrl-End the first / last record (also Ctrl-PgUp / Ctrl-PgDn)
//   Left / Right         the field before / after (also Shift-Tab / Tab)
//   Home / End           the first / last field of the record
//   Ctrl-Left / Ctrl-Right  the columns scroll by a window's width; a field
//                        wider than the window is read this way
//   Enter, or typing     edits the field under the cursor (a typed key is
//                        the first key of the edit); a memo field opens the
//                        memo in the editor (the toolkit's memo window)
//   Del / Ctrl-U         marks or unmarks the record for deletion
//   Esc                  leaves
//
// Editing follows the entry fields' rules of the field's type (text,
// number with its width and decimals, date, logical T/F/Y/N/?): an
// impossible value beeps and keeps the cursor in the field, Esc drops
// the edit. A changed value is written at once with Replace, so every
// open index of the area follows it; when the key moves the record in
// the order, the cursor goes with the record to its new place. A record
// that no longer passes the filter stays in view until the cursor leaves
// it.
//
// On return the table is on the record under the cursor, or at end of
// file when the table shows no record. Moving by a page reads a number of
// records that depends on the window, never on the table's size. Table
// failures go to the error reporter.
#pragma once

#include <string>
#include <string_view>

namespace vx {

struct BrowseWindowSpec {
  int left = 1, top = 1, right = 80, bottom = 25;
  int frame = 1;  // Frame::Single
  std::string title;
};

// Where the next BROWSE draws itself.
void SetBrowseWindow(int left, int top, int right, int bottom, int frame, std::string_view title = {});
const BrowseWindowSpec& CurrentBrowseWindow();

// Browses the current table; see the top of this file.
void BROWSE(std::string_view options = {});

}  // namespace vx
