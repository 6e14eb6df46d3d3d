/*
 * Gives the table layer one listener, so that record activity turns a character on the screen and
 * moves the progress scale. The indicator's place, switch and phase sit in one static object
 * shared by the listener and the placing and switching functions.
 */
#include "platform/toolkit/toolkit.h"

#include "platform/core/activity.h"
#include "platform/toolkit/detail.h"

namespace vx {

namespace {

struct Indicator {
  int col = 1, row = 1;
  bool on = false;
  int phase = 0;
};

Indicator& indicator() {
  static Indicator i;
  return i;
}

void turnIndicator() {
  static constexpr uint8_t Turns[] = {16, 31, 17, 30};  // ► ▼ ◄ ▲
  Indicator& ind = indicator();
  if (!ind.on) return;
  Console& con = TheConsole();
  // The cell is read back so that only its character changes and its colours stay.
  Cell c = con.cell(ind.col, ind.row);
  c.ch = Turns[ind.phase];
  ind.phase = (ind.phase + 1) % 4;
  con.putCell(ind.col, ind.row, c);
  toolkit::PresentSometimes();
}

class ToolkitListener : public ActivityListener {
 public:
  void tick() override { turnIndicator(); }
  void recordRead(uint32_t recNo, uint32_t recCount) override { toolkit::ScaleRecordRead(recNo, recCount); }
};

}  // namespace

void InitToolkit() {
  // Static, as the listener must outlive this call.
  static ToolkitListener listener;
  toolkit::ResetWindows();
  toolkit::ResetMenus();
  toolkit::ResetMessages();
  indicator() = Indicator{};
  SetActivityListener(&listener);
}

void PlaceActivityIndicator(int col, int row) {
  indicator().col = col;
  indicator().row = row;
}
void ActivityIndicatorOn() { indicator().on = true; }
void ActivityIndicatorOff() { indicator().on = false; }
bool ActivityIndicatorShown() { return indicator().on; }

}  // namespace vx
