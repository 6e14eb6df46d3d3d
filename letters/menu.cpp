#include "letters/letters.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/core/console.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/entry/dates.h"
#include "platform/entry/entry.h"
#include "platform/picker/picker.h"
#include "platform/toolkit/toolkit.h"

namespace vx::letters {

namespace {

// --- the menu's places and texts ------------------------------------------

constexpr int MenuLeft = 57, MenuTop = 8, MenuRight = 77, MenuBottom = 17;
constexpr int MenuOpeningFrame = Frame::Double + Frame::Explode;
constexpr int ExitHintCol = 59, ExitHintRow = 15;
constexpr char ExitHint[] = "ESC=>EXIT LETTERS";
constexpr int KindListLeft = 59, KindListTop = 9, KindListRight = 75, KindListBottom = 14;
// The kinds as the pick list offers them, and as the menu box shows them
// while a file is chosen.
constexpr const char* KindItems[] = {"REGULAR LETTER  ", "AUTO/HEADING    ", "MEMORANDUM      ", "CHANGE DIST.    "};
constexpr const char* KindNames[] = {"REGULAR LETTER", "AUTO/HEADING ", "MEMORANDUM   ", "CHANGE DIST. "};
constexpr int KindNamesCol = 61, KindNamesRow = 10;
enum KindItem { RegularItem = 1, AddressItem, MemorandumItem, DistributionItem };

// The editor's window for every letter.
constexpr int EditLeft = 2, EditTop = 3, EditRight = 79, EditBottom = 24;
constexpr uint8_t EditFrame = Frame::DoubleSide;
// The regular letter keeps a space after its options, as it always has.
constexpr char RegularOptions[] = " WRAP RULER ";
constexpr char HeadingOptions[] = " WRAP RULER";

// The name question: the window it saves, smaller for a regular letter
// whose banner rows are saved already.
struct Region {
  int left, top, right, bottom;
};
constexpr Region RegularNameWindow{19, 11, 61, 19}, HeadingNameWindow{19, 7, 61, 18};
constexpr int NameBoxLeft = 20, NameBoxTop = 12, NameBoxRight = 60, NameBoxBottom = 18;
constexpr int PromptCol = 23, PromptRow = 14, FieldRow = 16;
constexpr char PromptLine1[] = "Type in an 8 character filename or";
constexpr char PromptLine2[] = "just \"Enter\" to select from a list";
constexpr char NameLabel[] = "File : ";
constexpr int NameWidth = 8;
constexpr char NamePicture[] = "@A";

// The file picker.
constexpr int PickerBoxLeft = 1, PickerBoxTop = 5, PickerBoxRight = 80, PickerBoxBottom = 24;
constexpr int PickerListLeft = 5, PickerListTop = 8, PickerListRight = 20, PickerListBottom = 17;
constexpr char PickerTitle[] = "Pick-File";
constexpr char PickerMask[] = "*.* Normal";

// Banners above the editor's window.
constexpr int BannerRows = 6;
constexpr int RegularBannerCol = 13;
constexpr char HelpLine[] = "F1 => HELP   F6 => PRINT ";
constexpr int HelpRow = 25;
constexpr char MemorandumBannerExisting[] = "                      VENDALUX AUTO - MEMORANDUM  MODE                         ";
constexpr char MemorandumBannerNew[] = "                   VENDALUX AUTO - MEMORANDUM MODE                             ";
constexpr char AddressBanner[] = "                  VENDALUX AUTO - HEADING LETTER  MODE                         ";
constexpr char RegularBanner[] = "            VENDALUX REGULAR  LETTER  MODE           ";
constexpr char FinishLineNewAddress[] = "           WHEN FINISHED PRESS ALT - X  TO SAVE OR ESC TO CANCEL               ";
constexpr char FinishLine[] = "          WHEN FINISHED PRESS ALT - X  TO SAVE OR ESC TO CANCEL                ";
constexpr char RegularFinishLine[] = "WHEN FINISHED PRESS ALT - X  TO SAVE OR ESC TO CANCEL";

// CHANGE DIST.
constexpr int ListBoxLeft = 20, ListBoxTop = 11, ListBoxRight = 60, ListBoxBottom = 15;
constexpr int ListPromptCol = 22, ListPromptRow = 13, ListFieldRow = 14;
constexpr char ListPrompt[] = "Create new distribution name :      ";
constexpr char ListLabel[] = ": ";
constexpr char ListPicture[] = "@!";
constexpr char AddAnother[] = "Add Another ? ";

constexpr char NoMemoryMessage[] = "Sorry. Not enough memory for this function. Press \"Enter\".";
constexpr char BinaryFileMessage[] = "Sorry. That is a binary file. Press Enter.";
constexpr char ProgramFileMessage[] = "Sorry. That is one of the program's own files. Press Enter.";
constexpr char EnterKey[] = "\r";

// Saved while a heading is written (and its messages shown).
constexpr Region WritingWindow{50, 5, 79, 22};

// --- settings the menu changes and gives back -----------------------------

class MenuSettings {
 public:
  MenuSettings() : esc_(Settings().escEndsEntry), pickArea_(CurrentPickListArea()) {
    Settings().escEndsEntry = true;
  }
  ~MenuSettings() {
    Settings().escEndsEntry = esc_;
    SetPickListArea(pickArea_.left, pickArea_.top, pickArea_.right, pickArea_.bottom, pickArea_.frame,
                    pickArea_.title);
  }
  MenuSettings(const MenuSettings&) = delete;
  MenuSettings& operator=(const MenuSettings&) = delete;

