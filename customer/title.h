// The title screen shown at start-up and the closing banner of Quit.
#pragma once

namespace vx::customer {

constexpr const char* ProgramName = "VENDALUX";
constexpr const char* ProgramVersion = "1.0";

// Fills the screen with light shade (blue on a colour display), explodes a
// single-line box (15,7)-(65,16) from its centre and writes the banner
// with the program's name and version inside it. Returns at once: the
// caller decides how long the title stays.
void ShowTitleScreen();

// Writes the closing banner with the program's name and version on the
// screen as it is (Quit clears the screen first).
void ShowClosingBanner();

// Quit's farewell: clears the screen, shows the closing banner and waits
// one second.
void ShowQuitBanner();

}  // namespace vx::customer
