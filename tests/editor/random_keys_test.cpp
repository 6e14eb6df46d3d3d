// Random key scripts through the editor: after every key the document,
// the cursor and the screen must agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "editor/keymap.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "harness.h"

namespace vx::editortest {
namespace {

using namespace editor;

// What the text area must show for the current view.
std::string CheckScreenAgrees() {
  const EditorState& e = Ed();
  const EditWindow& w = e.win;
  for (int r = 1; r <= w.height(); ++r) {
    int n = e.cur.line - e.cur.row + r;
    std::string want;
    std::string_view text = e.store.text(n);
    for (int x = 0; x < w.width(); ++x) {
      // firstCol counts from 1 and is the column at the left edge, so a scrolled view starts
      // further into the text. Columns past its end are expected as blanks.
      size_t c = size_t(e.cur.firstCol - 1 + x);
      want += c < text.size() ? text[c] : ' ';
    }
    std::string got = TheConsole().text(w.textLeft, w.textTop + r - 1, w.width());
    if (got != want) return "row " + std::to_string(r) + " shows [" + got + "] not [" + want + "]";
  }
  return {};
}

// Repeated entries make a key more likely; the three Enters help the document reach its capacity.
// Entries with a prefix hold both keys, since one HandleKey call has to take the whole command.
const char* const Keys[] = {
    "a", "b", " ", " ", "x", "<#174>", "<Enter>", "<Backspace>", "<Del>", "<Ctrl-T>", "<Ctrl-Y>",
    "<Ctrl-N>", "<Tab>", "<Left>", "<Right>", "<Right>", "<Up>", "<Down>", "<Down>", "<Home>",
    "<End>", "<PgUp>", "<PgDn>", "<Ctrl-PgDn>", "<Ctrl-PgUp>", "<Ctrl-Left>", "<Ctrl-Right>",
    "<Ins>", "<Ctrl-O>w", "<Enter>", "<Enter>", "<Ctrl-N>", "<Ctrl-P>q", "<#127>", "<Shift-Tab>", "<F7>", "<Ctrl-J>z",
};

TEST(RandomKeys, DocumentCursorAndScreenStayConsistent) {
  // Setting VX_SEED to a printed seed repeats that run exactly; otherwise each run draws a new
  // one.
  const char* fixed = std::getenv("VX_SEED");
  unsigned seed = fixed ? unsigned(std::stoul(fixed)) : std::random_device{}();
  std::cout << "random keys seed " << seed << "\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  int total = 0;
  for (int round = 0; round < 20; ++round) {
    ScriptedBackend& be = UseScriptedConsole();
    InitEditor();
    EditorState& e = Ed();
    int messages = 0;
    be.onIdle = [&] {  // the capacity message waits for a key
      ++messages;
      be.type("<Esc>");
    };
    e.fileWindow = EditWindow{};
    // Window size, ruler and wrap vary with the round: widths grow from 20, the ruler is on in
    // even rounds and wrap in every third.
    e.fileWindow.x2 = 20 + round;
    e.fileWindow.y2 = 6 + round % 5;
    BeginEdit(EditKind::File);
    e.opt.ruler = round % 2 == 0;
    ApplyWindowAndModes();
    e.modes.wrap = round % 3 == 0;
    e.modes.wrapWidth = uint8_t(6 + round);
    ASSERT_TRUE(AllocateStore(12));  // small, so the capacity is reached
    Store().store(1, "the quick brown fox");
    DrawEditScreen();
    std::uniform_int_distribution<size_t> pick(0, std::size(Keys) - 1);
    std::string script;
    for (int step = 0; step < 400; ++step) {
      const char* key = Keys[pick(rng)];
      script += key;
      be.type(key);
      HandleKey(ReadEditKey());
      DrawStatusPosition();
      // The store is checked first, then the state and the screen, since the later checks read the
      // earlier data. The script holds each key since the round began, so a failure can be
      // replayed.
      ASSERT_EQ(Store().check(), "") << script;
      ASSERT_EQ(CheckEditorState(), "") << script;
      ASSERT_EQ(CheckScreenAgrees(), "") << script;
    }
    EndEdit();
    total += messages;
  }
  // Guards the test itself: without a single capacity message the refusal path would not have been
  // tried.
  EXPECT_GT(total, 0) << "the capacity was reached";
}

}  // namespace
}  // namespace vx::editortest
