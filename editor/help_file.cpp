/*
 * Finds a plain text help file, scans it into an index of titles, line numbers and sizes, and runs
 * a menu from which topics open in windows of their own. ShowHelp drives it: the scan must come
 * first, because the layout of both windows is computed from the index's longest title, topic and
 * line. Topic text is not kept by the scan; it is read again from the file when a topic is chosen.
 * The scan and that later reading share one open FileReader, so each starts by rewinding it.
 */
#include "editor/help_file.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/memory.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/picklist.h"

namespace vx::editor {

namespace {

constexpr char MenuTitle[] = "EDITOR HELP MENU";
constexpr char PressAnyKey[] = "Press any key...";
// Must stay equal to the length of PressAnyKey, since showTopic centres the prompt with it.
constexpr int PressAnyKeyWidth = 16;

bool startsWith(const std::string& line, char c) { return !line.empty() && line.front() == c; }

// Swaps the low three bits of each half of the attribute, so 0x70 becomes 0x07; bits 3 and 7 are
// dropped.
uint8_t reversed(uint8_t attr) { return Attr(attr >> 4 & 7, attr & 7); }

using Say = std::function<char(std::string_view, std::string_view)>;

// A centred message with a blank line and "Press any key...".
void notice(const Say& say, const std::string& text) {
  say("CENTERTEXT" + text + ";;" + PressAnyKey, {});
}

// Keeps the pick list's colours for the help menu and puts the caller's
// back (and its area, when known) afterwards.
class MenuColours {
 public:
  // Holds a reference to look, which the destructor still reads, so look must outlive this object.
  explicit MenuColours(const HelpLook& look) : look_(look) {
    ToolkitSettings& s = Settings();
    text_ = s.pickText;
    bar_ = s.pickBar;
    frame_ = s.pickFrame;
    s.pickText = look.text;
    s.pickBar = reversed(look.text);
    s.pickFrame = look.text;
  }
  ~MenuColours() {
    ToolkitSettings& s = Settings();
    s.pickText = text_;
    s.pickBar = bar_;
    s.pickFrame = frame_;
    if (const auto& a = look_.pickAreaAfter) SetPickListArea(a->left, a->top, a->right, a->bottom, a->frame, a->title);
  }
  MenuColours(const MenuColours&) = delete;
  MenuColours& operator=(const MenuColours&) = delete;

 private:
  const HelpLook& look_;
  uint8_t text_, bar_, frame_;
};

int shadowWidth(int frame) { return (frame & Frame::Shadow) ? 2 : 0; }
int shadowHeight(int frame) { return (frame & Frame::Shadow) ? 1 : 0; }

// A help file without topics: the menu's box alone, until Esc or Enter.
void showEmptyMenu(const HelpLayout& l, const HelpLook& look) {
  // The shadow falls outside the box, so the pushed area is widened by its two columns and one row
  // for PopWindow to restore them as well.
  PushWindow(l.menuLeft, l.menuTop, l.menuRight + shadowWidth(look.menuFrame),
             l.menuBottom + shadowHeight(look.menuFrame));
  DrawBox(l.menuLeft, l.menuTop, l.menuRight, l.menuBottom, look.menuFrame, MenuTitle, true, look.text);
  for (;;) {
    Key k = TheConsole().readKey();
    if (k.ch == Ch::Esc || k.ch == Ch::Enter) break;
  }
  PopWindow();
}

void showTopic(FileReader& file, const HelpTopic& topic, const HelpLayout& l, const HelpLook& look) {
  int w = l.textWidth, h = l.textHeight;
  // One line fewer than the window's height is asked for, which keeps the last inner row free for
  // the prompt.
  std::vector<std::string> lines = ReadHelpTopic(file, topic, h - 1);
  PushWindow(l.topicLeft, l.topicTop, l.topicRight + shadowWidth(look.boxStyle),
             l.topicBottom + shadowHeight(look.boxStyle));
  DrawBox(l.topicLeft, l.topicTop, l.topicRight, l.topicBottom, look.boxStyle, " " + topic.title + " ", true,
          look.border);
  Console& con = TheConsole();
  con.fill(l.topicLeft + 1, l.topicTop + 1, l.topicRight - 1, l.topicBottom - 1, ' ', look.text);
  int textLeft = l.topicLeft + 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The reader lets through up to 80 characters but the window holds at most 76, so the line is
    // cut again here.
    std::string line = lines[i].substr(0, size_t(w));
    con.write(textLeft, l.topicTop + 1 + int(i), line, look.text);
  }
  std::string prompt = std::string(size_t(std::max(0, (w - PressAnyKeyWidth) / 2)), ' ') + PressAnyKey;
  con.write(textLeft, l.topicTop + h, prompt, look.text);
  con.readKey();
  PopWindow();
}

void runMenu(FileReader& file, const HelpIndex& index, const HelpLayout& l, const HelpLook& look) {
  // Declared before the empty-index check so that its destructor puts the colours back on either
  // way out.
  MenuColours colours(look);
  if (index.topics.empty()) {
    showEmptyMenu(l, look);
    return;
  }
  int count = int(index.topics.size());
  // Pick list entries count from 1 and the vector from 0, hence the minus one here and at
  // showTopic.
  auto entry = [&](int i) { return HelpMenuEntry(index.topics[size_t(i - 1)], l.menuWidth); };
  for (int first = 1;;) {
    SetPickListArea(l.menuLeft, l.menuTop, l.menuRight, l.menuBottom, look.menuFrame, MenuTitle);
    int chosen = PickList(count, entry, PickOptions{first, false});
    if (chosen == 0) return;
    // Hands the last choice to the next PickList call, so the menu comes back at the topic just
    // read.
    first = chosen;
    showTopic(file, index.topics[size_t(chosen - 1)], l, look);
  }
}

}  // namespace

