// The letters menu (Options, "Letters/notes"): regular letters, letters
// with the customer's address heading, memoranda with the distribution
// list, and the distribution list itself (CHANGE DIST.). Letters are
// plain text files in the working directory, edited in the text editor.
#pragma once

#include "letters/letter_files.h"

namespace vx::letters {

// Runs the menu until Esc, for the customer whose texts are given.
// Pre: the toolkit and the editor are initialised (InitToolkit,
// InitEditor). Leaves the screen, the pick-list area and the Esc setting
// as it found them.
void LettersMenu(const LetterTexts& texts);

}  // namespace vx::letters
