// The small leaves of the Options and Edit-Srch menus: the DOS gateway,
// the calendar and the information window.
#pragma once

namespace vx::customer {

// Leaves the program's screen for the command interpreter (COMSPEC, else
// SHELL, else /bin/sh) and comes back to the screen as it was; when the
// interpreter cannot be started, says so on row 25 and waits for a key.
void DosGateway();

// The calendar opened at today; the date picked (today after Esc)
// becomes the last picked date.
void ShowCalendar();

// A window about the program, until a key is pressed.
void ShowInformation();

}  // namespace vx::customer
