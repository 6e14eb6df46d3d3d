/*
 * Starts the customer program, repeats the main screen's command loop and closes the table at
 * Quit. Each pass redraws the screen around CustomerRecord, waits on the command bar and turns the
 * chosen letter and key into a command, which carryOut hands to a form, a submenu or a record
 * move. Commands affect one another through Main(), the hot keys and the table's record pointer,
 * so a pass sets the keys and draws everything again instead of relying on what the last command
 * left. StartUp has to run first: it sets up the toolkit, index engine, editor and dates before
 * the table opens.
 */
#include "customer/app.h"

#include <string>

#include "customer/app_state.h"
#include "customer/customer_table.h"
#include "customer/form.h"
#include "customer/function_keys.h"
#include "customer/handover.h"
#include "customer/index_set.h"
#include "customer/leaves.h"
#include "customer/lookups.h"
#include "customer/memo_edit.h"
#include "customer/menus.h"
#include "customer/reports.h"
#include "customer/safe_write.h"
#include "customer/shared_edit.h"
#include "customer/title.h"
#include "editor/editor.h"
#include "index/index.h"
#include "letters/letters.h"
#include "phone/phone.h"
#include "platform/browse/browse.h"
#include "platform/core/console.h"
#include "platform/core/settings.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "platform/toolkit/memo.h"
#include "platform/toolkit/toolkit.h"
#include "purchases/menu.h"

