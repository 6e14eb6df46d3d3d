/*
 * Turns letter text into lines and back, and builds the lines that go into a letter. The menu's
 * writeHeading joins a heading, the old lines held in a LineStore and, for a memorandum, the
 * DistributionBlock into one vector, which JoinTextLines turns into the file's bytes. Both the
 * store and the distribution list read their bytes through SplitTextLines, so one set of line-end
 * rules serves both. The name checks work on the text of a name alone and touch no file.
 */
#include "letters/letter_files.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/locks.h"
#include "platform/core/text.h"

namespace vx::letters {

namespace {

constexpr char DosEndOfFile = 26;
constexpr char LineEnd[] = "\r\n";

const std::string HeadingBlank = "  ";
constexpr int HeadingTopLines = 8;  // blank lines above the date
constexpr int AddressLinesAfterDate = 3, MemorandumLinesAfterDate = 2;
constexpr size_t MemorandumDateIndentExisting = 30, MemorandumDateIndentNew = 31;
constexpr const char* MemorandumAddressLines[] = {"TO:     ", "        ", "FROM:   ", "        ", "RE:     ", "        "};
constexpr char DistributionTitle[] = "Distribution: ";
constexpr size_t ExtensionLength = 3;
constexpr std::string_view BinaryExtensions[] = {"COM", "EXE", "SYS"};

bool isBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The count must not be negative, since the cast to size_t would turn it into a huge number.
void addBlankLines(std::vector<std::string>& lines, int count, const std::string& text = HeadingBlank) {
  lines.insert(lines.end(), size_t(count), text);
}

// The input/output error report of CCFILE.CCF, with the system's reason.
void reportDistributionFailure(std::string_view doing, std::string_view routine) {
  // The code comes from the last file failure, so this has to run before another file call. A
  // failed read gives "CCFILE.CCF could not be read [Memorandum]".
  RaiseError(LastFileFailure().code, std::string(DistributionFileName) + " could not be " + std::string(doing) + " [" +
                                         std::string(routine) + "]");
}

}  // namespace

std::string_view KindExtension(LetterKind kind) {
  switch (kind) {
    case LetterKind::Regular: return ".REG";
    case LetterKind::AddressHeading: return ".AHD";
    case LetterKind::Memorandum: return ".MEM";
  }
  return {};
}

std::string TypedLetterName(std::string_view typed, LetterKind kind) {
  // The editor trims its command text, so blanks kept here would have the
  // heading written into another file than the one edited.
  std::string name(Trim(typed));
  // A blank name must stay empty: fileNameFor takes that as the sign to offer the file list, while
  // a bare ".REG" would pass as a name.
  if (name.empty()) return name;
  return name + std::string(KindExtension(kind));
}

bool IsBinaryFileName(std::string_view picked) {
  const size_t dot = picked.find('.');
  std::string_view ext = dot == std::string_view::npos ? picked : picked.substr(dot + 1);
  const std::string up = UpperAscii(ext.substr(0, ExtensionLength));
  for (std::string_view binary : BinaryExtensions)
    if (up == binary) return true;
  return false;
}

// The program's own files, which a letter must never be written over:
// by extension the tables and memo files, the index files, the report
// forms and the dialer settings; by name the rest; and the work files of
// the index build and of files replaced whole.
namespace {

constexpr std::string_view ProgramExtensions[] = {"DBF", "DBT", "IND", "RPT", "PAR"};
constexpr std::string_view ProgramFileNames[] = {"EDITOR.HLP", "LASTINV.DAT", "MINIMEMO.DAT", "CCFILE.CCF",
                                                 "843~~567.$$$"};
constexpr std::string_view WorkFileMark = ".~VX";  // NAME.~vx<pid>, NAME.~vxrpt

}  // namespace

bool IsProgramFileName(std::string_view name) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept. In
  // "DIR/CUST.DBF" the slash is at 3 and the name starts at 4.
  const std::string up = UpperAscii(name.substr(std::min(name.rfind('/') + 1, name.size())));
  for (std::string_view own : ProgramFileNames)
    if (up == own) return true;
  // Searched for anywhere in the name, because what follows the mark varies.
  if (up.find(WorkFileMark) != std::string::npos) return true;
  const size_t dot = up.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view ext = std::string_view(up).substr(dot + 1);
  for (std::string_view own : ProgramExtensions)
    if (ext == own) return true;
  return false;
}

