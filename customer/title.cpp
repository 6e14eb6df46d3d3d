/*
 * Draws the opening and closing screens straight on the console at fixed positions. The title goes
 * from background to box to text, each laid over the one before; the closing banner is separate
 * from Quit's clearing and waiting, so it can also be written over an existing screen.
 */
#include "customer/title.h"

#include <string>
#include <vector>

#include "platform/core/console.h"
#include "platform/core/settings.h"
#include "platform/toolkit/window.h"

namespace vx::customer {

namespace {

constexpr uint8_t LightShade = 176;
constexpr uint8_t TitleFillColour = Attr(1, 0);
constexpr uint8_t TitleFillMono = Attr(7, 0);

struct Rect {
  int left, top, right, bottom;
};
constexpr Rect TitleBox = {15, 7, 65, 16};
constexpr int ExplodeStepMs = 15;

struct BannerLine {
  int col, row;
  std::string text;
};

std::string nameAndVersion() { return std::string(ProgramName) + " " + ProgramVersion; }

// The columns are fixed for these texts and must stay inside TitleBox; a longer name or version
// extends the first line to the right.
std::vector<BannerLine> titleBanner() {
  return {
      {25, 10, nameAndVersion() + "  Sales Contacts"},
      {29, 12, "Customers and Prospects"},
      {32, 14, "for the Linux terminal"},
  };
}

constexpr int QuitRow = 12;
constexpr int QuitWaitMs = 1000;

}  // namespace

void ShowTitleScreen() {
  Console& con = TheConsole();
  // The cursor is still hidden when the function returns.
  con.setCursorShape(CursorShape::Hidden);
  con.fill(1, 1, ScreenCols, ScreenRows, LightShade, con.colour() ? TitleFillColour : TitleFillMono);
  uint8_t attr = Colors().say;
  // The title comes before the toolkit settings are made, so it sets the
  // step delay of its own exploding box.
  int delay = Settings().explodeDelayMs;
  Settings().explodeDelayMs = ExplodeStepMs;
  DrawBox(TitleBox.left, TitleBox.top, TitleBox.right, TitleBox.bottom, Frame::Single + Frame::Explode, {},
          true, attr);
  Settings().explodeDelayMs = delay;
  for (const BannerLine& line : titleBanner()) con.write(line.col, line.row, line.text, attr);
  con.present();
}

void ShowClosingBanner() {
  std::string text = "Thank you for using " + nameAndVersion();
  // Centred by its length, with columns counted from 1: on 80 columns the 32 characters start at
  // (80 - 32) / 2 + 1 = 25 and end at 56.
  TheConsole().write((ScreenCols - int(text.size())) / 2 + 1, QuitRow, text, Attr(7, 0));
}

void ShowQuitBanner() {
  Console& con = TheConsole();
  con.clear();
  ShowClosingBanner();
  con.delay(QuitWaitMs);
}

}  // namespace vx::customer
