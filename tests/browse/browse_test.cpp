// The table browser on the scripted console over a small table with an
// open index: its screen, moving by record, page and field, editing in
// place with the field types' rules, deletion marks and the window.
#include "platform/browse/browse.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/core/settings.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/fatal.h"
#include "tests/support/key_steps.h"
#include "tests/support/scratch_dir.h"

namespace vx {
namespace {

// The tests depend on the order and the widths: Peek takes field numbers, so QTY is 2, OK is 5 and
// NOTE is 6, and expected values are padded to the full width. NOTE is wider than the whole
// screen.
const std::vector<FieldSpec> Fields = {
    {"NAME", 'C', 12, 0}, {"QTY", 'N', 4, 0},  {"PRICE", 'N', 8, 2}, {"SEEN", 'D', 8, 0},
    {"OK", 'L', 1, 0},    {"NOTE", 'C', 120, 0}, {"MEMO", 'M', 10, 0},
};

// A test queues its keys and looks first and then calls browse(), which plays them in that order.
// A look therefore sees the screen as the keys queued before it left it.
class Browse : public ::testing::Test {
 protected:
  // Window, colours and settings outlive a test, so each one starts by putting them back. Attr(0,
  // 7) is the edit colour by which the tests find the cursor.
  void SetUp() override {
    con_ = &UseScriptedConsole();
    steps_ = std::make_unique<vxtest::KeySteps>(*con_);
    Settings() = ToolkitSettings{};
    SetColors(Attr(7, 0), Attr(7, 0), Attr(0, 7));
    InitToolkit();
    InitIndexEngine();
    SetFatalHandler(vxtest::ThrowFatal);
    ClearError();
    SetBrowseWindow(1, 1, 80, 25, Frame::Single);
  }
  void TearDown() override {
    CloseDatabases();
    SetDeletedHidden(false);
    SetFatalHandler(nullptr);
  }

  // A table of the names in record order, indexed on NAME.
  void makeTable(const std::vector<std::string>& names) {
    // The first name becomes record 1. The index is built once the rows are there, its key read
    // from rec_, and GoTop then stands on the lowest key, which need not be record 1.
    CreateDbf("T.DBF", Fields);
    Select(1);
    USE("T", rec_);
    for (const std::string& n : names) {
      ClearRecord();
      rec_.setText("NAME", n);
      Append();
    }
    Index_On("T.IND", [this] { return rec_.text("NAME"); });
    GoTop();
  }

  void keys(std::string script) { steps_->keys(std::move(script)); }
  void check(std::function<void()> look) { steps_->check(std::move(look)); }
  // A browser that ended early would skip the remaining looks and their expectations, so steps or
  // keys left over count as failures too.
  void browse(std::string_view options = " ") {
    BROWSE(options);
    EXPECT_TRUE(steps_->done()) << steps_->left() << " steps were not reached";
    EXPECT_EQ(con_->keysLeft(), 0u);
  }
  std::string at(int col, int row, int len) const { return TheConsole().text(col, row, len); }
  std::string name(uint32_t recNo) const { return Peek(1, recNo); }

  ScriptedBackend* con_ = nullptr;
  std::unique_ptr<vxtest::KeySteps> steps_;
  vxtest::ScratchDir scratch_{"vx-browse"};
  Record rec_;
};

// The zeros make names sort as their numbers do up to 999. For n = 20, record 1 holds N020 and
// record 20 holds N001, the first in the index.
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> names;
  for (int i = n; i >= 1; --i) names.push_back("N" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i));
  return names;  // record r holds N(n+1-r): index order is record order reversed
}