// The end is sticky: once the device or character 26 has ended the text, later calls return EOF
// without touching the file.
int HelpLineReader::get() {
  if (ended_) return EOF;
  int c = file_.get();
  if (c < 0) {
    c = EOF;
    ended_ = true;
    if (file_.failure()) error_ = file_.failure();
  } else if (c == HelpEndOfFile) {
    ended_ = true;
    return EOF;
  }
  return c;
}

// A last line without a line end still counts as a line, while a file ending in a line end yields
// no extra empty one.
bool HelpLineReader::next(std::string& line) {
  line.clear();
  size_t column = 0;  // where the line would go on, counting what was cut
  int c = get();
  if (c == EOF) return false;
  for (; c != EOF; c = get()) {
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF must count as one line end; otherwise the line numbers stored in the index would
      // include a false empty line.
      if (!ended_ && file_.peek() == '\n') get();
      break;
    }
    if (c == 0 || column >= HelpLongestFileLine) damage_ = true;
    // From column 3 a tab gives 8 - 3 = 5 blanks, from column 8 a full 8. The column goes on
    // counting past the cut, which the length check above relies on.
    size_t width = c == '\t' ? HelpTabWidth - column % HelpTabWidth : 1;
    for (size_t i = 0; i < width; ++i, ++column)
      if (line.size() < HelpLineWidth) line.push_back(c == '\t' ? ' ' : char(c));
  }
  ++lineNumber_;
  return true;
}

void HelpLineReader::rewind() {
  file_.rewind();
  lineNumber_ = 0;
  error_ = 0;
  ended_ = false;
  damage_ = false;
}

HelpIndex ScanHelp(FileReader& file, int maxTopics, int& error) {
  HelpIndex index;
  HelpLineReader reader(file);
  reader.rewind();
  HelpTopic* topic = nullptr;
  std::string line;
  while (reader.next(line)) {
    if (startsWith(line, HelpTopicStart)) {
      // Reading stops at the first topic too many, so error and damaged describe just the part
      // read up to there.
      if (int(index.topics.size()) >= maxTopics) break;
      index.topics.push_back({std::string(TrimRight(std::string_view(line).substr(1))), reader.lineNumber(), 0});
      // push_back may move the topics, so the pointer is taken afresh after each one.
      topic = &index.topics.back();
      index.longestTitle = std::max(index.longestTitle, topic->title.size());
    } else if (startsWith(line, HelpTopicEnd)) {
      topic = nullptr;
    } else if (topic) {
      ++topic->length;
      index.longestTopic = std::max(index.longestTopic, topic->length);
      index.longestLine = std::max(index.longestLine, line.size());
    }
  }
  error = reader.error();
  index.damaged = reader.sawDamage();
  return index;
}