std::vector<std::string> SplitTextLines(std::string_view bytes) {
  if (size_t end = bytes.find(DosEndOfFile); end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::vector<std::string> lines;
  size_t at = 0;
  // "A\r\n\nB" gives "A", "" and "B": an empty line in the middle is kept, while a line end at the
  // very end leaves at == size and stops the loop.
  while (at < bytes.size()) {
    const size_t stop = bytes.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) {
      lines.emplace_back(bytes.substr(at));
      break;
    }
    lines.emplace_back(bytes.substr(at, stop - at));
    at = stop + 1;
    // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line.
    if (bytes[stop] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + LineEnd;
  return out;
}

std::vector<std::string> AddressHeading(const LetterTexts& t, bool existing, std::string_view longDate) {
  std::vector<std::string> lines;
  addBlankLines(lines, HeadingTopLines);
  lines.emplace_back(longDate);
  addBlankLines(lines, AddressLinesAfterDate);
  lines.push_back(t[Customer]);
  lines.push_back(t[Street]);
  // Leaving this line out moves the rest up, so the heading has 19 lines without it and 20 with
  // it.
  if (!isBlank(t[Street2])) lines.push_back(t[Street2]);
  lines.push_back(t[City] + t[State] + (existing ? " " : "") + t[Zip]);
  addBlankLines(lines, 2, existing ? HeadingBlank : " ");
  lines.push_back(t[Salutation] + " " + t[Contact1]);
  lines.push_back(HeadingBlank);
  return lines;
}

std::vector<std::string> MemorandumHeading(bool existing, std::string_view longDate) {
  std::vector<std::string> lines;
  addBlankLines(lines, HeadingTopLines);
  lines.push_back(std::string(existing ? MemorandumDateIndentExisting : MemorandumDateIndentNew, ' ') +
                  std::string(longDate));
  addBlankLines(lines, MemorandumLinesAfterDate);
  for (const char* line : MemorandumAddressLines) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> DistributionBlock(const std::vector<std::string>& names) {
  std::vector<std::string> lines{DistributionTitle};
  for (const std::string& name : names) lines.push_back(name.substr(0, DistributionNameWidth));
  return lines;
}

// The vector's slots are set aside only once the budget has granted the room; LettersMenu checks
// reserved() before it uses the store.
LineStore::LineStore() : memory_(LineStoreBytes) {
  if (memory_.ok()) lines_.reserve(LineStoreLines);
}

bool LineStore::load(std::string_view bytes) {
  // Cleared before the count is checked, so a refused text leaves no lines of the previous letter
  // behind. 265 lines are accepted, 266 refused.
  lines_.clear();
  std::vector<std::string> lines = SplitTextLines(bytes);
  if (lines.size() > LineStoreLines) return false;
  for (std::string& line : lines) lines_.push_back(line.substr(0, LineStoreWidth));
  return true;
}

DistributionList ReadDistributionList() {
  DistributionList list;
  // A missing list is no error: nothing is reported and the memorandum gets no block. An existing
  // but empty file still gives the title line.
  list.exists = FileExists(DistributionFileName);
  if (!list.exists) return list;
  std::string bytes;
  if (!ReadWholeFile(DistributionFileName, bytes)) {
    reportDistributionFailure("read", "Memorandum");
    list.failed = true;
    return list;
  }
  list.names = SplitTextLines(bytes);
  return list;
}

bool WriteDistributionList(const std::vector<std::string>& names) {
  // Held until the function returns, so it covers the whole replacement.
  SharedFileLock alone(SharedFile::DistributionList);  // one copy of the program at a time
  return ReplaceFileContent(DistributionFileName, JoinTextLines(names));
}

}  // namespace vx::letters