TEST_F(Browse, ShowsTheTableInIndexOrderWithHeadingsMarksAndTheCursor) {
  makeTable({"CLARK", "adams", "BAKER"});
  GO(3);
  rec_.setInteger("QTY", 12);
  rec_.setMemo("MEMO", WriteMemoText("note"));
  Replace();
  GoTop();
  check([&] {
    EXPECT_EQ(at(1, 1, 1), "\xDA");
    // Column 2 is kept for the deletion mark, so NAME starts at 3, QTY at 16, PRICE at 21 and MEMO
    // at 30. With the three separators the heading is 12+1+4+1+8+1+4 = 31 characters long.
    EXPECT_EQ(at(3, 2, 31), "NAME        \xB3QTY \xB3PRICE   \xB3MEMO");
    EXPECT_EQ(at(2, 3, 10), std::string(10, '\xC4'));
    EXPECT_EQ(at(2, 4, 33), " BAKER       \xB3  12\xB3        \xB3MEMO\xB3");
    EXPECT_EQ(at(2, 5, 6), " CLARK");
    EXPECT_EQ(at(2, 6, 6), " adams") << "the key is the name as stored: lower case sorts last";
    EXPECT_EQ(at(30, 5, 4), "memo") << "no memo";
    EXPECT_EQ(TheConsole().cell(3, 4).attr, Attr(0, 7)) << "the cursor's field in the edit colour";
    EXPECT_EQ(TheConsole().cell(3, 5).attr, Attr(7, 0));
    EXPECT_EQ(at(2, 25, 10), " Record 3 ");
  });
  keys("<Esc>");
  browse("FIELDS=NAME,QTY,PRICE,MEMO");
  EXPECT_EQ(RecNo(), 3u);
}

// A window of six record rows over twenty records; the index order is
// the record order reversed (records 20, 19, ... 1).
TEST_F(Browse, MovesByRecordPageAndToTheEnds) {
  struct Case {
    const char* keys;
    uint32_t recNo;  // where the table is left
    size_t beeps;
  };
  // Each case starts at record 20, and one step down lowers the record number by one. Rows 4 to 9
  // show records, so a page is six: PgDn goes 20, 14, 8, 2 and then stops at 1. A key that cannot
  // move at all beeps.
  const Case cases[] = {
      {"", 20, 0},
      {"<Down><Down>", 18, 0},
      {"<Down><Down><Down><Down><Down><Down><Down>", 13, 0},  // past the last row: the rows scroll
      {"<Up>", 20, 1},
      {"<PgDn>", 14, 0},
      {"<PgDn><PgDn><PgDn><PgDn>", 1, 0},  // the last page ends on the last record
      {"<PgDn><PgDn><PgDn><PgDn><PgDn>", 1, 1},
      {"<Ctrl-End>", 1, 0},
      {"<Ctrl-End><Down>", 1, 1},
      {"<Ctrl-End><Up>", 2, 0},
      {"<Ctrl-End><PgUp>", 7, 0},
      {"<Ctrl-End><Ctrl-Home>", 20, 0},
      {"<Ctrl-PgDn><Ctrl-PgUp><PgUp>", 20, 1},
  };
  makeTable(Numbered(20));
  SetBrowseWindow(1, 1, 80, 10, Frame::Single);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    GoTop();
    con_->clearBeeps();
    con_->type(std::string(c.keys) + "<Esc>");
    browse();
    EXPECT_EQ(RecNo(), c.recNo);
    EXPECT_EQ(con_->beeps().size(), c.beeps);
  }
  // The screen after the rows have scrolled: six rows ending on the cursor.
  GoTop();
  keys("<Down><Down><Down><Down><Down><Down><Down>");
  check([&] {
    // Seven steps down reach the eighth name, N008. It stands in the last row, 9, so the top row,
    // 4, holds the name five before it.
    EXPECT_EQ(at(3, 4, 4), "N003");
    EXPECT_EQ(at(3, 9, 4), "N008");
    EXPECT_EQ(TheConsole().cell(3, 9).attr, Attr(0, 7));
  });
  keys("<Esc>");
  browse();
}

