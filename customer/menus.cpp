/*
 * Turns letters and keys into bar items, commands and submenu entries by searching small constant
 * tables from the top, with a fixed answer when nothing matches.
 */
#include "customer/menus.h"

#include <string>

namespace vx::customer {

namespace {

constexpr char HorizontalLine = char(196);
constexpr char TeeUp = char(193);

// The tee is the second character: an argument of 6 gives one line, the tee and six more lines, 8
// characters in all.
std::string boxTitle(int lineAfterTee) {
  std::string t(1, HorizontalLine);
  t += TeeUp;
  t += std::string(size_t(lineAfterTee), HorizontalLine);
  return t;
}

struct Preset {
  char letter;
  int item;
};

// Items count from 1 along CommandBar, so Next-Rec is 3 and Del is 7. Reordering the bar means
// changing these numbers and DefaultPreset.
constexpr Preset Presets[] = {{'D', 7}, {'A', 6}, {'E', 5}, {'P', 4}, {'N', 3}};
constexpr int DefaultPreset = 8;

struct LetterCommand {
  char letter;
  Command command;
};

constexpr LetterCommand LetterCommands[] = {
    {'D', Command::Delete},  {'E', Command::EditSearch}, {'N', Command::NextRec},
    {'P', Command::PrevRec}, {'T', Command::TopFile},    {'A', Command::Add},
    {'B', Command::BottomFile}, {'O', Command::Options}, {'Q', Command::Quit},
};

}  // namespace

int PresetItem(char lastCommand) {
  for (const Preset& p : Presets)
    if (p.letter == lastCommand) return p.item;
  return DefaultPreset;
}

// The end key is looked at before the letter; an extended key other than Down or Up falls through
// to the letter table.
Command CommandFor(char letter, Key endKey) {
  if (endKey.extended()) {
    if (endKey.scan == Scan::Down) return Command::NextRec;
    if (endKey.scan == Scan::Up) return Command::PrevRec;
  }
  for (const LetterCommand& lc : LetterCommands)
    if (lc.letter == letter) return lc.command;
  return Command::None;
}

const EditSearchItem* EditSearchItemFor(char letter) {
  for (const EditSearchItem& item : EditSearchItems)
    if (item.letter == letter) return &item;
  return nullptr;
}

std::string EditSearchBoxTitle() { return boxTitle(18); }
std::string OptionsBoxTitle() { return boxTitle(6); }

}  // namespace vx::customer
