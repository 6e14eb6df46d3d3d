// The life of the program: start-up (title screen, loading, the customer
// table), the command loop on the main record screen, and Quit.
#pragma once

namespace vx::customer {

// Runs the program on the console that is already set up, in the working
// directory; returns the exit code (0 after Quit). Failures of the tables
// end the program through the error reporter.
int RunVendalux();

// The pieces RunVendalux is made of, for tests that start part-way.
void StartUp();
void CommandLoop();
void QuitProgram();

// One pass of the command loop; false when the command was Quit.
bool CommandPass();

// The submenus and leaves of the main screen.
void EditSearchMenu();
void OptionsMenu();
// Writes the Options items and draws their box again (leaves that open
// over the menu show it behind them).
void DrawOptionsMenu();
void DialCustomer();
void LetterHeading();

}  // namespace vx::customer
