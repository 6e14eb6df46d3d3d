#include "customer/lookups.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "customer/app_state.h"
#include "customer/index_set.h"
#include "platform/core/console.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/entry/calendar.h"
#include "platform/entry/dates.h"
#include "platform/entry/entry.h"
#include "platform/table/table.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/window.h"

namespace vx::customer {

namespace {

constexpr int MenuBarFg = 0, MenuBarBg = 15;  // black on white

// --- the index menu ----------------------------------------------------------

constexpr int MinRecordsToChoose = 4;
constexpr std::string_view TooFewRecords = "Cannot Index less than 4 records!  Press Enter key";
constexpr std::string_view EnterOnly = "\r";
constexpr int ChoiceBoxLeft = 28, ChoiceBoxTop = 4, ChoiceBoxRight = 54, ChoiceBoxBottom = 13;
constexpr int ChoiceItemCol = 29, ChoiceFirstRow = 5, ChoiceBarRight = 52;
constexpr uint8_t ChoiceBoxColour = Attr(14, 0);  // yellow on black

// text and letter serve the menu; the other three fields are used by switchTo.
struct IndexChoice {
  const char* text;
  char letter;
  const char* buildMessage;  // when the file is missing
  const char* label;
  char code;  // names the file and its key maker (index_set.h)
};

// The position in the table is the menu row: entry 0 is written on row 5, entry 7 on row 12. Each
// letter is the first letter of its text and occurs once, since choiceFor stops at the first match
// and a second C could not be reached. The codes do not follow the rows: Last sale is the sixth
// item but has code '8'.
constexpr std::array<IndexChoice, 8> IndexChoices{{
    {"  Customer            ", 'C', "INDEXING CUSTOMER NOW... WITHSCALE", "CUSTOMER         ", '1'},
    {"  Zip code            ", 'Z', "INDEXING ZIP NOW... WITHSCALE", "ZIP CODE         ", '2'},
    {"  Phone               ", 'P', "INDEXING PHONE NOW... WITHSCALE", "PHONE            ", '3'},
    {"  Type customer       ", 'T', "INDEXING C-TYPE NOW... WITHSCALE", "CUSTOMER TYPE    ", '4'},
    {"  Number of cust      ", 'N', "INDEXING C-NUMB NOW... WITHSCALE", "CUSTOMER NUMBER  ", '5'},
    {"  Last sale           ", 'L', "INDEXING LAST SALE... WITHSCALE", "LAST SALE DATE   ", '8'},
    {"  When last contacted ", 'W', "INDEXING LAST/CONTACT... WITHSCALE", "LAST CONTACT DATE", '6'},
    {"  Scheduled next cont ", 'S', "INDEXING DATE NOW... WITHSCALE", "NEXT CONTACT DATE", '7'},
}};

const IndexChoice* choiceFor(char letter) {
  for (const IndexChoice& c : IndexChoices)
    if (c.letter == letter) return &c;
  return nullptr;
}

// The box comes before the items because it is drawn over their area. Its colours are pushed and
// popped around it alone, so the items appear in the colours that were set before.
void drawIndexMenu() {
  PushColors();
  if (TheConsole().colour()) SetColors(ChoiceBoxColour, ChoiceBoxColour, Colors().edit);
  DrawBox(ChoiceBoxLeft, ChoiceBoxTop, ChoiceBoxRight, ChoiceBoxBottom, Frame::Single + Frame::Explode, {}, true);
  PopColors();
  for (size_t i = 0; i < IndexChoices.size(); ++i)
    SayAt(ChoiceItemCol, ChoiceFirstRow + int(i), IndexChoices[i].text);
}

void switchTo(const IndexChoice& choice) {
  const CustomerIndexFile* f = IndexFileForCode(choice.code);
  if (!FileExists(f->file) && !TableReadOnly()) {
    ScaleBox(choice.buildMessage);
    ScaleOn();
    MakeIndex(std::string(f->file) + " NOCACHE", f->keyMaker);
    ScaleOff();
  }
  CloseIndexes();
  SetIndexLabel(choice.label);
  OpenIndex(f->file, f->keyMaker, choice.code);
  ReindexActive();
  GoTop();  // the first record of the order as rebuilt
}

// --- the searches -------------------------------------------------------------

constexpr int EntryCol = 30, EntryRow = 24, EntryWidth = 20;
// A search text starts as this many blanks, more than the 20 columns of the entry; seekText
// shortens it afterwards.
constexpr size_t NameTextSize = 25, CityTextSize = 25, StateTextSize = 24;
constexpr const char* CustomerLabel = "CUSTOMER            ";
constexpr const char* CityLabel = "CITY              ";
constexpr const char* StateLabel = "STATE             ";
constexpr const char* DateLookupLabel = "NONE             ";

constexpr int CityStateLeft = 29, CityStateTop = 8, CityStateRight = 53, CityStateBottom = 11;
constexpr int CityStateItemCol = 30, CityStateBarRight = 50;

constexpr int DatePromptCol = 2, DatePromptRow = 25;
constexpr std::string_view DatePrompt = "Select the date to find.";
constexpr size_t DatePromptBlank = 44;
constexpr std::string_view NoMatch = "No match found!  Press any key...";

// Covers the whole screen, so the matching PopWindow takes off whatever was drawn in between.
void wholeScreenWindow() { PushWindow(1, 1, ScreenCols, ScreenRows); }

// The text typed into a one-line entry on row 24.
void readSearchText(std::string_view label, std::string& text) {
  wholeScreenWindow();
  SayGet(EntryCol, EntryRow, label, text, FieldKind::Text, EntryWidth);
  PICTURE("@!");
  ReadGets();
  PopWindow();
}

// The field's text as its key compares it, whole: upper case, without
// trailing blanks.
std::string wholeText(std::string_view field) {
  const Record* rec = CurrentRecord();
  if (!rec || rec->fieldNo(field) == 0) return {};
  return UpperAscii(TrimRight(rec->text(field)));
}

std::string keyTextHere(std::string_view field) {
  std::string whole = wholeText(field);
  whole.resize(std::min(whole.size(), KeyTextWidth));
  return whole;
}

// Only the first 13 characters of a text are in its key: a longer search
// text would compare its 14th character with the blanks before the record
// number and pass over the customer it names. The search is cut to the
// key, and the records of that key (in record-number order) are looked
// through with the whole field: the search ends on the one whose text is
// the nearest at or after the typed text, or, when none is, on the record
// after them all, as a shorter text ends on the record that follows it.
void seekText(const std::string& typed, std::string_view field) {
  const std::string text = UpperAscii(TrimRight(typed));
  const std::string cut = text.substr(0, KeyTextWidth);
  SeekNearest(cut);
  if (text.size() <= KeyTextWidth || !Found()) return;
  uint32_t best = 0;
  std::string bestText;
  for (; !dEOF() && keyTextHere(field) == cut; SKIP(1)) {
    const std::string here = wholeText(field);
    if (here >= text && (best == 0 || here < bestText)) {
      best = RecNo();
      bestText = here;
    }
  }
  if (best != 0) GO(best);
}

// The date is stored before the search, so it stays the last picked date even when no customer has
// it. FIND needs an equal key, unlike SeekNearest, so a miss is reported and the pointer is put on
// the first record.
void dateLookup(const char* file, KeyMaker keyMaker, char code) {
  GoTop();
  SetIndexLabel(DateLookupLabel);
  CloseIndexes();
  OpenIndex(file, keyMaker, code);
  SayAt(DatePromptCol, DatePromptRow, DatePrompt);
  const std::string picked = CalendarPopup(Today());
  Main().lastPickedDate = picked;
  // 44 blanks from column 2 reach column 45, well past the 24 characters of the prompt.
  SayAt(DatePromptCol, DatePromptRow, std::string(DatePromptBlank, ' '));
  FIND(picked);
  if (Found()) return;
  MessageBox(NoMatch);
  GoTop();
}

}  // namespace

void ChooseIndex() {
  // Three records are refused and four are enough. The test stands before the window is pushed, so
  // the early return has nothing to pop.
  if (RecCount() < MinRecordsToChoose) {
    MessageBox(TooFewRecords, EnterOnly);
    return;
  }
  wholeScreenWindow();
  drawIndexMenu();
  // The last bar row is 5 + 8 - 1 = 12, just above the box's bottom edge. It follows the table's
  // size, but the box does not: a ninth item would need a larger ChoiceBoxBottom.
  const MenuResult choice = BarMenu(ChoiceItemCol, ChoiceFirstRow, ChoiceBarRight,
                                    ChoiceFirstRow + int(IndexChoices.size()) - 1, MenuBarFg, MenuBarBg, 1);
  // Esc keeps the order that was open.
  if (const IndexChoice* c = choiceFor(choice.letter)) switchTo(*c);
  PopWindow();
}

void CustomerLookup() {
  wholeScreenWindow();
  GoTop();
  std::string text(NameTextSize, ' ');
  SetIndexLabel(CustomerLabel);
  CloseIndexes();
  OpenIndex("VENDALUX.IND", KeyCustomer, 'B');
  SayGet(EntryCol, EntryRow, "CUSTOMER: ", text, FieldKind::Text, EntryWidth);
  PICTURE("@!");
  ReadGets();
  PopWindow();
  seekText(text, "CUSTOMER");
}

void CityStateLookup() {
  PushWindow(CityStateLeft, CityStateTop, CityStateRight, CityStateBottom);
  SayAt(CityStateItemCol, CityStateTop + 1, "City Search criteria  ");
  SayAt(CityStateItemCol, CityStateTop + 2, "State Search criteria ");
  DrawBox(CityStateLeft, CityStateTop, CityStateRight, CityStateBottom, Frame::Single, {}, false);
  const MenuResult choice = BarMenu(CityStateItemCol, CityStateTop + 1, CityStateBarRight, CityStateTop + 2,
                                    MenuBarFg, MenuBarBg, 1);
  PopWindow();
  std::string text;
  if (choice.letter == 'C') {
    GoTop();
    SetIndexLabel(CityLabel);
    text.assign(CityTextSize, ' ');
    OpenIndex("CITY.IND", KeyCity, 'C');
    readSearchText("CITY: ", text);
    seekText(text, "CITY");
  } else if (choice.letter == 'S') {
    GoTop();
    text.assign(StateTextSize, ' ');
    SetIndexLabel(StateLabel);
    OpenIndex("STATE.IND", KeyState, 'D');
    readSearchText("STATE: ", text);
    seekText(text, "STATE");
  }
}

void NextContactLookup() { dateLookup("NADATE.IND", KeyNextContactText, 'A'); }
void LastContactLookup() { dateLookup("NALAST.IND", KeyLastContactText, '9'); }

}  // namespace vx::customer
