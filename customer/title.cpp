#include "customer/title.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/console.h"
#include "platform/core/settings.h"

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

// Single-line frame characters.
constexpr uint8_t Horizontal = 196, Vertical = 179;
constexpr uint8_t TopLeft = 218, TopRight = 191, BottomLeft = 192, BottomRight = 217;

struct BannerLine {
  int col, row;
  std::string text;
};

std::string nameAndVersion() { return std::string(ProgramName) + " " + ProgramVersion; }

std::vector<BannerLine> titleBanner() {
  return {
      {25, 10, nameAndVersion() + "  Sales Contacts"},
      {29, 12, "Customers and Prospects"},
      {32, 14, "for the Linux terminal"},
  };
}

constexpr int QuitRow = 12;
constexpr int QuitWaitMs = 1000;

void drawFrame(Console& con, Rect r, uint8_t attr) {
  con.fill(r.left, r.top, r.right, r.bottom, ' ', attr);
  for (int c = r.left + 1; c < r.right; ++c) {
    con.putChar(c, r.top, Horizontal, attr);
    con.putChar(c, r.bottom, Horizontal, attr);
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    con.putChar(r.left, row, Vertical, attr);
    con.putChar(r.right, row, Vertical, attr);
  }
  con.putChar(r.left, r.top, TopLeft, attr);
  con.putChar(r.right, r.top, TopRight, attr);
  con.putChar(r.left, r.bottom, BottomLeft, attr);
  con.putChar(r.right, r.bottom, BottomRight, attr);
}

// The box grows from its centre in equal steps, the last one the box
// itself; each step is shown for ExplodeStepMs.
void explodeBox(Console& con, Rect box, uint8_t attr) {
  int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  int steps = std::max({cx - box.left, box.right - cx, cy - box.top, box.bottom - cy});
  for (int k = 1; k <= steps; ++k) {
    Rect r{cx - (cx - box.left) * k / steps, cy - (cy - box.top) * k / steps,
           cx + (box.right - cx) * k / steps, cy + (box.bottom - cy) * k / steps};
    r.right = std::max(r.right, r.left + 1);
    r.bottom = std::max(r.bottom, r.top + 1);
    drawFrame(con, r, attr);
    con.delay(ExplodeStepMs);
  }
}

}  // namespace

void ShowTitleScreen() {
  Console& con = TheConsole();
  con.setCursorShape(CursorShape::Hidden);
  con.fill(1, 1, ScreenCols, ScreenRows, LightShade, con.colour() ? TitleFillColour : TitleFillMono);
  uint8_t attr = Colors().say;
  explodeBox(con, TitleBox, attr);
  for (const BannerLine& line : titleBanner()) con.write(line.col, line.row, line.text, attr);
  con.present();
}

void ShowClosingBanner() {
  std::string text = "Thank you for using " + nameAndVersion();
  TheConsole().write((ScreenCols - int(text.size())) / 2 + 1, QuitRow, text, Attr(7, 0));
}

void ShowQuitBanner() {
  Console& con = TheConsole();
  con.clear();
  ShowClosingBanner();
  con.delay(QuitWaitMs);
}

}  // namespace vx::customer
