// The file picker: the names of a directory that match a DOS-style mask,
// offered in the toolkit's pick list.
//
// A mask is a name pattern, optionally followed by attribute words:
//   "*.REG"  "*.* Normal"  "C:*.TXT"  "letters/*.MEM"  "*.* Hidden Directory"
// - A drive ("C:") in front is dropped: every drive is the working
//   directory. "\" separates directories as "/" does, so a DOS-written
//   "LETTERS\*.REG" means the sub-directory LETTERS.
// - The directory part (up to the last separator) names the directory to
//   list, each of its components matched without regard to case; none
//   means the working directory. An empty pattern is "*.*".
// - Patterns match names without regard to case, as DOS did: "*" any run
//   of characters (dots included), "?" one character. As on DOS, a final
//   ".*" also matches names without an extension ("*.*" matches every
//   name, "LETTER.*" also LETTER), and a final "." matches only names
//   without one ("*." lists the names that have no dot).
// - Attribute words (any case) are taken off the end of the mask:
//   Normal (the default) lists regular files; Hidden adds the names
//   starting with "."; Directory adds sub-directories; AnyFile means all
//   three. Other DOS attribute words (ReadOnly, Archive, System,
//   VolumeID) are accepted and change nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct FileMask {
  std::string prefix;   // put in front of a picked name: "" or "dir/" as resolved
  std::string pattern;  // the name pattern, "*.*" when none was given
  bool hidden = false;
  bool directories = false;
};

FileMask ParseFileMask(std::string_view mask);

// Whether name matches the pattern under the rules above.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// The names (without the prefix) of the mask's directory that match it,
// sorted without regard to case. A directory that cannot be read gives
// none.
std::vector<std::string> MatchingFiles(const FileMask& mask);

// Lets the user choose one of the matching names in the pick list, in the
// area, frame and colours the caller set last (SetPickListArea,
// SetPickListColors); typing a letter jumps to the next name starting
// with it. Returns the chosen name with the mask's directory part in
// front (just the name for the working directory), or "" after Esc.
// When nothing matches, the empty list is shown (no entry highlighted)
// until Esc or Enter, and "" is returned.
std::string PickFile(std::string_view mask);

}  // namespace vx