 private:
  bool esc_;
  PickListAreaSpec pickArea_;
};

uint8_t bannerAttr() { return TheConsole().colour() ? Attr(0, 11) : Attr(0, 15); }
const uint8_t PlainAttr = Attr(7, 0);

void setEditorWindow() { SetFileWindow(EditLeft, EditTop, EditRight, EditBottom, EditFrame, ""); }

// --- choosing the file -----------------------------------------------------

// The name field, over the letters menu with the kinds shown. Leaves the
// window of the choice pushed (the banner rows for a regular letter, the
// screen otherwise) unless the field was left with Esc; then nothing is
// left pushed and nullopt comes back.
std::optional<std::string> askName(LetterKind kind) {
  DrawBox(MenuLeft, MenuTop, MenuRight, MenuBottom, Frame::Double, "", false);
  for (size_t i = 0; i < std::size(KindNames); ++i) SayAt(KindNamesCol, KindNamesRow + int(i), KindNames[i]);
  const bool regular = kind == LetterKind::Regular;
  PushWindow(1, 1, ScreenCols, regular ? BannerRows : ScreenRows - 1);
  const Region& w = regular ? RegularNameWindow : HeadingNameWindow;
  PushWindow(w.left, w.top, w.right, w.bottom);
  DrawBox(NameBoxLeft, NameBoxTop, NameBoxRight, NameBoxBottom, Frame::Single);
  SayAt(PromptCol, PromptRow, PromptLine1);
  SayAt(PromptCol, PromptRow + 1, PromptLine2);
  std::string name(size_t(NameWidth), ' ');
  SayGet(PromptCol, FieldRow, NameLabel, name, FieldKind::Text, NameWidth);
  PICTURE(NamePicture);
  ReadGets();
  PopWindow();
  if (EntryOutcome() == Outcome::Escape) {
    PopWindow();
    return std::nullopt;
  }
  return name;
}

std::string editedFile(const std::string& name);

// The name, or the file the editor would open for it, is one of the
// program's own (the customer table, an index ...): said so, false.
bool refusedAsProgramFile(const std::string& name) {
  if (!IsProgramFileName(name) && !IsProgramFileName(editedFile(name))) return false;
  MessageBox(ProgramFileMessage, EnterKey);
  return true;
}

// A name from the working directory; "" after Esc. Program and driver
// files and the program's own files are refused and the list is offered
// again.
std::string pickFile() {
  for (;;) {
    PushWindow(1, 2, ScreenCols, ScreenRows - 1);
    DrawBox(PickerBoxLeft, PickerBoxTop, PickerBoxRight, PickerBoxBottom, Frame::Single);
    SetPickListArea(PickerListLeft, PickerListTop, PickerListRight, PickerListBottom, Frame::Single, PickerTitle);
    std::string picked = PickFile(PickerMask);
    PopWindow();
    if (IsBinaryFileName(picked)) {
      MessageBox(BinaryFileMessage, EnterKey);
      continue;
    }
    if (picked.empty() || !refusedAsProgramFile(picked)) return picked;
  }
}

// A typed name that is one of the program's files is refused as a
// picked one is, and the list is offered instead.
std::string fileNameFor(LetterKind kind, const std::string& typed) {
  std::string name = TypedLetterName(typed, kind);
  if (!name.empty() && !refusedAsProgramFile(name)) return name;
  return pickFile();
}

// The file the editor opens for a name: it adds its default extension to
// a name without one, so a picked NOTES is edited as NOTES.TXT, and the
// heading must go there too.
std::string editedFile(const std::string& name) {
  if (name.find_first_of("?*") != std::string::npos) return name;
  return DocumentNameFor(name);
}

// --- editing ---------------------------------------------------------------

void edit(const std::string& command) {
  SayAt(1, HelpRow, HelpLine, PlainAttr);
  EditFile(command);
  SayAt(1, HelpRow, std::string(sizeof HelpLine - 1, ' '), PlainAttr);
}

void showBanner(int col, std::string_view banner, std::string_view finishLine) {
  SayAt(col, 1, banner, bannerAttr());
  SayAt(col, 2, finishLine, bannerAttr());
}

void regularLetter() {
  std::optional<std::string> typed = askName(LetterKind::Regular);
  if (!typed) return;
  setEditorWindow();
  PushWindow(1, 1, ScreenCols, ScreenRows - 1);
  TheConsole().clear();
  showBanner(RegularBannerCol, RegularBanner, RegularFinishLine);
  const std::string name = fileNameFor(LetterKind::Regular, *typed);
  edit(name + RegularOptions);
  PopWindow();
  PopWindow();
}

// --- letters with a heading ----------------------------------------------

void fileProblem(const std::string& name, const char* doing) {
  MessageBox(FileFailureText(name, doing) + " Press Enter.", EnterKey);
}

// Writes the heading into the letter (before its old text, when it
// exists) and, for a memorandum, the distribution list after it. The old
// letter stays whole until the new one is complete; on any failure it is
// left as it was, the user is told, and false comes back.
// `name` is the letter as the user named it, for the messages.
bool writeHeading(LetterKind kind, const std::string& name, const std::string& file, bool existing,
                  const LetterTexts& texts, LineStore& store) {
  const std::string date = LongDateToday();
  std::vector<std::string> lines =
      kind == LetterKind::AddressHeading ? AddressHeading(texts, existing, date) : MemorandumHeading(existing, date);
  if (existing) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) {
      fileProblem(name, "read");
      return false;
    }
    if (!store.load(bytes)) {
      MessageBox("Sorry. " + name + " has more than " + std::to_string(LineStoreLines) +
                     " lines.;It is left as it is. Press Enter.",
                 EnterKey);
      return false;
    }
    lines.insert(lines.end(), store.lines().begin(), store.lines().end());
  }
  if (kind == LetterKind::Memorandum) {
    DistributionList list = ReadDistributionList();
    if (list.failed) return false;
    if (list.exists) {
      std::vector<std::string> block = DistributionBlock(list.names);
      lines.insert(lines.end(), block.begin(), block.end());
    }
  }
  if (!ReplaceFileContent(file, JoinTextLines(lines))) {
    fileProblem(name, "written");
    return false;
  }
  return true;
}