TEST_F(Browse, EditingANameMovesItsKeyAndTheCursorGoesWithTheRecord) {
  makeTable({"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS"});
  // Ctrl-Y empties the field first; typed over ADAMS, the four letters would leave its S behind.
  // Lower case sorts after capitals, so the record goes from row 4 to row 8.
  keys("<Enter><Ctrl-Y>zorn<Enter>");
  check([&] {
    EXPECT_EQ(at(3, 4, 5), "BAKER");
    EXPECT_EQ(at(3, 8, 5), "zorn ") << "the record moved to the end of the order";
    EXPECT_EQ(TheConsole().cell(3, 8).attr, Attr(0, 7)) << "and the cursor with it";
    EXPECT_EQ(at(2, 25, 10), " Record 1 ");
  });
  // Up from zorn in row 8 reaches EVANS, record 5. Only its first two letters are overwritten, and
  // the new key sorts before BAKER, which brings the record to row 4.
  keys("<Up>Ab<Enter>");  // typing starts the edit: EVANS becomes AbANS
  check([&] { EXPECT_EQ(at(3, 4, 5), "AbANS"); });
  keys("<Esc>");
  browse();
  EXPECT_EQ(RecNo(), 5u);
  EXPECT_EQ(name(1), "zorn        ");
  EXPECT_EQ(name(5), "AbANS       ");
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(CheckIndex().empty()) << CheckIndex().front();
  std::vector<uint32_t> order;
  for (GoTop(); !dEOF(); SKIP(1)) order.push_back(RecNo());
  EXPECT_EQ(order, (std::vector<uint32_t>{5, 2, 3, 4, 1}));
}

TEST_F(Browse, FieldsAreEditedByTheRulesOfTheirType) {
  struct Case {
    const char* field;
    const char* keys;
    const char* stored;  // the field's bytes afterwards
    size_t beeps;
  };
  // Numbers are stored right-aligned with the field's decimals, so 12.5 in PRICE becomes "
  // 12.50". Dates are typed as month, day and year and stored year first: 122591 gives 19911225,
  // while 134591 has a month 13.
  const Case cases[] = {
      {"QTY", "<Enter>12<Enter>", "  12", 0},
      {"QTY", "7x<Enter>", "   7", 1},           // typing starts the edit; a letter is refused
      {"QTY", "<Enter>9999", "9999", 0},         // typing into the last position ends the edit
      {"PRICE", "<Enter>12.5<Enter>", "   12.50", 0},
      {"SEEN", "122591", "19911225", 0},
      {"SEEN", "134591<Esc>", "        ", 1},   // no such date: refused, Esc drops it
      {"OK", "y", "T", 0},
      {"OK", "n", "F", 0},
      {"OK", "x<Esc>", " ", 1},
      {"NAME", "<Enter>LEE<Esc>", "ADAMS       ", 0},  // Esc drops the edit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.keys);
    makeTable({"ADAMS"});
    con_->clearBeeps();
    // The added Esc leaves the browser. In cases with an Esc of their own, that one only drops the
    // edit.
    con_->type(std::string(c.keys) + "<Esc>");
    browse(std::string("FIELDS=") + c.field);
    const int k = rec_.fieldNo(c.field);
    EXPECT_EQ(Peek(k, 1), c.stored);
    EXPECT_EQ(con_->beeps().size(), c.beeps);
    // The next case creates T.DBF again, so the table is closed first.
    CloseDatabases();
  }
}

TEST_F(Browse, DelMarksAndUnmarksUnlessNodelete) {
  makeTable({"ADAMS", "BAKER"});
  keys("<Del>");
  check([&] {
    EXPECT_EQ(at(2, 4, 2), "*A");
    EXPECT_EQ(at(2, 25, 14), " Record 1 Del ");
  });
  // Three changes to BAKER, marked, unmarked and marked again, so it ends deleted only if Ctrl-U
  // works like Del.
  keys("<Down><Del><Del><Ctrl-U>");
  keys("<Esc>");
  browse();
  GO(1);
  EXPECT_TRUE(Deleted());
  GO(2);
  EXPECT_TRUE(Deleted()) << "Ctrl-U marks as Del does";

  con_->clearBeeps();
  GoTop();
  // Each of the three deletion keys is refused with a beep, and ADAMS keeps the mark from the
  // first run.
  con_->type("<Del><Ctrl-U><Down><Del><Esc>");
  browse("nodelete");
  EXPECT_EQ(con_->beeps().size(), 3u);
  GO(1);
  EXPECT_TRUE(Deleted()) << "NODELETE changes no mark";
}

