#include "platform/picker/picker.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/toolkit/picklist.h"

namespace vx {

namespace {

struct AttributeWord {
  const char* word;
  bool hidden, directories;
};
// Words with both flags false are still listed so that they are taken off the mask; they change
// nothing in the result.
constexpr std::array<AttributeWord, 8> AttributeWords = {{
    {"NORMAL", false, false},
    {"HIDDEN", true, false},
    {"DIRECTORY", false, true},
    {"ANYFILE", true, true},
    {"READONLY", false, false},
    {"ARCHIVE", false, false},
    {"SYSTEM", false, false},
    {"VOLUMEID", false, false},
}};

// Takes the attribute words off the end of the mask, so that a directory
// with blanks in its name still reaches the pattern whole.
std::string takeAttributeWords(std::string mask, FileMask& out) {
  for (;;) {
    mask = std::string(Trim(mask));
    size_t blank = mask.rfind(' ');
    // The first word of a mask is not tested, so "HIDDEN" alone is a file name pattern.
    if (blank == std::string::npos) return mask;
    std::string word = UpperAscii(std::string_view(mask).substr(blank + 1));
    auto known = std::find_if(AttributeWords.begin(), AttributeWords.end(),
                              [&](const AttributeWord& a) { return word == a.word; });
    if (known == AttributeWords.end()) return mask;
    out.hidden |= known->hidden;
    out.directories |= known->directories;
    mask.resize(blank);
  }
}

bool isDirectory(const std::string& path) { return IsDirectory(path); }

// "LETTERS/OLD/" -> "letters/Old/" as found on disk; components that do
// not exist stay as written (the listing then finds nothing).
std::string resolveDirectory(std::string_view dir) {
  // A path that exists as written is kept, even if another spelling exists beside it.
  if (dir.empty() || isDirectory(std::string(dir))) return std::string(dir);
  std::string resolved = dir.front() == '/' ? "/" : "";
  size_t from = resolved.size();
  while (from < dir.size()) {
    size_t slash = dir.find('/', from);
    if (slash == std::string_view::npos) slash = dir.size();
    std::string_view part = dir.substr(from, slash - from);
    // Each part is looked up inside the parent already resolved, so the order from left to right
    // is needed. Empty parts from doubled slashes are dropped.
    if (!part.empty()) resolved = ResolveFileName(resolved + std::string(part)) + "/";
    from = slash + 1;
  }
  return resolved;
}

// Glob matching on upper-cased texts: '*' any run, '?' one character.
bool globMatch(std::string_view name, std::string_view pat) {
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pat.size() && pat[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. For
      // "ABAC" against "*AC" the star grows from nothing to "AB" before "AC" fits.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

bool lessNoCase(const std::string& a, const std::string& b) {
  std::string ua = UpperAscii(a), ub = UpperAscii(b);
  // Names equal but for case are ordered by their bytes, so "README" comes before "readme" on
  // every run.
  return ua != ub ? ua < ub : a < b;
}

}  // namespace

FileMask ParseFileMask(std::string_view mask) {
  FileMask out;
  // Attribute words go first, then the drive, then backslashes are turned, because the split looks
  // for '/'. "C:\DOCS\*.TXT HIDDEN" leaves the directory "/DOCS/" to resolve and the pattern
  // "*.TXT".
  std::string pattern = takeAttributeWords(std::string(mask), out);
  if (pattern.size() >= 2 && pattern[1] == ':' && std::isalpha(static_cast<unsigned char>(pattern[0])))
    pattern.erase(0, 2);
  std::replace(pattern.begin(), pattern.end(), '\\', '/');
  size_t slash = pattern.rfind('/');
  if (slash != std::string::npos) {
    out.prefix = resolveDirectory(std::string_view(pattern).substr(0, slash + 1));
    pattern.erase(0, slash + 1);
  }
  out.pattern = pattern.empty() ? "*.*" : pattern;
  return out;
}

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
  std::string n = UpperAscii(name), p = UpperAscii(pattern);
  bool noDot = n.find('.') == std::string::npos;
  // As in DOS, "*.*" also matches a name without a dot: "README" is tested against "*" alone.
  if (p.size() >= 2 && p.ends_with(".*") && noDot && globMatch(n, std::string_view(p).substr(0, p.size() - 2)))
    return true;
  // A pattern ending in one dot asks for no extension: "README." matches "README" but not
  // "README.TXT".
  if (p.size() >= 2 && p.back() == '.' && p[p.size() - 2] != '.')
    return noDot && globMatch(n, std::string_view(p).substr(0, p.size() - 1));
  return globMatch(n, p);
}

std::vector<std::string> MatchingFiles(const FileMask& mask) {
  std::vector<std::string> names;
  std::string dir = mask.prefix.empty() ? "." : mask.prefix;
  std::vector<DirectoryEntry> entries;
  if (!ListDirectory(dir, entries)) return names;
  for (DirectoryEntry& e : entries) {
    if (e.name.front() == '.' && !mask.hidden) continue;
    bool listed = e.regular || (mask.directories && e.directory);
    if (listed && MatchesFilePattern(e.name, mask.pattern)) names.push_back(std::move(e.name));
  }
  std::sort(names.begin(), names.end(), lessNoCase);
  return names;
}

std::string PickFile(std::string_view mask) {
  FileMask m = ParseFileMask(mask);
  std::vector<std::string> names = MatchingFiles(m);
  if (names.empty()) {
    // The toolkit's list shows nothing for no entries; one blank entry
    // without a highlight shows the user the empty list until answered.
    struct NoHighlight {
      // Saved before the constructor body overwrites the setting; the destructor puts it back even
      // if PickList throws.
      uint8_t bar = Settings().pickBar;
      NoHighlight() { Settings().pickBar = Settings().pickText; }
      ~NoHighlight() { Settings().pickBar = bar; }
    } noHighlight;
    PickList(1, [](int) { return std::string(); });
    return {};
  }
  // Entries are numbered from 1, hence the i - 1; a result of 0 means no choice and gives an empty
  // string.
  int chosen = PickList(int(names.size()), [&](int i) { return names[size_t(i - 1)]; },
                        PickOptions{1, true});
  return chosen ? m.prefix + names[size_t(chosen - 1)] : std::string();
}

}  // namespace vx
