// The editor's help: topics read from a plain text help file, offered in
// a menu, each shown in a window of its own.
//
// Help file format (EDITOR.HLP is one):
//
//   *Cursor movement            <- "*" in column 1 starts a topic; the rest
//   Left, Ctrl-S   one column      of the line is its title (trailing
//   ...                            blanks dropped)
//   #                           <- "#" in column 1 ends the topic
//   lines here are ignored      <- outside topics
//   *Blocks
//   ...
//
// - Lines are CP437 text ended by CR LF, LF or CR; a tab moves to the
//   next multiple of HelpTabWidth columns; a line is cut to
//   HelpLineWidth characters (the rest of it is dropped); the end-of-file
//   character 26 ends the text.
// - A "*" line also ends the topic before it, so every topic's text stops
//   at the next "#" line, the next "*" line or the end of the file.
// - At most HelpMaxTopics(screen rows) topics are used (screen rows minus
//   two, the screen counted as at most HelpMaxScreenRows rows, and never
//   more than HelpIndexEntries); later topics are ignored.
// Any bytes can be read: nothing in them can make the reader fail but a
// read error of the device. A file holding a NUL byte or a line longer
// than HelpLongestFileLine characters is no help text, though (a damaged
// or a wrong file): the scan finds it and the help says so.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/console.h"
#include "platform/core/files.h"
#include "platform/toolkit/window.h"

namespace vx::editor {

constexpr size_t HelpLineWidth = 80;
constexpr size_t HelpLongestFileLine = 4096;
constexpr char HelpTopicStart = '*';
constexpr char HelpTopicEnd = '#';
constexpr uint8_t HelpEndOfFile = 26;
constexpr int HelpTabWidth = 8;
constexpr int HelpIndexEntries = 50;
constexpr size_t HelpIndexBytes = 4150;  // reserved from the memory budget while help runs
constexpr int HelpMaxScreenRows = 50;
constexpr int HelpMinTextWidth = 18, HelpMaxTextWidth = 76, HelpMaxMenuWidth = 76;

constexpr int HelpMaxTopics(int screenRows) {
  int rows = screenRows < HelpMaxScreenRows ? screenRows : HelpMaxScreenRows;
  return rows - 2 < HelpIndexEntries ? rows - 2 : HelpIndexEntries;
}

struct HelpTopic {
  std::string title;
  int line = 0;    // file line (from 1) of the topic's "*" line
  int length = 0;  // lines of text
};

struct HelpIndex {
  std::vector<HelpTopic> topics;
  size_t longestTitle = 0;
  int longestTopic = 0;     // lines
  size_t longestLine = 0;   // within topics, after cutting
  bool damaged = false;     // a NUL byte or a line past HelpLongestFileLine
};

// Reads a help file line by line under the rules above.
class HelpLineReader {
 public:
  explicit HelpLineReader(FileReader& file) : file_(file) {}
  // The next line; false at the end of the text or on a read error.
  bool next(std::string& line);
  // The number of the line next() returned last (from 1).
  int lineNumber() const { return lineNumber_; }
  // The DOS-style code of a read error (0: none).
  int error() const { return error_; }
  // Back to the start of the file.
  void rewind();
  // A NUL byte or a line longer than HelpLongestFileLine was read.
  bool sawDamage() const { return damage_; }

 private:
  int get();
  FileReader& file_;
  int lineNumber_ = 0;
  int error_ = 0;
  bool ended_ = false;
  bool damage_ = false;
};

// Reads the whole file once and collects at most maxTopics topics with
// the sizes the windows need. error gets a read error's code (0: none).
HelpIndex ScanHelp(FileReader& file, int maxTopics, int& error);

// The topic's text lines, at most maxLines, read again from the start.
std::vector<std::string> ReadHelpTopic(FileReader& file, const HelpTopic& topic, int maxLines);

// The file the help file name stands for: the name itself when such a
// file exists (matched without regard to case), else the absolute name
// of the first match in the directories of PATH (searched only for a
// name without a directory part); "" when there is none.
std::string FindHelpFile(std::string_view name);

// Where the menu and the topic windows go.
struct HelpLayout {
  int textWidth = HelpMinTextWidth;  // w: the longest line, within 18..76
  int textHeight = 1;                // h: the longest topic + 1 (the last row says "Press any key...")
  int topicLeft = 0, topicTop = 0, topicRight = 0, topicBottom = 0;
  int menuWidth = 4;                 // inner width: the longest title + 4, at most 76
  int menuLeft = 0, menuTop = 0, menuRight = 0, menuBottom = 0;
};
HelpLayout LayoutHelp(const HelpIndex& index, int screenRows);

// A menu entry: the title centred in the menu width.
std::string HelpMenuEntry(const HelpTopic& topic, int menuWidth);

// A pick-list area, for a caller that wants its own set again after help
// (the toolkit keeps one area and has no way to read it back).
struct PickArea {
  int left = 5, top = 5, right = 19, bottom = 20;
  int frame = Frame::Single | Frame::Shadow;
  std::string title;
};

// How help looks, from the editor's palette and window.
struct HelpLook {
  uint8_t border = Attr(7, 1);  // pair 3: the topic window's frame and title
  uint8_t text = Attr(0, 7);    // pair 10: topic text and the menu (its bar reversed)
  int boxStyle = Frame::Single; // the editor window's box style, for topic windows
  int menuFrame = Frame::Single | Frame::Shadow;
  // Shows a message and waits for one of the answer keys ("" any key),
  // as vx::MessageBox does; empty: vx::MessageBox.
  std::function<char(std::string_view text, std::string_view answers)> message;
  std::optional<PickArea> pickAreaAfter;
};

// Help (F1, Alt-H). Finds the help file (through PATH when it is not in
// the working directory; then helpFileName gets the full name found),
// shows the topic menu titled "EDITOR HELP MENU" and each chosen topic
// until Esc. Failures are shown as messages and recorded with the error
// reporter (never fatal): insufficient memory (217), file not found (2),
// the open or read error's code. The screen is as before when it
// returns; the pick-list colours are restored, the pick-list area is set
// to look.pickAreaAfter when given.
void ShowHelp(std::string& helpFileName, const HelpLook& look = {});

}  // namespace vx::editor