void showHeadingBanner(LetterKind kind, bool existing) {
  if (kind == LetterKind::AddressHeading)
    showBanner(1, AddressBanner, existing ? FinishLine : FinishLineNewAddress);
  else
    showBanner(1, existing ? MemorandumBannerExisting : MemorandumBannerNew, FinishLine);
}

void headingLetter(LetterKind kind, const LetterTexts& texts, LineStore& store) {
  std::optional<std::string> typed = askName(kind);
  if (!typed) return;
  const std::string name = fileNameFor(kind, *typed);
  if (!name.empty()) {
    const std::string file = editedFile(name);
    const bool existing = FileExists(file);
    PushWindow(WritingWindow.left, WritingWindow.top, WritingWindow.right, WritingWindow.bottom);
    if (writeHeading(kind, name, file, existing, texts, store)) {
      PushWindow(1, 1, ScreenCols, BannerRows);
      showHeadingBanner(kind, existing);
      edit(name + HeadingOptions);
      PopWindow();
    }
    PopWindow();
  }
  PopWindow();
}

// --- CHANGE DIST. ------------------------------------------------------------

// Asks for names until the user says no more, then puts them in place of
// the distribution list. Esc in a name leaves the old list as it was.
void changeDistribution() {
  PushWindow(1, 1, ScreenCols, ScreenRows - 1);
  DrawBox(ListBoxLeft, ListBoxTop, ListBoxRight, ListBoxBottom, Frame::Solid);
  SayAt(ListPromptCol, ListPromptRow, ListPrompt);
  std::vector<std::string> names;
  bool abandoned = false;
  for (;;) {
    std::string name(DistributionNameWidth, ' ');
    SayGet(ListPromptCol, ListFieldRow, ListLabel, name, FieldKind::Text, int(DistributionNameWidth));
    PICTURE(ListPicture);
    ReadGets();
    if (EntryOutcome() == Outcome::Escape) {
      abandoned = true;
      break;
    }
    names.push_back(name);
    if (MessageBox(AddAnother, "yn") != 'Y') break;
  }
  // A list that cannot be written (a full disk) is kept to be written
  // again once the user has made room, or given up.
  while (!abandoned && !WriteDistributionList(names)) {
    if (MessageBox(FileFailureText(DistributionFileName, "written") + " Try again?  <Y or N> ", "yn") != 'Y')
      break;
  }
  PopWindow();
}

}  // namespace

void LettersMenu(const LetterTexts& texts) {
  LineStore store;
  if (!store.reserved()) {
    MessageBox(NoMemoryMessage, EnterKey);
    return;
  }
  MenuSettings settings;
  PushWindow(1, 1, ScreenCols, ScreenRows - 1);
  DrawBox(MenuLeft, MenuTop, MenuRight, MenuBottom, MenuOpeningFrame);
  SayAt(ExitHintCol, ExitHintRow, ExitHint);
  for (;;) {
    setEditorWindow();
    SetPickListArea(KindListLeft, KindListTop, KindListRight, KindListBottom, Frame::Single);
    const int item = PickList(int(std::size(KindItems)), [](int i) { return std::string(KindItems[i - 1]); },
                              PickOptions{.first = 1, .letterChooses = true});
    if (item == 0) break;
    switch (item) {
      case RegularItem: regularLetter(); break;
      case AddressItem: headingLetter(LetterKind::AddressHeading, texts, store); break;
      case MemorandumItem: headingLetter(LetterKind::Memorandum, texts, store); break;
      case DistributionItem: changeDistribution(); break;
    }
  }
  PopWindow();
}

}  // namespace vx::letters
