/*
 * Shows entries supplied by a callback in a framed area and returns the number of the one chosen.
 * One program-wide area holds the rectangle, frame and title, so a setting lasts from one list to
 * the next. RunPickList, which the table mode also calls, saves the screen, builds a ListView that
 * draws the frame, lets it loop over drawing and reading a key, then restores the screen.
 */
#include "platform/toolkit/picklist.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/core/console.h"
#include "platform/core/settings.h"
#include "platform/toolkit/detail.h"
#include "platform/toolkit/window.h"

namespace vx {

namespace {

struct Area {
  int left = 20, top = 5, right = 60, bottom = 20;
  int frame = Frame::Single;
  std::string title;
};

Area& area() {
  static Area a;
  return a;
}

std::string fitted(std::string s, int width) {
  // Cuts or pads in one step; a negative width is raised to 0 first, since as a size_t it would be
  // huge.
  s.resize(size_t(std::max(width, 0)), ' ');
  return s;
}

char firstLetter(std::string_view s) {
  for (char c : s)
    if (c != ' ') return char(std::toupper(static_cast<unsigned char>(c)));
  return 0;
}

// The list on the screen: which entries show, which one is highlighted.
class ListView {
 public:
  // count must be at least 1, or the clamp has no valid range; both PickList modes return before
  // this for an empty list.
  ListView(int count, const PickItem& item, int first)
      : count_(count), item_(item), cur_(std::clamp(first, 1, count)) {
    const Area& a = area();
    // The mask strips Explode (64) and Shadow (128), leaving the frame number.
    bool framed = (a.frame & 63) != Frame::None;
    int inset = framed ? 1 : 0;
    left_ = a.left + inset;
    top_ = a.top + inset;
    // Edges are inclusive: a framed 20 to 60 gives 41 - 2 = 39 columns.
    width_ = a.right - a.left + 1 - 2 * inset;
    rows_ = a.bottom - a.top + 1 - 2 * inset;
    if (framed) DrawBox(a.left, a.top, a.right, a.bottom, a.frame, a.title, true, Settings().pickFrame);
  }

  bool usable() const { return width_ > 0 && rows_ > 0; }

  // Returns the chosen entry, 0 after Esc.
  int run(const PickOptions& options) {
    Console& con = TheConsole();
    for (;;) {
      draw();
      Key k = con.readKey();
      if (!k.extended()) {
        if (k.ch == Ch::Enter) return cur_;
        if (k.ch == Ch::Esc) return 0;
        if (k.ch < 0x80 && std::isalnum(k.ch)) {
          const char letter = char(std::toupper(k.ch));
          // With exactly one match, jump must land on it, so cur_ is the answer.
          if (options.letterChooses && startingWith(letter) == 1) {
            jump(letter);
            return cur_;
          }
          if (options.letterChooses || options.letterJump) jump(letter);
        }
        continue;
      }
      switch (k.scan) {
        case Scan::Up: cur_ = std::max(1, cur_ - 1); break;
        case Scan::Down: cur_ = std::min(count_, cur_ + 1); break;
        case Scan::PgUp: cur_ = std::max(1, cur_ - rows_); break;
        case Scan::PgDn: cur_ = std::min(count_, cur_ + rows_); break;
        case Scan::Home: cur_ = 1; break;
        case Scan::End: cur_ = count_; break;
        default: break;
      }
    }
  }

  int highlighted() const { return cur_; }

 private:
  int startingWith(char letter) const {
    int n = 0;
    for (int i = 1; i <= count_; ++i) n += firstLetter(item_(i)) == letter;
    return n;
  }

  void jump(char letter) {
    for (int step = 1; step <= count_; ++step) {
      // Wraps in 1-based numbers: from entry 4 of 5, step 1 gives 5 and step 2 gives 1. The last
      // step comes back to cur_ itself.
      int i = (cur_ - 1 + step) % count_ + 1;
      if (firstLetter(item_(i)) == letter) {
        cur_ = i;
        return;
      }
    }
  }

  void draw() {
    // Scrolls only as far as needed to show cur_: with 10 rows, moving to entry 15 makes first_ 6.
    if (cur_ < first_) first_ = cur_;
    if (cur_ >= first_ + rows_) first_ = cur_ - rows_ + 1;
    Console& con = TheConsole();
    const ToolkitSettings& s = Settings();
    for (int r = 0; r < rows_; ++r) {
      int i = first_ + r;
      // Rows past the last entry are written blank.
      std::string text = i <= count_ ? item_(i) : std::string();
      con.write(left_, top_ + r, fitted(text, width_), i == cur_ ? s.pickBar : s.pickText);
    }
  }

  int count_;
  const PickItem& item_;
  int cur_;
  int first_ = 1;
  int left_ = 1, top_ = 1, width_ = 0, rows_ = 0;
};

}  // namespace

namespace toolkit {
int RunPickList(int count, const PickItem& item, const PickOptions& options, int* highlighted) {
  const Area& a = area();
  int shadow = (a.frame & Frame::Shadow) ? 2 : 0;
  // Taken before ListView draws its frame; a shadow adds two columns and one row.
  toolkit::Snapshot under(a.left, a.top, a.right + shadow, a.bottom + shadow / 2);
  ListView view(count, item, options.first);
  int chosen = view.usable() ? view.run(options) : 0;
  // Set after Esc too, because the table mode uses it to reposition the table, which the item
  // calls have moved.
  if (highlighted) *highlighted = view.highlighted();
  under.restore();
  return chosen;
}
}  // namespace toolkit

void SetPickListArea(int left, int top, int right, int bottom, int frame, std::string_view title) {
  area() = Area{left, top, right, bottom, frame, std::string(title)};
}

PickListAreaSpec CurrentPickListArea() {
  const Area& a = area();
  return PickListAreaSpec{a.left, a.top, a.right, a.bottom, a.frame, a.title};
}

void SetPickListColors(uint8_t text, uint8_t bar) {
  Settings().pickText = text;
  Settings().pickBar = bar;
}

int PickList(int count, const PickItem& item, PickOptions options) {
  if (count <= 0) return 0;
  return toolkit::RunPickList(count, item, options, nullptr);
}

int PickList(int left, int top, int right, int bottom, int frame, std::string_view title, int count,
             const PickItem& item, PickOptions options) {
  SetPickListArea(left, top, right, bottom, frame, title);
  return PickList(count, item, options);
}

}  // namespace vx