TEST_F(Browse, ARecordMarkedWhileDeletedAreHiddenGoesOnceLeft) {
  makeTable({"ADAMS", "BAKER", "CLARK"});
  SetDeletedHidden(true);
  keys("<Down><Del>");
  check([&] { EXPECT_EQ(at(2, 5, 6), "*BAKER") << "still shown, marked"; });
  // Up takes the cursor off BAKER; only then does the row go, and CLARK moves up from row 6 to row
  // 5.
  keys("<Up>");
  check([&] {
    EXPECT_EQ(at(3, 4, 5), "ADAMS");
    EXPECT_EQ(at(3, 5, 5), "CLARK") << "gone once left";
  });
  keys("<Esc>");
  browse();
  EXPECT_EQ(RecNo(), 1u);
}

// Bytes another program may have left in typed fields are shown as
// stored, and editing such a field starts from the value it reads as.
TEST_F(Browse, FieldsHoldingBytesOfNoValueAreShownAndEdited) {
  makeTable({"ADAMS"});
  // setRaw puts in bytes that the typed setters would not produce for these fields.
  rec_.setRaw("QTY", "x?1!");
  rec_.setRaw("SEEN", "1991AB07");
  rec_.setRaw("OK", "Q");
  Replace();
  keys("<Right>");
  check([&] {
    const std::string r = TheConsole().rowText(4);
    EXPECT_NE(r.find("x?1!"), std::string::npos) << r;
    EXPECT_NE(r.find("\xB3Q "), std::string::npos) << r;
  });
  // Enter ends the edit but stays in QTY, so three steps right pass PRICE and SEEN and reach OK.
  keys("<Enter>42<Enter><Right><Right><Right>y<Esc>");
  browse();
  EXPECT_EQ(Peek(2, 1), "  42");
  EXPECT_EQ(Peek(5, 1), "T");
}

TEST_F(Browse, AColumnWiderThanTheWindowScrollsAndIsEditedInIt) {
  makeTable({"ADAMS"});
  // 5 + 92 + 3 = 100 characters in a field of 120, so END lies far beyond the 37 columns between
  // the mark and the frame.
  rec_.setText("NOTE", "start" + std::string(92, '.') + "END");
  Replace();
  SetBrowseWindow(1, 1, 40, 8, Frame::Single);
  auto row = [] { return TheConsole().text(1, 4, 40); };
  keys("<Right>");
  check([&] {
    EXPECT_EQ(row().substr(2, 5), "start") << "the wide field starts at the window's left";
    EXPECT_EQ(row().substr(39, 1), "\xB3") << "the frame stays";
  });
  keys("<Ctrl-Right><Ctrl-Right>");
  check([&] {
    const size_t end = row().find("END");
    ASSERT_NE(end, std::string::npos) << row();
    // row() starts at screen column 1, so index 2 is column 3, the first of the field, and index
    // 39 is the frame. END has to fit wholly between them.
    EXPECT_GE(end, 2u);
    EXPECT_LE(end + 3, 39u);
    EXPECT_EQ(TheConsole().text(41, 4, 10), std::string(10, ' ')) << "nothing past the window";
  });
  keys("<Ctrl-Right><Ctrl-Right>");  // to the right end, then no further
  // End goes behind the last character that is not blank, so the exclamation mark becomes
  // character 101 and 19 blanks remain.
  keys("<Enter><End>!");
  check([&] {
    const int cursor = TheConsole().cursorCol();
    EXPECT_LE(cursor, 39);
    EXPECT_EQ(TheConsole().text(cursor - 4, 4, 4), "END!") << "the edit scrolls to the cursor";
    EXPECT_EQ(TheConsole().text(41, 4, 10), std::string(10, ' '));
  });
  keys("<Enter><Esc>");
  browse("FIELDS=NAME,NOTE");
  // The one beep belongs to the last Ctrl-Right, which had nothing left to scroll.
  EXPECT_EQ(con_->beeps().size(), 1u);
  EXPECT_EQ(Peek(6, 1), "start" + std::string(92, '.') + "END!" + std::string(19, ' '));
}

