// The customer form: the main screen's picture of the current customer
// and the only place where a customer is typed in or changed.
#pragma once

namespace vx::customer {

enum class FormMode : char { Display = 'D', Add = 'A', Edit = 'E' };

// Draws the form over CustomerRecord and, in add and edit mode, lets the
// user fill it.
// - Display: shows the current record; turns into add mode when the
//   pointer is past the last record (an empty table) unless suppress-add
//   is set.
// - Add: starts blank; an accepted entry that changed any byte is
//   appended, becomes current and the open index is re-indexed (a
//   re-index stays pending for the next Edit-Srch). Otherwise nothing
//   is written and the record that was current is read back.
// - Edit: an accepted entry is written over the current record whether
//   or not it changed; Esc writes nothing. On an empty table it adds.
void CustomerForm(FormMode mode);

}  // namespace vx::customer