std::vector<std::string> ReadHelpTopic(FileReader& file, const HelpTopic& topic, int maxLines) {
  std::vector<std::string> lines;
  HelpLineReader reader(file);
  reader.rewind();
  std::string line;
  // Stops once the "*" line itself has been read, leaving the reader at the topic's first text
  // line. If the file ends sooner, the result is empty.
  while (reader.lineNumber() < topic.line)
    if (!reader.next(line)) return lines;
  while (int(lines.size()) < maxLines && reader.next(line)) {
    if (startsWith(line, HelpTopicEnd) || startsWith(line, HelpTopicStart)) break;
    lines.push_back(line);
  }
  return lines;
}

std::string FindHelpFile(std::string_view name) {
  if (name.empty()) return {};
  if (FileExists(name)) return std::string(name);
  if (name.find('/') != std::string_view::npos) return {};
  return FindOnSearchPath(name);
}

HelpLayout LayoutHelp(const HelpIndex& index, int screenRows) {
  int rows = std::min(screenRows, HelpMaxScreenRows);
  HelpLayout l;
  l.textWidth = std::clamp(int(index.longestLine), HelpMinTextWidth, HelpMaxTextWidth);
  // With 25 rows and a longest topic of 30 lines this is min(31, 23) = 23: 22 lines of text and
  // the prompt, in a box from row 1 to row 25.
  l.textHeight = std::min(index.longestTopic + 1, rows - 2);
  // The box is four columns wider than the text, for a frame and a blank on each side: width 76
  // gives columns 1 to 80, width 18 gives 30 to 51.
  l.topicLeft = (76 - l.textWidth) / 2 + 1;
  l.topicRight = l.topicLeft + l.textWidth + 3;
  l.topicTop = (rows - l.textHeight - 2) / 2 + 1;
  l.topicBottom = l.topicTop + l.textHeight + 1;
  int topics = int(index.topics.size());
  l.menuWidth = std::min(int(index.longestTitle) + 4, HelpMaxMenuWidth);
  l.menuLeft = (78 - l.menuWidth) / 2 + 1;
  l.menuRight = l.menuLeft + l.menuWidth + 1;
  // Relies on the scan's limit of rows - 2 topics: 23 topics on 25 rows fill rows 1 to 25, and
  // more would push the top above the screen.
  l.menuTop = (rows - topics - 2) / 2 + 1;
  l.menuBottom = l.menuTop + topics + 1;
  return l;
}

std::string HelpMenuEntry(const HelpTopic& topic, int menuWidth) {
  int pad = std::max(0, (menuWidth - int(topic.title.size())) / 2);
  std::string entry = std::string(size_t(pad), ' ') + topic.title;
  // Fills up or cuts to the exact width: "Keys" in width 10 gets 3 blanks before and 3 after, and
  // a title that is too long loses its end.
  entry.resize(size_t(std::max(menuWidth, 0)), ' ');
  return entry;
}

void ShowHelp(std::string& helpFileName, const HelpLook& look) {
  Say say = look.message ? look.message : Say([](std::string_view t, std::string_view a) { return MessageBox(t, a); });
  if (MemAvail() < HelpIndexBytes) {
    RecordError(Err::NoMemory, "Insufficient memory to access help file. [ShowHelp]");
    notice(say, "Insufficient memory to access help file.");
    return;
  }
  std::string found = FindHelpFile(helpFileName);
  if (found.empty()) {
    RecordError(Err::FileNotFound, "Could not find the Help File named: " + helpFileName + " [ShowHelp]");
    say("Could not find the Help File named: " + helpFileName, {});
    return;
  }
  // The caller's name is replaced before the open, so it keeps the found name even when opening
  // fails.
  helpFileName = found;
  FileReader file;
  if (int code = file.open(helpFileName)) {
    RecordError(code, "Could not open the Help File " + helpFileName + " [ShowHelp]");
    notice(say, "Could not open the Help File, Error # " + std::to_string(code));
    return;
  }
  MemReservation indexMemory(HelpIndexBytes);
  int error = 0;
  HelpIndex index = ScanHelp(file, HelpMaxTopics(ScreenRows), error);
  if (error) {
    RecordError(error, "Could not read from the Editor Help file " + helpFileName + " [ShowHelp]");
    say("Could not read from the Editor Help file, Error # " + std::to_string(error), {});
  } else if (index.damaged) {
    RecordError(Err::InvalidFormat, "The Editor Help file " + helpFileName + " is damaged [ShowHelp]");
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole name is shown.
    notice(say, "The Editor Help file " + helpFileName.substr(helpFileName.rfind('/') + 1) + " is damaged.");
  } else {
    runMenu(file, index, LayoutHelp(index, ScreenRows), look);
  }
}

}  // namespace vx::editor
