/*
 * Turns a report form into commented, line-based text and reads such text back. Two tables, one
 * for the form and one for a column, drive both directions: printing walks a table in order, and
 * parsing looks each line's key up in it, so a row added to a table is both printed and accepted.
 * The parser's only state between lines is whether a Column block is open, which decides the table
 * a key is looked up in. Texts pass through a quoting pair that must stay inverse to each other,
 * or printed forms no longer read back unchanged.
 */
#include "tools/form/form_text.h"

#include <cstdio>
#include <functional>
#include <optional>

#include "platform/core/text.h"

namespace vx::formtext {

namespace {

using rpt::FormColumn;
using rpt::FormDefinition;

// Char and Number are both stored as a byte and differ only in notation: the byte 45 is read from
// "-" in quotes as a Char, but from the digits 45 as a Number.
enum class Kind { Text, Number, Flag, Char };

// One field of the text: its name, kind, capacity for texts, what it
// means (printed as its comment), and where it lives.
template <typename Record>
struct Entry {
  const char* name;
  Kind kind;
  // Counts bytes after escapes are resolved, so \x1B takes one. It is read only for Kind::Text;
  // the other kinds carry 0.
  size_t capacity;
  const char* comment;
  // Only the accessor that suits the kind is set, and calling an empty std::function throws, so
  // kind and accessor must agree. Char uses the number accessor.
  std::function<std::string&(Record&)> text = nullptr;
  std::function<uint8_t&(Record&)> number = nullptr;
  std::function<bool&(Record&)> flag = nullptr;
};

using DefEntry = Entry<FormDefinition>;
using ColEntry = Entry<FormColumn>;

// The field token serves as both the key in the text and the member name, so renaming a member in
// the record also changes the text format, and older texts fail with an unknown field.
#define TEXT(field, cap, comment) \
  { #field, Kind::Text, cap, comment, [](auto& r) -> std::string& { return r.field; } }
// The nullptr skips the text accessor, because the initializers fill Entry by position; reordering
// Entry's members breaks these macros.
#define NUMBER(field, comment) \
  { #field, Kind::Number, 0, comment, nullptr, [](auto& r) -> uint8_t& { return r.field; } }
#define CHAR(field, comment) \
  { #field, Kind::Char, 0, comment, nullptr, [](auto& r) -> uint8_t& { return r.field; } }
#define FLAG(field, comment) \
  { #field, Kind::Flag, 0, comment, nullptr, nullptr, [](auto& r) -> bool& { return r.field; } }

// Built once, on the first call. The order of rows is the order of printing; parsing accepts the
// fields in any order.
const std::vector<DefEntry>& DefEntries() {
  static const std::vector<DefEntry> e = {
      TEXT(Heading, 255, "report heading; ';' separates lines, each centred on the page"),
      TEXT(PageTopCodes, 255, "printer codes at the top of every page, after the page-number lines"),
      TEXT(HeadingEndCodes, 255, "printer codes after the heading lines, before the column headings"),
      NUMBER(PageWidth, "page width in characters (only to centre heading lines)"),
      NUMBER(MarginLeft, "blanks written before every line"),
      NUMBER(MarginRight, "characters kept free on the right (only to centre heading lines)"),
      NUMBER(TopLines, "blank lines at the top of every page"),
      NUMBER(BottomLines, "lines left blank at the bottom of every page"),
      NUMBER(PageLength, "lines per page; 0 = one endless page"),
      FLAG(DoubleSpace, "a blank line after every record and after group headers"),
      FLAG(EjectBefore, "a form feed before the report"),
      FLAG(EjectAfter, "a form feed after the report"),
      FLAG(NoPageNumber, "no page-number and date lines"),
      CHAR(UnderlineChar, "character repeated under each column heading"),
      TEXT(GroupField, 10, "group field, exactly as the table names it; empty = no groups"),
      TEXT(GroupLabel, 255, "printed before the group value in group headers"),
      FLAG(SummaryOnly, "no detail lines (headers and totals still print)"),
      FLAG(EjectPerGroup, "each group after the first starts on a new page"),
      TEXT(SubgroupField, 10, "subgroup field; empty = no subgroups"),
      TEXT(SubgroupLabel, 255, "printed before the subgroup value"),
  };
  return e;
}

const std::vector<ColEntry>& ColEntries() {
  static const std::vector<ColEntry> e = {
      NUMBER(FieldRef, "0 = the column shows no field (blank); 1 = it shows FieldName"),
      TEXT(FieldName, 10, "the field, exactly as the table declares it (same case)"),
      TEXT(ColumnHeading, 132, "column heading; ';' separates up to three lines"),
      TEXT(CodesBefore, 80, "printer codes before the column's text"),
      TEXT(CodesAfter, 80, "printer codes after the column's text and gap"),
      NUMBER(Width, "column width in characters"),
      NUMBER(Decimals, "decimals shown for numbers with a fractional part"),
      FLAG(Thousands, "numbers with thousands separators"),
      FLAG(BlankZero, "zero numbers, empty dates and false logicals print as blanks"),
      NUMBER(Gap, "blanks between this column and the next"),
      FLAG(Total, "the column is totalled (grand total, subtotals, sub-subtotals)"),
  };
  return e;
}

#undef TEXT
#undef NUMBER
#undef CHAR
#undef FLAG

// Escapes the quote and the backslash itself because unquote gives both a meaning: the text a"b is
// written as "a\"b". Other characters go through HexEscaped one at a time.
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += HexEscaped({&c, 1});
    }
  }
  return out + "\"";
}

// A line split into its key and the rest, comments removed.
struct Line {
  std::string key;
  // Points into the text given to ParseFormText, so it must not outlive that text; the key is a
  // copy.
  std::string_view rest;
};

// Dropping the carriage return as well lets texts with CRLF line ends parse like those with LF.
std::string_view trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Returns -1 for anything but a hex digit, which unquote uses to reject a bad \x escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text and what follows it (only a comment may).
std::optional<std::string> unquote(std::string_view v, std::string& error) {
  if (v.empty() || v[0] != '"') {
    error = "a text must be in double quotes";
    return std::nullopt;
  }
  std::string out;
  size_t i = 1;
  for (; i < v.size() && v[i] != '"'; ++i) {
    if (v[i] != '\\') {
      out += v[i];
      continue;
    }
    // A backslash at the very end leaves the index at the size, so it is reported below as a
    // missing closing quote.
    if (++i >= v.size()) break;
    if (v[i] == 'x') {
      // Both digits must lie within the line before either is read. In "\x1B" the digits give 1
      // and 11, so 1 * 16 + 11 = 27 is appended; the index then moves over them and the loop steps
      // on to the closing quote.
      int h = i + 2 < v.size() ? hexDigit(v[i + 1]) : -1;
      int l = i + 2 < v.size() ? hexDigit(v[i + 2]) : -1;
      if (h < 0 || l < 0) {
        error = "\\x needs two hex digits";
        return std::nullopt;
      }
      out += char(h * 16 + l);
      i += 2;
    } else if (v[i] == '"' || v[i] == '\\') {
      out += v[i];
    } else {
      error = std::string("unknown escape \\") + v[i];
      return std::nullopt;
    }
  }
  if (i >= v.size()) {
    error = "the text has no closing quote";
    return std::nullopt;
  }
  std::string_view after = trim(v.substr(i + 1));
  if (!after.empty() && after[0] != '#') {
    error = "unexpected text after the closing quote";
    return std::nullopt;
  }
  return out;
}

// The value without a trailing comment (for words and numbers).
std::string_view word(std::string_view v) {
  // Cutting at the first # is right only for unquoted values; a quoted text may contain one, so
  // unquote finds its own end.
  size_t hash = v.find('#');
  return trim(hash == std::string_view::npos ? v : v.substr(0, hash));
}

// Matches the key exactly, case included, and stores a value only after it has passed its checks.
// A field given twice keeps the last value.
template <typename Record>
bool setField(const std::vector<Entry<Record>>& entries, Record& r, const Line& line,
              std::string& error) {
  for (const auto& e : entries) {
    if (line.key != e.name) continue;
    switch (e.kind) {
      case Kind::Text: {
        auto t = unquote(line.rest, error);
        if (!t) return false;
        if (t->size() > e.capacity) {
          error = std::string(e.name) + " holds at most " + std::to_string(e.capacity) + " characters";
          return false;
        }
        e.text(r) = *t;
        return true;
      }
      case Kind::Char: {
        auto t = unquote(line.rest, error);
        if (!t) return false;
        if (t->size() != 1) {
          error = std::string(e.name) + " is one character";
          return false;
        }
        e.number(r) = uint8_t((*t)[0]);
        return true;
      }
      case Kind::Number: {
        std::string_view w = word(line.rest);
        // The order of the tests matters: the digit and length limits come first, so std::stoi
        // never sees a sign, a word or a number too large for int, which would throw. 256 passes
        // them and fails the last test; 007 is accepted as 7.
        if (w.empty() || w.size() > 3 || w.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stoi(std::string(w)) > 255) {
          error = std::string(e.name) + " is a number from 0 to 255";
          return false;
        }
        e.number(r) = uint8_t(std::stoi(std::string(w)));
        return true;
      }
      case Kind::Flag: {
        std::string_view w = word(line.rest);
        if (w != "yes" && w != "no") {
          error = std::string(e.name) + " is yes or no";
          return false;
        }
        e.flag(r) = w == "yes";
        return true;
      }
    }
  }
  error = "unknown field " + line.key;
  return false;
}

// Takes the record as non-const because the accessors shared with setField return mutable
// references.
template <typename Record>
void printFields(std::string& out, const std::vector<Entry<Record>>& entries, Record& r,
                 const char* indent) {
  for (const auto& e : entries) {
    out += std::string(indent) + "# " + e.comment + "\n";
    std::string value;
    switch (e.kind) {
      case Kind::Text: value = quote(e.text(r)); break;
      case Kind::Char: value = quote(std::string(1, char(e.number(r)))); break;
      case Kind::Number: value = std::to_string(e.number(r)); break;
      case Kind::Flag: value = e.flag(r) ? "yes" : "no"; break;
    }
    std::string name = e.name;
    // Pads the name to 16 characters so values line up, but always leaves at least one blank,
    // since the parser splits the key at the first blank.
    name.resize(std::max<size_t>(name.size() + 1, 16), ' ');
    out += std::string(indent) + name + value + "\n";
  }
}

}  // namespace

// Resets the form first, so fields the text leaves out keep their defaults. On failure the form
// holds whatever was read before the bad line, and error names that line; on success error is not
// touched.
bool ParseFormText(std::string_view text, Form& form, std::string& error) {
  form = Form{};
  int lineNo = 0;
  bool inColumn = false;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    // A last line without a newline empties the view, which ends the loop.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    std::string_view l = trim(raw);
    if (l.empty() || l[0] == '#') continue;
    size_t sp = l.find_first_of(" \t");
    Line line{std::string(l.substr(0, sp)), sp == std::string_view::npos ? std::string_view{} : trim(l.substr(sp))};
    std::string why;
    if (line.key == "Column") {
      if (inColumn) return fail("Column inside a Column (missing End)");
      // Tested before the column is added, so 128 columns pass and the next is refused. This also
      // keeps the count within the byte it is stored in at the end.
      if (form.columns.size() == rpt::MaxColumns) return fail("more than 128 columns");
      form.columns.emplace_back();
      inColumn = true;
    } else if (line.key == "End") {
      if (!inColumn) return fail("End without Column");
      inColumn = false;
    } else if (line.key == "Signature") {
      if (inColumn) return fail("Signature inside a Column");
      auto s = unquote(line.rest, why);
      if (!s) return fail(why);
      if (*s != rpt::SignatureV280 && *s != rpt::SignatureV250)
        return fail("Signature is \"DBKIT RPT V2.80\" or \"DBKIT RPT V2.50\"");
      form.signature = *s;
    } else if (line.key == "ColumnCount") {
      // Printed for the reader; the count is that of the Column blocks.
    } else if (inColumn) {
      // The open block is always the last column, so its fields go to back().
      if (!setField(ColEntries(), form.columns.back(), line, why)) return fail(why);
    } else {
      if (!setField(DefEntries(), form.def, line, why)) return fail(why);
    }
  }
  // Reported with the number of the last line read, not that of the Column line left open.
  if (inColumn) return fail("the last Column has no End");
  form.def.ColumnCount = uint8_t(form.columns.size());
  return true;
}

std::string PrintFormText(const Form& form) {
  // Works on a copy because printFields needs a mutable record while the caller's form is const.
  Form f = form;
  std::string out;
  out += "# Report form (vendalux-form). Texts in double quotes, \\xNN for any byte;\n";
  out += "# numbers 0..255; flags yes or no. Printer codes: <n> sends the byte n.\n\n";
  out += "# \"DBKIT RPT V2.80\", or \"DBKIT RPT V2.50\" (no underline under headings)\n";
  out += "Signature       " + quote(f.signature) + "\n";
  printFields(out, DefEntries(), f.def, "");
  out += "# ColumnCount " + std::to_string(f.columns.size()) + " (the Column blocks below)\n";
  for (size_t i = 0; i < f.columns.size(); ++i) {
    // The number is a comment for the reader; the parser ignores whatever follows the word Column,
    // and the order of the blocks sets the order of the columns.
    out += "\nColumn  # " + std::to_string(i + 1) + "\n";
    printFields(out, ColEntries(), f.columns[i], "  ");
    out += "End\n";
  }
  return out;
}

}  // namespace vx::formtext
