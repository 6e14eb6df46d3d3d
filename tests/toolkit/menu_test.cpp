/*
 * Writes menus as plain text on the scripted console, queues keys and checks the item, letter and
 * key that BarMenu returns. BarMenu is given only a rectangle, colours and a starting item, and
 * finds the items in the text on the screen, so the menu must be written before each call. A
 * one-row bar and a column go through the same call, but different keys move in them and end them.
 * The later tests cover what lasts between calls: the chosen item, the last result and the hot
 * keys, which PushMenu and PopMenu save and restore.
 */
#include "platform/toolkit/menu.h"

#include "platform/core/error.h"
#include "tests/support/files.h"
#include "tests/toolkit/fixture.h"

namespace vx {
namespace {

// Nine items, two blanks apart, filling all 80 columns. The positions matter: Next-Rec takes
// columns 26 to 33, and the highlight test reads the cells around it.
const char CommandBar[] =
    "    TopFile  BottomFile  Next-Rec  Prev-Rec  Edit-Srch  Add  Del  Options  Quit ";

class MenuTest : public ToolkitTest {
 protected:
  void writeBar() { con().write(1, 1, CommandBar, 7); }
  // The Options menu of the main screen: eight items in a box whose
  // bottom edge lies inside the menu's rectangle.
  void writeColumn() {
    // Single blanks inside a text, as in "Dial the phone", don't split it into several items.
    const char* items[] = {" View/print reports  ", " Dial the phone      ", " Set up phone dialer ",
                           " Incoming phone call ", " Edit phone memo log ", " DOS gateway         ",
                           " Letters/notes       ", " Purchases Info      "};
    for (int i = 0; i < 8; ++i) con().write(60, 3 + i, items[i], 7);
    // Drawn after the items because their 21 characters run from column 60 to 80, where the right
    // edge belongs.
    DrawBox(59, 2, 80, 11, Frame::Single, "", false);
  }
  // The keys are queued before the call, since BarMenu returns only once a key ends the menu.
  // Unless the script holds such a key, a test must supply one from onIdle.
  MenuResult runBar(const char* keys, int preset) {
    writeBar();
    backend->type(keys);
    return BarMenu(1, 1, 80, 1, 0, 10, preset);
  }
  // The rectangle has nine rows, 3 to 11, but row 11 holds the frame's bottom edge and must not
  // count as an item.
  MenuResult runColumn(const char* keys, int preset) {
    writeColumn();
    backend->type(keys);
    return BarMenu(60, 3, 79, 11, 0, 15, preset);
  }
};

TEST_F(MenuTest, OneRowBarEndsOnVerticalKeysWithTheHighlightedItem) {
  // Movement wraps: Left from item 1 gives 9 and Right from 9 gives 1. Space and Tab go forward
  // and Shift-Tab back, so 2 + 1 + 1 - 1 ends on 3. A preset of 12, beyond the last item, starts
  // on 1.
  struct Case {
    const char* keys;
    int preset, item;
    char letter;
  } cases[] = {
      {"<Down>", 8, 8, 'O'},          {"<Up>", 3, 3, 'N'},          {"<PgDn>", 5, 5, 'E'},
      {"<PgUp>", 1, 1, 'T'},          {"<Home>", 4, 4, 'P'},        {"<End>", 6, 6, 'A'},
      {"<Right><Right><Enter>", 1, 3, 'N'}, {"<Left><Enter>", 1, 9, 'Q'}, {"<Right><Enter>", 9, 1, 'T'},
      {"<Space><Tab><Shift-Tab><Enter>", 2, 3, 'N'}, {"<Enter>", 12, 1, 'T'},
  };
  for (const Case& c : cases) {
    MenuResult r = runBar(c.keys, c.preset);
    EXPECT_EQ(r.item, c.item) << c.keys;
    EXPECT_EQ(r.letter, c.letter) << c.keys;
    EXPECT_EQ(r.key, ParseKeyScript(c.keys).back()) << c.keys;
    // No key may be left over, which shows that the menu didn't end before the last key of the
    // script.
    EXPECT_EQ(backend->keysLeft(), 0u) << c.keys;
  }
}

TEST_F(MenuTest, ColumnEndsOnLeftAndRightAndSkipsRowsWithoutItems) {
  // Down from item 8 passes the frame row and wraps to 1. PgDn and PgUp jump to the ends here, so
  // from 3 they lead to 8 and then 1, while in the bar they end the menu.
  struct Case {
    const char* keys;
    int preset, item;
    char letter;
  } cases[] = {
      {"<Left>", 2, 2, 'D'},        {"<Right>", 5, 5, 'E'},     {"<Down><Down><Enter>", 2, 4, 'I'},
      {"<Up><Enter>", 1, 8, 'P'},   {"<Down><Enter>", 8, 1, 'V'}, {"<End><Enter>", 2, 8, 'P'},
      {"<Home><Enter>", 6, 1, 'V'}, {"<PgDn><PgUp><Enter>", 3, 1, 'V'},
  };
  for (const Case& c : cases) {
    MenuResult r = runColumn(c.keys, c.preset);
    EXPECT_EQ(r.item, c.item) << c.keys;
    EXPECT_EQ(r.letter, c.letter) << c.keys;
  }
}

// What the README tells of the menu keys is what they do.
TEST_F(MenuTest, TheReadmeSaysWhatTheKeysDo) {
  const std::string readme = vxtest::ReadProse(VX_SOURCE_DIR "/README.md");
  // The sentences are searched for word for word, so rewording the README means changing them here
  // as well.
  struct Case {
    bool bar;
    const char* keys;
    int preset, item;
    const char* documented;
  } cases[] = {
      {true, "<Home>", 4, 4, "On the command bar Left/Right, Space, Tab and Shift-Tab move, and Home, End, PgUp "
                             "and PgDn choose the highlighted item as Enter does"},
      {true, "<PgDn>", 5, 5, "On the command bar Left/Right, Space, Tab and Shift-Tab move, and Home, End, PgUp "
                             "and PgDn choose the highlighted item as Enter does"},
      {false, "<Right>", 5, 5, "In a column menu Up/Down, Space, Tab and Shift-Tab move, Home/PgUp go to the "
                               "first item and End/PgDn to the last, and Left and Right choose the highlighted item"},
      {false, "<Home><Enter>", 6, 1, "Home/PgUp go to the first item and End/PgDn to the last"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(readme.find(c.documented), std::string::npos) << c.documented;
    MenuResult r = c.bar ? runBar(c.keys, c.preset) : runColumn(c.keys, c.preset);
    EXPECT_EQ(r.item, c.item) << c.keys;
  }
}

TEST_F(MenuTest, TypedLetterChoosesTheFirstItemWithIt) {
  // A letter ends the menu without Enter. The result holds the item's capital letter, while the
  // key stays as it was typed.
  MenuResult r = runBar("xq", 1);  // x names no item and is ignored
  EXPECT_EQ(r.item, 9);
  EXPECT_EQ(r.letter, 'Q');
  EXPECT_EQ(r.key, CharKey('q'));
  // The menu starts on item 6, "DOS gateway", yet D gives 2: the search runs from the first item,
  // not from the highlighted one.
  r = runColumn("d", 6);  // "Dial the phone" and "DOS gateway" share D
  EXPECT_EQ(r.item, 2);
  EXPECT_EQ(MenuItem(), 2) << "the next menu starts on the chosen item";
}

TEST_F(MenuTest, HighlightCoversTheGroupAndEscRestoresTheColours) {
  writeBar();
  auto before = screen();
  backend->type("<Right>");
  // Runs when the queued keys are used up and the menu waits, so the highlight can be seen while
  // it is on the screen. It must type a key that ends the menu, and clears the hook so that it
  // acts once.
  backend->onIdle = [&] {
    // "Next-Rec" with a blank each side, in the bar colour; the item
    // left behind has its colours back.
    EXPECT_EQ(con().cell(25, 1).attr, Attr(0, 10));
    EXPECT_EQ(con().cell(34, 1).attr, Attr(0, 10));
    // Column 24 is the blank after BottomFile, part of the group highlighted at the start, so it
    // shows the colour put back. Column 35 already belongs to Prev-Rec's group.
    EXPECT_EQ(con().cell(24, 1).attr, 7);
    EXPECT_EQ(con().cell(35, 1).attr, 7);
    EXPECT_EQ(con().cell(16, 1).attr, 7);
    backend->onIdle = nullptr;
    backend->type("<Esc>");
  };
  MenuResult r = BarMenu(1, 1, 80, 1, 0, 10, 2);
  EXPECT_EQ(r.item, 0);
  EXPECT_EQ(r.letter, ' ');
  EXPECT_EQ(r.key, CharKey(Ch::Esc));
  EXPECT_EQ(firstDifference(screen(), before), "");
}

TEST_F(MenuTest, HotKeysRunWhileTheMenuWaitsAndTheMenuGoesOn) {
  std::vector<uint8_t> seen;
  // F8 lies outside the range and does nothing. A hot key neither ends the menu nor moves the
  // highlight, so the single Right leads from item 1 to 2.
  SetHotKeys(HotKeyRange(Scan::F1, Scan::F7), [&] {
    seen.push_back(MenuKey().scan);
    PushWindow(1, 1, 80, 25);
    con().clear();  // a handler may draw over the menu if it puts it back
    PopWindow();
  });
  MenuResult r = runBar("<F2><F8><F7><Right><Enter>", 1);
  EXPECT_EQ(seen, (std::vector<uint8_t>{Scan::F2, Scan::F7}));
  EXPECT_EQ(r.item, 2);
  EXPECT_EQ(r.key, CharKey(Ch::Enter));
}

TEST_F(MenuTest, PushMenuClearsTheStateAndPopMenuBringsItBack) {
  int calls = 0;
  SetHotKeys(HotKeyRange(Scan::F1, Scan::F1), [&] { ++calls; });
  runBar("<Right><Right><Enter>", 1);  // item 3 chosen
  PushMenu();
  EXPECT_EQ(MenuItem(), 1);
  // F1 is queued here to show that the outer handler is off in the inner menu; the same key counts
  // again after PopMenu.
  MenuResult inner = runColumn("<F1><Down><Enter>", MenuItem());
  EXPECT_EQ(calls, 0) << "PushMenu clears the handler";
  EXPECT_EQ(inner.item, 2);
  PopMenu();
  EXPECT_EQ(LastMenu().item, 3);
  EXPECT_EQ(LastMenu().letter, 'N');
  EXPECT_EQ(MenuItem(), 3);
  MenuResult again = runBar("<F1><Enter>", MenuItem());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(again.item, 3);
  EXPECT_EQ(MenuDepth(), 0);
}

TEST_F(MenuTest, PushMenuWithoutMemoryReportsAndPopMenuKeepsTheState) {
  // A budget equal to what is already taken leaves nothing for the saved state, so PushMenu has to
  // fail.
  SetMemoryBudget(MemTaken());
  std::string shown;
  // The error message waits for a key: the hook copies its row while it is shown and then answers
  // it.
  backend->onIdle = [&] {
    shown = row(1);
    backend->onIdle = nullptr;
    backend->type(" ");
  };
  SetMenuItem(4);
  PushMenu();
  EXPECT_NE(shown.find("Insufficient Memory [PushMenu]"), std::string::npos) << shown;
  EXPECT_EQ(ErrorCode(), Err::NoMemory);
  // The item goes back to 1 although nothing could be saved, so the 4 is lost.
  EXPECT_EQ(MenuItem(), 1);
  SetMenuItem(2);
  PopMenu();  // nothing saved: nothing restored, and no second message
  EXPECT_EQ(MenuItem(), 2);
  EXPECT_EQ(MenuDepth(), 0);
}

// No keys are queued, so a menu that waited for one here would not return.
TEST_F(MenuTest, AreaWithoutItemsReturnsAtOnce) {
  con().clear();
  MenuResult r = BarMenu(1, 1, 80, 1, 0, 7, 1);
  EXPECT_EQ(r.item, 0);
  EXPECT_EQ(r.letter, ' ');
}

}  // namespace
}  // namespace vx