TEST_F(Browse, AFilteredOutRecordStaysInViewUntilTheCursorLeavesIt) {
  makeTable({"ADAMS", "BAKER", "BROWN", "CLARK"});
  Set_Filter_To([this] { return rec_.text("NAME")[0] == 'B'; });
  GoTop();
  // The filter passes BAKER and BROWN. Renamed to Cole, BAKER fails it and sorts behind CLARK, yet
  // its row stays below BROWN while the cursor is on it.
  keys("<Enter><Ctrl-Y>Cole<Enter>");
  check([&] {
    EXPECT_EQ(at(3, 4, 5), "BROWN");
    EXPECT_EQ(at(3, 5, 5), "Cole ") << "moved in the order, out of the filter, still shown";
  });
  keys("<Up>");
  check([&] {
    EXPECT_EQ(at(3, 4, 5), "BROWN");
    EXPECT_EQ(at(3, 5, 5), "     ") << "gone once left";
  });
  keys("<Esc>");
  browse();
  EXPECT_EQ(RecNo(), 3u);
}

// A page move reads the rows of a page or two, whatever the table's size.
TEST_F(Browse, APageMoveReadsAsManyRecordsInASmallAndALargeTable) {
  // Two pages down first take the cursor away from the top, so the third page, the only one
  // counted, is an ordinary one at either size. If the last look were not reached, -1 would fail
  // the test.
  auto readsPerPage = [&](int n) {
    makeTable(Numbered(n));
    SetBrowseWindow(1, 1, 80, 15, Frame::Single);
    int moves = 0;
    SetAfterMove([&] { ++moves; });
    keys("<PgDn><PgDn>");
    check([&] { moves = 0; });
    keys("<PgDn>");
    int counted = -1;
    check([&] { counted = moves; });
    keys("<Esc>");
    browse();
    // The hook refers to the local moves, so it must be removed before this function returns.
    SetAfterMove({});
    CloseDatabases();
    return counted;
  };
  const int small = readsPerPage(60), large = readsPerPage(3000);
  EXPECT_GT(small, 0);
  EXPECT_EQ(small, large);
  // Rows 4 to 14 of this window show records, eleven in all, so the limit is 37 moves.
  EXPECT_LE(small, 3 * 11 + 4);
}

TEST_F(Browse, TheWindowSettingPlacesTheFrameTitleAndRows) {
  makeTable({"ADAMS"});
  // The x's show whether the browser writes outside its frame: the cells beside it and the row
  // above must still hold them afterwards.
  TheConsole().fill(1, 1, 80, 25, 'x', 7);
  SetBrowseWindow(3, 12, 77, 25, Frame::Double, "Sales");
  check([&] {
    EXPECT_EQ(at(3, 12, 1), "\xC9");
    EXPECT_EQ(at(77, 25, 1), "\xBC");
    EXPECT_NE(TheConsole().rowText(12).find("Sales"), std::string::npos);
    EXPECT_EQ(at(5, 13, 4), "NAME");
    EXPECT_EQ(at(4, 15, 6), " ADAMS");
    EXPECT_EQ(at(2, 12, 1), "x");
    EXPECT_EQ(at(78, 20, 1), "x");
    EXPECT_EQ(at(1, 11, 80), std::string(80, 'x'));
  });
  keys("<Esc>");
  browse();
  EXPECT_EQ(CurrentBrowseWindow().title, "Sales");
}

TEST_F(Browse, BadOptionsAndWindowsAreReportedAndNothingRuns) {
  makeTable({"ADAMS", "BAKER"});
  QuietErrors quiet;
  for (const char* options : {"NODELETE BOGUS", "FIELDS=NAME,NOPE"}) {
    ClearError();
    // BROWSE is called directly, with no keys queued, because it must return without asking for
    // one.
    BROWSE(options);
    EXPECT_EQ(ErrorCode(), Err::InvalidParameter) << options;
  }
  ClearError();
  // Four rows hold the top frame, the headings, the rule and the bottom frame, which leaves none
  // for a record.
  SetBrowseWindow(1, 1, 80, 4, Frame::Single);
  BROWSE(" ");
  EXPECT_EQ(ErrorCode(), Err::InvalidParameter);
  EXPECT_EQ(RecNo(), 1u);
}

TEST_F(Browse, AnEmptyTableShowsNoRowsAndLeavesAtTheEnd) {
  makeTable({});
  check([&] { EXPECT_EQ(at(2, 25, 12), " No records "); });
  // With no record to move to or edit, Down and Enter beep once each, and Esc still leaves.
  keys("<Down><Enter><Esc>");
  browse();
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(con_->beeps().size(), 2u);
}

}  // namespace
}  // namespace vx
