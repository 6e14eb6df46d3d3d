// The letter files and the distribution list, and the headings the
// letters menu puts into them.
//
// Letter files (NAME.REG regular letters, NAME.AHD letters with an
// address heading, NAME.MEM memoranda; or any picked name) and
// CCFILE.CCF are plain CP437 text:
//   reading: a line ends with CR LF, LF alone or CR alone; a final line
//     end starts no further line (an empty file holds no lines); the byte
//     26 (DOS end of file) ends the text; the editor reads them the same;
//   writing: every line ends with CR LF and keeps its trailing blanks.
//
// CCFILE.CCF, the distribution list, in the working directory:
//   one name per line, 30 characters as entered (capitals, trailing
//   blanks included), CR LF after each; written whole by CHANGE DIST.,
//   only read by MEMORANDUM, which takes the first 30 characters of each
//   line.
//
// Address heading, one text per line, each ending in CR LF:
//   lines 1-8    two blanks
//   line 9       today's long date ("Monday, March 4th, 1991")
//   lines 10-12  two blanks
//   then         CUSTOMER, STREET, the second street line (only when not
//                blank), CITY STATE ZIP, two lines, the salutation with a
//                blank and CONTACT1, two blanks; the texts at their full
//                field widths. Put before an existing letter: a blank
//                between STATE and ZIP and two blanks on the two lines;
//                in a new file: no blank before ZIP and one blank each.
// Memorandum heading:
//   lines 1-8    two blanks
//   line 9       30 blanks (existing letter) or 31 (new file) and the date
//   lines 10-11  two blanks
//   lines 12-17  "TO:     ", 8 blanks, "FROM:   ", 8 blanks, "RE:     ",
//                8 blanks
//   then the letter's old lines, then, when CCFILE.CCF exists,
//   "Distribution: " and its names.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/memory.h"

namespace vx::letters {

// The texts the main screen gives for the current customer, in this
// order, at their field widths.
enum LetterText : size_t { Customer, Street, Street2, City, State, Zip, Salutation, Contact1, LetterTextCount };
using LetterTexts = std::array<std::string, LetterTextCount>;

enum class LetterKind { Regular, AddressHeading, Memorandum };

// The extension a typed name gets: ".REG", ".AHD", ".MEM".
std::string_view KindExtension(LetterKind kind);
// The file of a name typed into the 8-letter field: the name without the
// blanks around it and the kind's extension; empty for a blank name.
std::string TypedLetterName(std::string_view typed, LetterKind kind);
// A picked name is refused as a program or driver file when the three
// characters after its first "." (its first three characters when it has
// none), upper-cased, are COM, EXE or SYS: COMMENTS is refused too.
bool IsBinaryFileName(std::string_view picked);
// One of the program's own files, judged without regard to case: a table
// or memo file (.DBF, .DBT), an index (.IND), a report form (.RPT), a
// dialer setting (.PAR), EDITOR.HLP, LASTINV.DAT, MINIMEMO.DAT,
// CCFILE.CCF, or a work file. A letter is never written over one.
bool IsProgramFileName(std::string_view name);

// --- text lines ---------------------------------------------------------
std::vector<std::string> SplitTextLines(std::string_view bytes);
std::string JoinTextLines(const std::vector<std::string>& lines);

// --- headings -----------------------------------------------------------
// existing: the heading goes before the text of a letter that exists.
std::vector<std::string> AddressHeading(const LetterTexts& texts, bool existing, std::string_view longDate);
std::vector<std::string> MemorandumHeading(bool existing, std::string_view longDate);
// "Distribution: " and the names, each cut to 30 characters.
std::vector<std::string> DistributionBlock(const std::vector<std::string>& names);

// --- the line store -----------------------------------------------------
constexpr size_t LineStoreLines = 265;
constexpr size_t LineStoreWidth = 80;
// 265 lines of 80 characters and a length byte each.
constexpr size_t LineStoreBytes = LineStoreLines * (LineStoreWidth + 1);

// Holds an existing letter's lines while a heading is put before them.
// Its room is taken from the memory budget for its lifetime.
class LineStore {
 public:
  LineStore();
  // Whether the budget had room for the store.
  bool reserved() const { return memory_.ok(); }
  // Holds the lines of the text, each cut to LineStoreWidth characters.
  // False, holding nothing, for a text of more than LineStoreLines lines.
  bool load(std::string_view bytes);
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  MemReservation memory_;
  std::vector<std::string> lines_;
};

// --- the distribution list ----------------------------------------------
inline constexpr char DistributionFileName[] = "CCFILE.CCF";
constexpr size_t DistributionNameWidth = 30;

struct DistributionList {
  bool exists = false;
  bool failed = false;  // could not be read (already reported)
  std::vector<std::string> names;
};
// Reads CCFILE.CCF. A file that exists but cannot be read is an
// input/output error for the error reporter, which ends the program
// unless error display is off; then `failed` is set.
DistributionList ReadDistributionList();
// Puts the names in place of CCFILE.CCF's content; the old file stays
// whole until the new one is. False when it cannot be
// written; the caller tells the user.
bool WriteDistributionList(const std::vector<std::string>& names);

}  // namespace vx::letters
