// The main screen's menus as data: the command bar, which item it starts
// on, what each choice does, and the items of the Edit-Srch and Options
// submenus. The command loop and the submenus (app.cpp) draw and
// dispatch from these tables.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/console.h"

namespace vx::customer {

// --- the command bar ----------------------------------------------------

inline constexpr std::string_view CommandBar =
    "    TopFile  BottomFile  Next-Rec  Prev-Rec  Edit-Srch  Add  Del  Options  Quit ";

enum class Command { None, Delete, EditSearch, NextRec, PrevRec, TopFile, Add, BottomFile, Options, Quit };

// The item the bar starts on, from the letter of the last command: a
// repeated Next-Rec, Prev-Rec, Add, Del or Edit-Srch needs only Enter;
// after anything else the bar starts on Options.
int PresetItem(char lastCommand);

// What the bar's answer asks for. Down always means Next-Rec and Up
// Prev-Rec, whatever item was highlighted; a blank (Esc) or an unknown
// letter does nothing.
Command CommandFor(char letter, Key endKey);

// --- Edit-Srch ------------------------------------------------------------

enum class EditSearchAction {
  EditRecord,
  NextContactSearch,
  LastContactSearch,
  CustomerSearch,
  OtherSearch,
  Browse,
  MemoWindowEdit,
  HalfScreenMemoEdit,
  Information,
  UseAnotherIndex,
  Calendar,
  WaresList,
};

struct EditSearchItem {
  const char* text;  // written at column 49 of its row
  char letter;
  EditSearchAction action;
};

constexpr int EditSearchLeft = 48, EditSearchTop = 2, EditSearchRight = 79, EditSearchBottom = 15;
constexpr int EditSearchBoxRight = 75;
constexpr int EditSearchItemCol = 49, EditSearchFirstRow = 3;

inline constexpr std::array<EditSearchItem, 12> EditSearchItems{{
    {"  Edit current record     ", 'E', EditSearchAction::EditRecord},
    {"  Search next-contact-date", 'S', EditSearchAction::NextContactSearch},
    {"  Last-contact-date search", 'L', EditSearchAction::LastContactSearch},
    {"  Customer search         ", 'C', EditSearchAction::CustomerSearch},
    {"  Other search            ", 'O', EditSearchAction::OtherSearch},
    {"  Full browse/w editting  ", 'F', EditSearchAction::Browse},
    {"  Memo field edit window  ", 'M', EditSearchAction::MemoWindowEdit},
    {"  Half screen memo edit   ", 'H', EditSearchAction::HalfScreenMemoEdit},
    {"  Information             ", 'I', EditSearchAction::Information},
    {"  Use another index       ", 'U', EditSearchAction::UseAnotherIndex},
    {"  View the calendar       ", 'V', EditSearchAction::Calendar},
    {"  Wares -Print list-      ", 'W', EditSearchAction::WaresList},
}};

// The item with this letter; nullptr for a blank or an unknown letter.
const EditSearchItem* EditSearchItemFor(char letter);

// --- Options ----------------------------------------------------------------

constexpr int OptionsLeft = 45, OptionsTop = 2, OptionsRight = 80, OptionsBottom = 12;
constexpr int OptionsBoxLeft = 59, OptionsBoxBottom = 11;
constexpr int OptionsItemCol = 60, OptionsFirstRow = 3;
constexpr int OptionsPreset = 2;

// Chosen by number: two items begin with D.
inline constexpr std::array<const char*, 8> OptionsItems{{
    " View/print reports  ",
    " Dial the phone      ",
    " Set up phone dialer ",
    " Incoming phone call ",
    " Edit phone memo log ",
    " DOS gateway         ",
    " Letters/notes       ",
    " Purchases Info      ",
}};

// The top edges of the submenu boxes: a run of line-drawing characters
// with a T where the box meets the command bar's row.
std::string EditSearchBoxTitle();
std::string OptionsBoxTitle();

}  // namespace vx::customer
