// Entry fields: the dBase III  @ col,row SAY label GET variable  /  READ
// model.
//
//   SayGet(7, 5, "CUSTOMER : ", copy.CUSTOMER, FieldKind::Text, 20);
//   PICTURE("@!");
//   SayGet(40, 5, "MAIN   PHONE #     : ", copy.MAINPHONE, FieldKind::Text, 14);
//   PICTURE("(999) 999-9999");
//   ...
//   ReadGets();                      // or ClearGets() to show only
//   if (EntryAccepted()) ...
//
// SayGet writes the label in the say colour and the value right after it
// in the get colour, and adds a pending field bound to the caller's
// variable. ReadGets edits the pending fields in order (the field being
// edited in the edit colour), sets EntryOutcome and drops them;
// ClearGets drops them without editing (they are already shown).
//
// Binding. A field keeps a reference to the variable, so the variable
// must live until ReadGets or ClearGets. Forms bind the members of an
// edit copy (a struct of std::string / double / int32_t members in the
// record's shape) and compare the copy with the record afterwards. When a
// record's fields are reachable only as values, copy them into such
// members first and back after an accepted entry. Entry fields never
// touch tables.
//
// What is written back. A field writes its variable only when the cursor
// leaves it (by any key but Esc) with a text that differs from the one
// it showed on entry; a field the user did not change keeps its bytes,
// so comparing an edit copy with its record byte for byte is exact.
//   Text, date, time: the first `width` characters of the variable are
//     replaced by the edited text (picture literals included); a shorter
//     variable is padded with blanks to the width, a longer one keeps its
//     tail ("20 characters typed into a 25-character variable").
//   Float, integer: the edited text is read as a number.
// Esc (when Settings().escEndsEntry) drops the edit of the field being
// edited; fields left before keep what was written when they were left.
//
// Kinds:
//   Date     std::string; width and picture of the national format
//            (dates.h), the width argument is ignored; leaving with a text
//            that is neither blank nor a possible date is refused with a
//            beep and the cursor stays in the field. An edited date is
//            written in the format's own digits (" 5" becomes "05").
//   Float    double; width and decimals, shown right-aligned
//            ("    12.50"), asterisks when the value does not fit.
//   Text     std::string of a fixed width.
//   Integer  int32_t; width, right-aligned.
//   Time     std::string; width 8, picture "99:99:99" unless another is
//            given; hours 0-23, minutes and seconds 0-59, or all blank.
// A number that cannot be read ("1.2.3", "--5", out of the 32-bit range),
// or a float too wide to show in the field's width with its decimals
// (123456789 in width 9 with 2 decimals), is refused like an impossible
// date. The first character typed into an
// untouched number field clears it, so typing 30 gives 30.
//
// Pictures (PICTURE applies to the last SayGet): an optional function
// part "@x..." and, after a blank, an optional template:
//   @!  letters to capitals          @A  letters only
//   @#  digits, sign, point and blanks over the whole width
//   @Sn shows n positions of a wider field and scrolls them to follow
//       the cursor (a text field may be up to 254 wide, as a dBase
//       character field; the scroll window keeps it on the screen)
//   template characters: 9 digit (and sign for numbers), # digit, blank,
//   sign or point, A letter, N letter or digit, X anything, ! anything
//   to capitals; every other character is a literal shown and kept in
//   the stored text: "(999) 999-9999", "999", "99:99:99".
// Number fields take digits, sign, point (float only) and blanks without
// a picture too.
//
// Keys while editing:
//   printable        overwrite (insert after Ins); a refused character beeps;
//                    typing into the last position moves to the next field
//   Ins Ctrl-V       toggles insert (block cursor) and overwrite (line cursor);
//                    each ReadGets starts in overwrite
//   Left Right Ctrl-S Ctrl-D   one position       Home End   field start / after its text
//   Backspace        deletes left of the cursor   Del Ctrl-G  deletes at the cursor
//   Ctrl-Y           clears the field
//   Enter Down Tab Ctrl-X      next field    Up Shift-Tab Ctrl-E  previous field
//   Ctrl-End Ctrl-W  accept                  PgUp PgDn   accept
//   Ctrl-Q           leave, EntryOutcome 1   Esc         leave, EntryOutcome 2
//                                                        (only when Settings().escEndsEntry;
//                                                        otherwise Esc is ignored)
// Leaving the field being edited (every key above but Esc) first checks
// its text: a refused date, time or number beeps and keeps the cursor in
// the field at its first position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// The dBase field type codes where dBase has them.
enum class FieldKind : int { Date = 3, Float = 5, Text = 6, Integer = 10, Time = 11 };

// How the last ReadGets ended. 0 or below: accepted.
namespace Outcome {
constexpr int16_t Accepted = 0;     // Ctrl-End/Ctrl-W, or forward off the last field
constexpr int16_t UpOffFirst = -1;  // Up or Shift-Tab off the first field
constexpr int16_t PageUp = -2;
constexpr int16_t PageDown = -3;
constexpr int16_t CtrlQ = 1;
constexpr int16_t Escape = 2;
}  // namespace Outcome

// A pending field on a text variable (Text, Date or Time).
void SayGet(int col, int row, std::string_view label, std::string& var, FieldKind kind, int width,
            int decimals = 0);
// A pending floating-point field (kind Float).
void SayGet(int col, int row, std::string_view label, double& var, FieldKind kind, int width,
            int decimals);
// A pending 32-bit integer field (kind Integer).
void SayGet(int col, int row, std::string_view label, int32_t& var, FieldKind kind, int width,
            int decimals = 0);
// A kind that does not fit the variable, or a width outside 1..80 (1..254
// for a text field), is error 220 "[SayGet]" and adds no field.

// Sets the picture of the last SayGet and shows the field again with it.
// Without a pending field: error 220 "[PICTURE]".
void PICTURE(std::string_view picture);

// Edits the pending fields; returns EntryOutcome. With no pending field
// it returns Outcome::Accepted at once.
int16_t ReadGets();
// Drops the pending fields without editing.
void ClearGets();
int PendingGets();

int16_t EntryOutcome();
inline bool EntryAccepted() { return EntryOutcome() <= 0; }
// After a ReadGets left with Esc: the text the field being edited showed
// at that moment (its variable keeps the old value); empty otherwise.
const std::string& EscapedText();

// Typing into the last position of a field moves on to the next field
// (on by default, as in dBase's SET CONFIRM OFF).
void SetAutoSkip(bool on);
bool AutoSkip();

// Text of a number as a field shows it: right-aligned in width with the
// decimals, width asterisks when it does not fit.
std::string FormatNumber(double value, int width, int decimals);
std::string FormatInteger(int32_t value, int width);

}  // namespace vx
