#include "editor/file_io.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "editor/text_ops.h"
#include "platform/core/console.h"
#include "platform/core/files.h"

namespace vx::editor {

namespace {

constexpr char Crlf[] = "\r\n";
constexpr char DiskReadError[] = "Disk read error reading file";

FreeSpaceProbe& freeSpaceProbe() {
  static FreeSpaceProbe probe;
  return probe;
}

uint64_t freeSpaceIn(const std::string& directory) {
  if (freeSpaceProbe()) return freeSpaceProbe()(directory);
  // Where the space cannot be found out (UINT64_MAX), creating the file
  // will tell.
  return FreeSpace(directory);
}

size_t lastSeparator(const std::string& name) { return name.find_last_of("\\/"); }

std::string directoryOf(const std::string& name) {
  size_t cut = lastSeparator(name);
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

std::string lastComponent(const std::string& name) {
  size_t cut = lastSeparator(name);
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool hasExtension(const std::string& name) { return lastComponent(name).find('.') != std::string::npos; }

std::string withDefaultExtension(const std::string& name) {
  return hasExtension(name) ? name : name + "." + Ed().settings.defaultExtension;
}

// A name without a directory lies in the default directory.
std::string fullName(const std::string& name) {
  std::string n = name;
  for (char& c : n)
    if (c == '\\') c = '/';
  const std::string& dir = Ed().settings.defaultDirectory;
  if (n.find('/') == std::string::npos && !dir.empty()) n = dir + (dir.back() == '/' ? "" : "/") + n;
  return AbsoluteName(n);
}

// Reads text lines under the rules of the file format.
class TextReader {
 public:
  explicit TextReader(const std::string& name) { file_.open(name); }

  bool opened() const { return file_.isOpen(); }
  bool failed() const { return failed_; }

  // Whether another line follows.
  bool more() {
    if (!rest_.empty()) return true;
    if (ended_) return false;
    int c = file_.peek();
    if (c < 0 || c == TextEndOfFile) {
      if (c < 0 && file_.failure()) failed_ = true;
      ended_ = true;
      return false;
    }
    return true;
  }

  // The next line; false at the end or on a read error (failed()).
  bool next(std::string& line) {
    line.clear();
    if (!more()) return false;
    line.swap(rest_);
    while (true) {
      int c = file_.get();
      if (c < 0) {
        if (file_.failure()) failed_ = true;
        ended_ = true;
        return !failed_;
      }
      if (c == TextEndOfFile) {
        ended_ = true;
        return true;
      }
      if (c == '\n') return true;
      if (c == '\r') {
        if (file_.peek() == '\n') file_.get();
        return true;
      }
      line.push_back(char(c));
      if (line.size() > size_t(MaxLineLength)) {
        splitLongLine(line);
        return true;
      }
    }
  }

 private:
  // A line longer than a document line can be goes on in the next one,
  // broken after its last blank (at 255 characters when it has none):
  // the text is all kept, only a line end is added.
  void splitLongLine(std::string& line) {
    size_t blank = line.rfind(' ', size_t(MaxLineLength) - 1);
    size_t keep = blank == std::string::npos || blank == 0 ? size_t(MaxLineLength) : blank + 1;
    rest_ = line.substr(keep);
    line.resize(keep);
  }

  FileReader file_;
  std::string rest_;  // what a split line carries into the next line
  bool ended_ = false;
  bool failed_ = false;
};

// Why an insertion stopped before the end of the file.
void reportIncompleteRead(bool outOfMemory, bool atCapacity) {
  if (outOfMemory)
    EditorNotice("Insufficient memory to read file. ");
  else if (atCapacity)
    EditorNotice("Maximum of " + std::to_string(Store().maxLines()) +
                 " lines allowed;Entire file not loaded.");
  else
    EditorNotice("Entire file not loaded.");
}

// The text after the cursor goes back after the inserted text: on the
// last inserted line when it fits there (always for a one-line file),
// else on a line of its own. When memory runs short, inserted lines are
// given up, the last first, until it can be stored: text that was in the
// document is not lost for text the file would have added. Returns the
// last inserted line kept; endCol gets the column after its inserted text.
int putBackTail(int first, int last, const std::string& tail, int& endCol) {
  LineStore& st = Store();
  for (;;) {
    endCol = std::min(st.length(last) + 1, int(BlockToLineEnd));
    if (tail.empty()) return last;
    std::string joined = std::string(st.text(last)) + tail;
    if (last == first && joined.size() <= size_t(MaxLineLength)) {
      if (st.store(last, joined)) return last;
    } else if (st.openLine(last + 1)) {
      if (st.store(last + 1, tail)) return last;
      st.removeLine(last + 1);
    }
    if (last == first) return last;
    st.removeLine(last--);
  }
}

// The lines a save writes, trailing blanks dropped.
std::vector<std::string> linesToWrite(bool block) {
  std::vector<std::string> out;
  const Block& b = Ed().block;
  if (!block) {
    for (int n = 1; n <= LineCount(); ++n) out.emplace_back(Store().text(n));
  } else {
    out.push_back(b.firstText);
    for (int n = b.startLine + 1; n <= b.endLine; ++n) {
      std::string_view t = Store().text(n);
      if (n == b.endLine && b.endCol != BlockToLineEnd) t = t.substr(0, std::min(t.size(), size_t(b.endCol - 1)));
      out.emplace_back(t);
    }
  }
  for (std::string& s : out) TrimTrailingBlanks(s);
  return out;
}

std::string bytesOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& s : lines) bytes += s + Crlf;
  return bytes;
}

// The old file stays whole until the new text is whole on the disk (it is
// written beside it and renamed over it, keeping the file's permissions);
// only then does the old text become the backup, so a failed save leaves
// the file and its backup as they were.
bool writeLines(const std::string& name, const std::vector<std::string>& lines, bool backup) {
  std::string old;
  bool keepOld = backup && FileExists(name) && UpperAscii(BackupNameOf(ResolveFileName(name))) !=
                                                   UpperAscii(ResolveFileName(name));
  if (keepOld && !ReadWholeFile(name, old)) keepOld = false;
  if (!ReplaceFileContent(name, bytesOf(lines))) return false;
  // A backup that cannot be written does not undo the save. It keeps the
  // mode of the file it backs up (a private letter has a private backup).
  if (keepOld) ReplaceFileContent(BackupNameOf(ResolveFileName(name)), old, name);
  return true;
}

}  // namespace

void SetFreeSpaceProbe(FreeSpaceProbe probe) { freeSpaceProbe() = std::move(probe); }

void ShowStatusRowNote(std::string_view text) {
  const EditorState& e = Ed();
  if (!e.modes.status || e.modes.suppressed) return;
  std::string row(text.substr(0, size_t(e.win.width())));
  PadTo(row, e.win.width());
  TheConsole().write(e.win.textLeft, e.win.textTop - 1, row, PairAttr(Pair::Block));
}

std::string BackupNameOf(const std::string& fileName) {
  std::string dir = directoryOf(fileName);
  std::string base = lastComponent(fileName);
  size_t dot = base.find('.');
  return dir + base.substr(0, dot) + BackupExtension;
}

std::string ExpandFileName(std::string_view typed) {
  std::string name = Trimmed(typed);
  if (name.empty()) return name;
  std::string dir = directoryOf(name);
  name = dir + UpperAscii(lastComponent(name));
  return fullName(withDefaultExtension(name));
}

bool InsertFileAsBlock(const std::string& name) {
  EditorState& e = Ed();
  LineStore& st = Store();
  TextReader in(name);
  if (!in.opened()) {
    EditorMessage(DiskReadError, "\x1b");
    return false;
  }
  if (!in.more()) {
    if (!in.failed()) return true;
    EditorMessage(DiskReadError, "\x1b");
    return false;
  }
  ShowStatusRowNote("Reading  " + name);
  UnmarkBlock();
  // The flag tells whether this read ran short, not an earlier edit.
  st.clearOutOfMemory();
  const int startLine = e.cur.line, startCol = e.cur.col;
  std::string current = CurrentText();
  std::string before = current.substr(0, std::min(current.size(), size_t(startCol - 1)));
  PadTo(before, startCol - 1);
  std::string tail = current.size() >= size_t(startCol) ? current.substr(size_t(startCol - 1)) : "";

  std::string text;
  in.next(text);
  if (in.failed() || !st.store(startLine, before + text)) {
    DrawStatusLine();
    if (in.failed())
      EditorMessage(DiskReadError, "\x1b");
    else
      reportIncompleteRead(true, false);
    return false;
  }
  // A line is kept back for the text after the cursor, so it is never lost.
  const int limit = st.maxLines() - (tail.empty() ? 0 : 1);
  int last = startLine;
  bool stopped = false;
  while (in.more() && !st.outOfMemory()) {
    if (st.lineCount() >= limit || !st.openLine(last + 1)) {
      stopped = true;
      break;
    }
    if (!in.next(text)) {
      st.removeLine(last + 1);
      break;
    }
    if (!st.store(last + 1, text)) {
      st.removeLine(last + 1);
      break;
    }
    ++last;
  }
  bool complete = !in.more() && !in.failed();
  if (in.failed())
    EditorMessage(DiskReadError, "\x1b");
  else if (!complete)
    reportIncompleteRead(st.outOfMemory(), stopped && st.lineCount() >= limit);

  int endCol = 0;
  const int kept = putBackTail(startLine, last, tail, endCol);
  Block& b = e.block;
  b.startLine = startLine;
  b.startCol = startCol;
  b.endLine = kept;
  b.endCol = endCol;
  b.partialEnd = true;
  RecomputeBlock();

  DrawStatusLine();
  MarkModified();
  e.cur.line = startLine;
  st.dropTrailingEmptySlots();
  return complete;
}

bool FullLoad(const std::string& name) {
  EditorState& e = Ed();
  UnmarkBlock();
  Store().clear();
  e.cur = Cursor{};
  bool whole = InsertFileAsBlock(name);
  SetDocumentName(name);
  e.modified = false;
  e.changedSinceKey = false;
  UnmarkBlock();
  e.cur = Cursor{};
  return whole;
}

std::string AskFileName(std::string_view prompt, const std::string& defaultName) {
  if (Ed().opt.noCreate) {
    EditorNotice("File creation not permitted.");
    return {};
  }
  std::string answer = defaultName;
  while (true) {
    std::string typed = Trimmed(PromptLine(prompt, answer));
    if (typed.empty()) return {};
    answer = typed;
    std::string name = withDefaultExtension(typed);
    if (!CanCreateFile(fullName(name))) {
      EditorMessage(name + ";not a valid DOS filename, or conflicts with a directory.");
      continue;
    }
    name = fullName(name);
    if (DisplayNameOf(name) == DefaultDocumentName) {
      EditorMessage(DisplayNameOf(name) + ";is a reserved name.");
      continue;
    }
    if (FileExists(name) &&
        EditorMessage("File " + UpperAscii(withDefaultExtension(typed)) + " exists. Overwrite [Y/N] ?", "YN\x1b") != 'Y')
      continue;
    return name;
  }
}

bool Save(SaveKind kind) {
  EditorState& e = Ed();
  bool block = kind == SaveKind::Block;
  if (!block && e.memoMode) return true;
  if (kind == SaveKind::Document && !e.modified) return true;
  std::string name;
  if (block) {
    name = AskFileName("Save Block To:", e.settings.blockFileName);
    if (name.empty()) return true;
    e.settings.blockFileName = name;
  } else if (kind == SaveKind::NewName || e.docName == DefaultDocumentName) {
    std::string offer = e.docName == DefaultDocumentName ? std::string() : e.docName;
    name = AskFileName("Save to File:", offer);
    if (name.empty()) return true;
  } else {
    name = e.docName;
  }
  HideEditCursor();
  std::vector<std::string> lines = linesToWrite(block);
  uint64_t size = 0;
  for (const std::string& s : lines) size += s.size() + 2;
  // The space is tested before the backup is made, so a refused save
  // leaves the file where it was.
  if (freeSpaceIn(directoryOf(name)) <= size) {
    EditorNotice("Insufficient disk space.");
    SetEditCursorShape();
    return false;
  }
  ShowStatusRowNote("Writing " + name);
  bool ok = writeLines(name, lines, !block && !e.opt.noBackup);
  if (ok && !block) {
    e.modified = false;
    e.changedSinceKey = false;
    SetDocumentName(fullName(name));
  }
  DrawStatusLine();
  SetEditCursorShape();
  return ok;
}

}  // namespace vx::editor