namespace vx::customer {

namespace {

// --- the main screen's places -------------------------------------------

constexpr int LoadingCol = 27, LoadingRow = 12;
constexpr int IndicatorCol = 7, IndicatorRow = 3;
constexpr int IndexCol = 7, IndexRow = 12;
constexpr int MemoLeft = 45, MemoTop = 14, MemoRight = 79, MemoBottom = 23;
constexpr int MemoLabelCol = 60, MemoLabelRow = 13;
constexpr int BarLeft = 1, BarRow = 1, BarRight = 80;
constexpr int OptionsBlankLeft = 58, OptionsBlankRight = 80, OptionsBlankTop = 2, OptionsBlankBottom = 13;
constexpr int PhonePickLeft = 46, PhonePickTop = 7, PhonePickRight = 66, PhonePickBottom = 11;

constexpr int ExplodeStepMs = 15;
constexpr int MemoTextPair = 3;

// The colours of the submenus' bars: black on white.
constexpr int MenuBarFg = 0, MenuBarBg = 15;

bool colour() { return TheConsole().colour(); }

// --- start-up --------------------------------------------------------------

void makeLoadingSettings() {
  // Settings() hands out a reference, so these assignments stay in force for the whole run.
  // Without colour only the two scale colours change; the message and entry colours keep the
  // values they had.
  ToolkitSettings& s = Settings();
  if (colour()) {
    SetColors(Attr(11, 1), Attr(4, 0), Attr(4, 7));
    s.messageFrame = Attr(7, 6);
    s.messageText = Attr(15, 6);
    s.scaleText = Attr(7, 0);
    s.scaleBar = Attr(4, 0);
  } else {
    s.scaleText = Attr(15, 0);
    s.scaleBar = Attr(15, 0);
  }
  s.explodeDelayMs = ExplodeStepMs;
  SetWriteThrough(true);
  TheConsole().setCursorShape(CursorShape::Hidden);
  s.escEndsEntry = true;
}

void loadCustomerTable() {
  TheConsole().clear();
  // Makes the form's next drawing blank row 1, once. The command bar lives on that row and is
  // written after the form in each pass.
  Main().firstForm = false;
  SayAt(LoadingCol, LoadingRow, "Loading Vendalux.dbf ...");
  TheConsole().present();  // shown while the table opens, which waits for no key
  makeLoadingSettings();
  // Comes after the settings because opening the table can already show notices and build index
  // files.
  OpenCustomerTable();
  PlaceActivityIndicator(IndicatorCol, IndicatorRow);
  ActivityIndicatorOn();
  TheConsole().clear();
}

// --- one pass of the command loop -------------------------------------------

void drawIndexLine() {
  PushColors();
  if (colour()) {
    ColorSet c = Colors();
    // Replaces the foreground in the low four bits and keeps the background in the high four: 0x17
    // becomes 0x1C.
    SetColors(uint8_t((c.say & 0xF0) | 12), c.get, c.edit);
  }
  SayAt(IndexCol, IndexRow, "INDEX: " + Main().indexLabel);
  PopColors();
}

// The editing window and the display window get the same rectangle, so a memo is edited exactly
// where it is shown; only the editing window carries a title.
void drawMemoWindow() {
  SetMemoWindow(MemoLeft, MemoTop, MemoRight, MemoBottom, Frame::Single, "MEMO ");
  SetMemoColor(MemoTextPair, colour() ? 14 : 15, 0);
  SetDisplayMemoWindow(MemoLeft, MemoTop, MemoRight, MemoBottom, Frame::Single, "");
  SayAt(MemoLabelCol, MemoLabelRow, "MEMO");
  DisplayMemo(CustomerRecord.memo("MEMO"));
}

// The change is taken before the question is asked, and the form is drawn again in between, so the
// user confirms the record as it was just read. `change` lives until the function returns, which
// is after the pack.
void deleteCommand() {
  if (RecCount() == 0) {
    MessageBox("No records in database!  Press any key...");
    return;
  }
  if (RefuseChange()) return;
  CustomerChange change;
  if (!change.take()) return;
  CustomerForm(FormMode::Display);  // as the file holds it now
  TheConsole().bell();
  if (MessageBox("Do you really want to delete this record? ", "YN") == 'Y') DeleteAndPack();
}

void nextRecord() {
  if (RecCount() == 0) {
    MessageBox("Found no records !  Press any key...");
    return;
  }
  // Stepping off the last record sets dEOF(), and GoBottom() brings the pointer back. With 3
  // records, Next on the last one rings the bell and stays there; with a single record it stays
  // silently.
  SKIP(1);
  if (dEOF()) {
    if (RecCount() > 1) TheConsole().bell();
    GoBottom();
  }
}

void previousRecord() {
  if (RecCount() == 0) {
    MessageBox("Found no records !  Press any key...");
    return;
  }
  SKIP(-1);
  if (dBOF() && RecCount() > 1) TheConsole().bell();
}

// Quit never gets here from CommandPass, which returns before the call. None does nothing, so the
// next pass simply draws the screen again.
void carryOut(Command command) {
  switch (command) {
    case Command::Delete: deleteCommand(); break;
    case Command::EditSearch: EditSearchMenu(); break;
    case Command::NextRec: nextRecord(); break;
    case Command::PrevRec: previousRecord(); break;
    case Command::TopFile: GoTop(); break;
    case Command::Add: CustomerForm(FormMode::Add); break;
    case Command::BottomFile: GoBottom(); break;
    case Command::Options: OptionsMenu(); break;
    case Command::Quit:
    case Command::None: break;
  }
}

// --- Edit-Srch -------------------------------------------------------------

void drawEditSearchMenu() {
  for (size_t i = 0; i < EditSearchItems.size(); ++i)
    SayAt(EditSearchItemCol, EditSearchFirstRow + int(i), EditSearchItems[i].text);
  DrawBox(EditSearchLeft, EditSearchTop, EditSearchBoxRight, EditSearchBottom, Frame::Single,
          EditSearchBoxTitle(), false);
}

void browseTable() {
  PushWindow(1, 1, ScreenCols, ScreenRows);
  // The activity indicator is off while BROWSE has the whole screen and goes on again before the
  // window is popped.
  ActivityIndicatorOff();
  BROWSE(TableReadOnly() ? "NOEDIT NODELETE" : " ");
  ActivityIndicatorOn();
  PopWindow();
}

void carryOut(EditSearchAction action) {
  switch (action) {
    case EditSearchAction::EditRecord: CustomerForm(FormMode::Edit); break;
    case EditSearchAction::NextContactSearch: NextContactLookup(); break;
    case EditSearchAction::LastContactSearch: LastContactLookup(); break;
    case EditSearchAction::CustomerSearch: CustomerLookup(); break;
    case EditSearchAction::OtherSearch: CityStateLookup(); break;
    case EditSearchAction::Browse: browseTable(); break;
    case EditSearchAction::MemoWindowEdit: EditCustomerMemo(MemoEditWindow::Lower); break;
    case EditSearchAction::HalfScreenMemoEdit: EditCustomerMemo(MemoEditWindow::Tall); break;
    case EditSearchAction::Information: ShowInformation(); break;
    case EditSearchAction::UseAnotherIndex: ChooseIndex(); break;
    case EditSearchAction::Calendar: ShowCalendar(); break;
    case EditSearchAction::WaresList: purchases::PrintItemList(); break;
  }
}

// --- Options -----------------------------------------------------------------

void drawOptionsMenu() {
  for (size_t i = 0; i < OptionsItems.size(); ++i)
    SayAt(OptionsItemCol, OptionsFirstRow + int(i), OptionsItems[i]);
  DrawBox(OptionsBoxLeft, OptionsTop, OptionsRight, OptionsBoxBottom, Frame::Single, OptionsBoxTitle(), false);
}

// `item` counts from 1 in the order of OptionsItems, so reordering that table means renumbering
// these cases.
void carryOutOption(int item) {
  const Record& c = CustomerRecord;
  switch (item) {
    case 1: CustomerReports(); break;
    case 2: DialCustomer(); break;
    case 3:
      // The caller has pushed a full-screen window, so the menu is drawn again to stand behind the
      // dialog; case 4 does the same, and DialCustomer does it for itself.
      drawOptionsMenu();
      phone::DialerSetup();
      break;
    case 4:
      drawOptionsMenu();
      phone::IncomingCall();
      break;
    case 5: phone::MemoLog(OptionsItems, OptionsBoxTitle()); break;
    case 6: DosGateway(); break;
    case 7: LetterHeading(); break;
    case 8: purchases::PurchasesMenu(c.text("CUSTOMER"), c.text("STREET"), c.text("CITY"), c.text("STATE")); break;
    default: break;
  }
}

}  // namespace

void StartUp() {
  InitToolkit();
  InitIndexEngine();
  InitEditor();
  InitDates();
  MainState& state = Main();
  state.suppressAdd = false;
  state.lastCommand = ' ';
  // Gives the appointment lists their fixed number of empty slots, 75, so that they can be indexed
  // from the start.
  state.appointments.assign(AppointmentSlots, std::string());
  // The title stays up while the table and its indexes load, and no longer.
  ShowTitleScreen();
  loadCustomerTable();
  state.indexLabel = StartIndexLabel;
}

bool CommandPass() {
  MainState& state = Main();
  // Set on every pass because OptionsMenu narrows the hot keys to F1 and does not widen them
  // again.
  SetHotKeys(HotKeyRange(Scan::F1, Scan::F7), FunctionKeyHandler);
  TheConsole().flushKeys();
  // Has to precede the drawing below, which shows the record and the index as this call leaves
  // them.
  RefreshFromOtherCopies();
  drawIndexLine();
  drawMemoWindow();
  CustomerForm(FormMode::Display);
  DrawFilterIndicator();
  SayAt(BarLeft, BarRow, CommandBar);
  const int preset = PresetItem(state.lastCommand);
  // Display mode turns into an add form when the pointer is past the last record, and leaving that
  // form can keep it there. The commands below should start on a record where there is one.
  if (dEOF()) GoBottom();
  MenuResult choice = BarMenu(BarLeft, BarRow, BarRight, BarRow, 0, colour() ? 10 : 7, preset);
  // Stored before the command runs, and for Quit too; the next pass derives the bar's preset item
  // from it.
  state.lastCommand = choice.letter;
  const Command command = CommandFor(choice.letter, choice.key);
  if (command == Command::Quit) return false;
  carryOut(command);
  return true;
}

void CommandLoop() {
  while (CommandPass()) {
  }
}

void QuitProgram() {
  ShowQuitBanner();  // clears the screen, shows the banner for a second
  CloseDatabases();
  Main().appointments.clear();
  // clear() alone keeps the vector's capacity; this asks for the memory back as well.
  Main().appointments.shrink_to_fit();
}

int RunVendalux() {
  StartUp();
  CommandLoop();
  QuitProgram();
  return 0;
}

void EditSearchMenu() {
  // An Add leaves a re-index pending, and it is done here because the lookups and the index choice
  // in this menu work on the index files.
  ReindexIfPending();
  PushWindow(EditSearchLeft, EditSearchTop, EditSearchRight, EditSearchBottom);
  drawEditSearchMenu();
  MenuResult choice = BarMenu(EditSearchItemCol, EditSearchFirstRow, EditSearchBoxRight - 1,
                              EditSearchBottom - 1, MenuBarFg, MenuBarBg, 1);
  // The menu goes before the action runs, so an action opens over the main screen, unlike in
  // OptionsMenu. A letter that matches no item yields a null pointer and nothing is carried out.
  PopWindow();
  if (const EditSearchItem* item = EditSearchItemFor(choice.letter)) carryOut(item->action);
}

// Stays open after each option and ends only when the bar returns item 0. The hot keys are set
// once, before the loop, so F1 is the one left while the menu is up.
void OptionsMenu() {
  PushWindow(OptionsLeft, OptionsTop, OptionsRight, OptionsBottom);
  SetHotKeys(HotKeyRange(Scan::F1, Scan::F1), FunctionKeyHandler);
  for (;;) {
    drawOptionsMenu();
    MenuResult choice =
        BarMenu(OptionsItemCol, OptionsFirstRow, OptionsRight - 1, OptionsBoxBottom, MenuBarFg, MenuBarBg, OptionsPreset);
    if (choice.item == 0) break;
    // Saves the whole screen and the menu state around the option, which may draw anywhere and run
    // menus of its own. The pops must mirror the pushes in reverse order.
    PushWindow(1, 1, ScreenCols, ScreenRows);
    PushMenu();
    carryOutOption(choice.item);
    PopMenu();
    PopWindow();
  }
  PopWindow();
  if (dEOF()) GoBottom();
  // Blanks columns 58 to 80 of rows 2 to 13, which takes the MEMO label in row 13 with it; the
  // next command pass writes the label and the form again.
  TheConsole().fill(OptionsBlankLeft, OptionsBlankTop, OptionsBlankRight, OptionsBlankBottom, ' ', Colors().say);
}

void DrawOptionsMenu() { drawOptionsMenu(); }

void DialCustomer() {
  drawOptionsMenu();
  // Picks count from 1 and the arrays from 0, so pick 2 reads PhoneFields[1]. Pick 0 makes no
  // call, while a choice beyond the stored phone fields still opens the call, with NoDialNumber.
  const int n = PickList(PhonePickLeft, PhonePickTop, PhonePickRight, PhonePickBottom, Frame::Single, "Select Phone",
                         int(PhoneChoices.size()), [](int i) { return std::string(PhoneChoices[size_t(i - 1)]); });
  std::string dialNumber(NoDialNumber);
  if (n >= 1 && n <= int(PhoneFields.size())) dialNumber = DialNumberFrom(CustomerRecord.text(PhoneFields[size_t(n - 1)]));
  if (n != 0) phone::OutgoingCall(dialNumber, CustomerRecord.text("CUSTOMER"), 0, "");
}

void LetterHeading() {
  const Record& c = CustomerRecord;
  const std::string customer = c.text("CUSTOMER"), street = c.text("STREET"), city = c.text("CITY"),
                    state = c.text("STATE"), zip = c.text("ZIP"), contact1 = c.text("CONTACT1");
  letters::LettersMenu(LetterHeadingTexts({customer, street, city, state, zip, contact1}));
}

}  // namespace vx::customer
