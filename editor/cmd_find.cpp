// Find, find and replace, and repeat. The texts and options of the last
// search last for the whole run (EditorSettings) and are offered again
// by the prompts.
//
// Options, any order and case: B backwards (lines from the current one
// towards line 1, each line still searched left to right), C report the
// count at the end, G from the first line (the last with B) and up to
// MaxGlobalMatches matches, N replace without asking, U ignore case, W
// whole words only; the digits, read as one number, are how many matches
// to find or replace (1 without them).
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/state.h"
#include "editor/text_ops.h"
#include "platform/core/console.h"

namespace vx::editor {

namespace {

constexpr size_t MaxFindText = 79;
constexpr int MaxGlobalMatches = 32767;
constexpr int BlinkPollMs = 27;
constexpr int BlinkPolls = 10;  // polls each cursor position is held
// After this long without an answer the question stops blinking and
// simply waits for a key.
constexpr int BlinkLimitMs = 60000;
constexpr int QuestionReserve = 13;
constexpr char ReplaceQuestion[] = " Replace [Y/N/Q] ? ";

enum class SearchKind { None = 0, Find = 1, Replace = 2 };
SearchKind lastKind() { return SearchKind(Ed().settings.lastSearch); }
void rememberKind(SearchKind kind) { Ed().settings.lastSearch = int(kind); }

struct SearchOptions {
  bool backwards = false, count = false, global = false, noQuestions = false, ignoreCase = false,
       wholeWords = false;
  int wanted = 1;
};

SearchOptions parseOptions(const std::string& text) {
  SearchOptions o;
  long number = -1;
  for (char ch : text) {
    switch (ch) {
      case 'B': o.backwards = true; break;
      case 'C': o.count = true; break;
      case 'G': o.global = true; break;
      case 'N': o.noQuestions = true; break;
      case 'U': o.ignoreCase = true; break;
      case 'W': o.wholeWords = true; break;
      default:
        if (std::isdigit(uint8_t(ch))) number = std::min<long>((number < 0 ? 0 : number) * 10 + (ch - '0'), MaxGlobalMatches);
    }
  }
  if (o.global) o.wanted = MaxGlobalMatches;
  if (number > 0) o.wanted = int(number);
  return o;
}

std::string limited(std::string s) {
  if (s.size() > MaxFindText) s.resize(MaxFindText);
  return s;
}

// Characters that end a word for the W option: 0-47, 58-64, 91-94, 96
// and 123-127. Digits, letters, "_" and everything from 128 up are word
// characters.
bool isWordDelimiter(uint8_t ch) {
  return ch <= 47 || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 94) || ch == 96 ||
         (ch >= 123 && ch <= 127);
}

bool wholeWordAt(std::string_view line, size_t at, size_t length) {
  bool startOk = at == 0 || isWordDelimiter(uint8_t(line[at - 1]));
  bool endOk = at + length >= line.size() || isWordDelimiter(uint8_t(line[at + length]));
  return startOk && endOk;
}

// The match's line current, shown at its own row near the top or two
// rows above the bottom of the window.
void showMatchLine(int line) {
  Cursor& c = Ed().cur;
  int height = Ed().win.height();
  c.line = line;
  c.row = line <= height ? line : std::max(1, height - 2);
}

void moveToMatch(int col) {
  bool was = Ed().modes.suppressed;
  Ed().modes.suppressed = true;
  MoveToColumn(col);
  Ed().modes.suppressed = was;
  Redraw();
  DrawStatusPosition();
  PlaceCursor();
}

// Asks on the status row; the cursor alternates between the match and
// the end of the question until a key comes. 'Y', 'N' or 'Q' (Esc).
char askReplace(const std::string& shownFind, int line) {
  const EditorState& e = Ed();
  Console& con = TheConsole();
  int width = e.win.width();
  std::string text = "\"" + shownFind + "\" found on line " + std::to_string(line);
  text.resize(std::min(text.size(), size_t(std::max(0, width - QuestionReserve))));
  text += ReplaceQuestion;
  if (text.size() > size_t(width)) text.resize(size_t(width));
  int row = e.win.textTop - 1;
  std::string shown = text;
  shown.append(size_t(width) - shown.size(), ' ');
  // Without a status line the question stands on the window's top row
  // (its border): that row is put back once the question is answered.
  struct RowUnder {
    int left, row, width;
    bool keep;
    std::vector<Cell> cells;
    ~RowUnder() {
      for (int i = 0; keep && i < width; ++i) TheConsole().putCell(left + i, row, cells[size_t(i)]);
    }
  } under{e.win.textLeft, row, width, !e.modes.status, {}};
  for (int i = 0; under.keep && i < width; ++i) under.cells.push_back(con.cell(e.win.textLeft + i, row));
  con.write(e.win.textLeft, row, shown, PairAttr(Pair::Block));
  int matchCol = e.win.textLeft + e.cur.screenCol - 1, matchRow = e.win.textTop + e.cur.row - 1;
  int questionCol = e.win.textLeft + std::min(int(text.size()), width - 1);
  int polls = 0, waited = 0;
  bool atMatch = true;
  while (true) {
    con.gotoXY(atMatch ? matchCol : questionCol, atMatch ? matchRow : row);
    Key k;
    if (waited < BlinkLimitMs && !con.keyPressed()) {
      con.delay(BlinkPollMs);
      waited += BlinkPollMs;
      if (++polls >= BlinkPolls) {
        polls = 0;
        atMatch = !atMatch;
      }
      continue;
    }
    k = con.readKey();
    if (k.extended()) continue;
    char ch = char(std::toupper(k.ch));
    if (ch == Ch::Esc || ch == 'Q') return 'Q';
    if (ch == 'Y' || ch == 'N') return ch;
  }
}

// Block bounds after column `from` on `line` follow a text change of
// `delta` characters there.
void shiftBlockOnLine(int line, int from, int delta) {
  Block& b = Ed().block;
  if (b.startLine == line && b.startCol > from) b.startCol = std::max(from, b.startCol + delta);
  if (b.endLine == line && b.endCol > from && b.endCol != BlockToLineEnd)
    b.endCol = std::max(from, b.endCol + delta);
}

std::string timesText(int n) { return std::to_string(n) + (n == 1 ? " time." : " times."); }

void search(SearchKind kind, bool repeat) {
  EditorState& e = Ed();
  EditorSettings& s = e.settings;
  if (!repeat) {
    std::string find = PromptLine("Find:", s.findText);
    if (find.empty()) return;
    s.findText = limited(find);
    if (kind == SearchKind::Replace) s.replaceText = limited(PromptLine("Replace with:", s.replaceText));
    s.findOptions = limited(UpperAscii(PromptLine("Options (BCGNUW):", s.findOptions)));
  }
  rememberKind(kind);
  const SearchOptions o = parseOptions(UpperAscii(s.findOptions));
  const std::string find = o.ignoreCase ? UpperAscii(s.findText) : s.findText;
  const std::string& replacement = s.replaceText;
  const bool replacing = kind == SearchKind::Replace;

  int line = e.cur.line;
  size_t from = 0;
  // The search starts after the cursor; a repeat always does, so that it
  // does not find the match it stands on again.
  if (e.cur.col > 1 || repeat) from = size_t(e.cur.col);
  if (o.global && !repeat) {
    line = o.backwards ? LineCount() : 1;
    from = 0;
  }
  int counted = 0, replaced = 0;
  bool stop = find.empty();
  while (!stop && line >= 1 && line <= LineCount() && counted < o.wanted) {
    std::string text(Store().text(line));
    std::string hay = o.ignoreCase ? UpperAscii(text) : text;
    size_t at = from <= hay.size() ? hay.find(find, from) : std::string::npos;
    if (at == std::string::npos) {
      line += o.backwards ? -1 : 1;
      from = 0;
      continue;
    }
    bool counts = !o.wholeWords || wholeWordAt(hay, at, find.size());
    showMatchLine(line);
    from = at + find.size();
    if (!counts) continue;
    ++counted;
    moveToMatch(int(at) + 1);
    if (!replacing) break;
    char answer = o.noQuestions ? 'Y' : askReplace(find, line);
    if (answer == 'Q') break;
    if (answer == 'N') continue;
    std::string changed = text.substr(0, at) + replacement + text.substr(at + find.size());
    if (changed.size() > size_t(MaxLineLength)) {
      DrawStatusLine();
      EditorNotice(" Line too long... Only 254 Characters possible.");
      break;
    }
    if (!Store().store(line, changed)) break;
    MarkModified();
    shiftBlockOnLine(line, int(at) + 1, int(replacement.size()) - int(find.size()));
    RecomputeBlock();
    ++replaced;
    from = at + replacement.size();
    Redraw();
  }
  DrawStatusLine();
  std::string quoted = "\"" + find + "\"";
  if (counted == 0) {
    EditorNotice(quoted + " not found.");
  } else if (o.count) {
    if (replacing)
      EditorNotice("Replacing completed.;" + quoted + " replaced with \"" + replacement + "\" " +
                   timesText(replaced));
    else
      EditorNotice("Search completed.;" + quoted + " found " + timesText(counted));
  }
  Redraw();
  PlaceCursor();
}

}  // namespace

void FindText() { search(SearchKind::Find, false); }
void ReplaceText() { search(SearchKind::Replace, false); }

void RepeatFind() {
  if (lastKind() == SearchKind::None) {
    EditorNotice("\"\" not found.");
    return;
  }
  search(lastKind(), true);
}

}  // namespace vx::editor
