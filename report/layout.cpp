// Report layout: page and column headings, detail and continuation lines,
// group headers and totals. Every line goes through the channel, which
// counts it and starts new pages.
#include <cmath>
#include <cstdio>

#include "platform/core/memory.h"
#include "platform/core/text.h"
#include "platform/entry/dates.h"
#include "report/run.h"

namespace vx::rpt {

namespace {

constexpr int HeadingLineCount = 3;
// Space kept after the left margin for the "* " of a deleted record. The record and total lines
// write these two characters as literals, so changing this number alone would shift the headings
// off their columns.
constexpr int DeletionMarkWidth = 2;
constexpr std::string_view EmptyDateText = "  /  /  ";
constexpr size_t DateColumnChars = 8;
constexpr size_t CenturyDateChars = 10;  // "12/31/1999", "1999/12/31"

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A date column shows a true date: the whole text where the column has
// room for it, else the date with a two-digit year ("12/31/99", not the
// first 8 characters "12/31/19"), whichever the national order.
std::string DateInColumn(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  // Past this test the text has exactly 10 characters, which the fixed positions below rely on.
  if (text.size() != CenturyDateChars) return std::string(text.substr(0, DateColumnChars));
  // Year first when the first four characters are the year's digits (or
  // the blanks of an empty date) and a separator follows them.
  const bool yearFirst =
      !isDigit(text[4]) && (isDigit(text[0]) || text[0] == ' ') && (isDigit(text[2]) || text[2] == ' ');
  // "1999/12/31" becomes "99/12/31" here; the other order, "12/31/1999", keeps its first six
  // characters and its last two and becomes "12/31/99".
  if (yearFirst) return std::string(text.substr(2));
  return std::string(text.substr(0, 6)) + std::string(text.substr(8));
}

namespace {
constexpr size_t MemoGroupDashes = 10;
constexpr uint8_t MemoEnd = 26, SoftReturn = 141;

std::string padCut(std::string_view t, size_t w) {
  std::string s(t.substr(0, w));
  s.resize(w, ' ');
  return s;
}

// A text longer than w is returned whole, so the result can be wider than the column.
std::string rightJustify(std::string_view t, size_t w) {
  if (t.size() >= w) return std::string(t);
  return std::string(w - t.size(), ' ') + std::string(t);
}

// Text with no digit other than 0 reads as zero (so do the '*' of a
// number too wide for its column).
bool readsAsZero(std::string_view t) {
  for (char c : t)
    if (c >= '1' && c <= '9') return false;
  return true;
}

// One segment of t wrapped at width w from position s (1-based); next is
// the position of the text still pending, 0 when none is.
struct Segment {
  std::string text;
  int next = 0;
};

// Breaks after the last blank that fits, or inside a word when there is none. "THE QUICK FOX" at
// width 6 gives "THE", "QUICK" and "FOX", padded to 6, with next at 5, 11 and 0. A pending next
// always lies beyond s, so repeated calls come to an end.
Segment wrapText(std::string_view t, int w, int s) {
  Segment seg;
  int len = int(t.size());
  if (w <= 0) return seg;  // a column of width 0 shows nothing, and never waits
  int d = s + w - 1;
  auto from = [&](int a, int b) {  // positions a..b inclusive
    if (a > len || b < a) return std::string();
    return std::string(t.substr(size_t(a - 1), size_t(std::min(b, len) - a + 1)));
  };
  if (d >= len) {
    seg.text = padCut(TrimRight(from(s, len)), size_t(w));
    return seg;
  }
  // The segment fills the column exactly and a blank follows it, so the next one starts after that
  // blank.
  if (t[size_t(d)] == ' ') {  // position d + 1
    seg.text = from(s, d);
    seg.next = d + 2;
  } else {
    int p = d;
    while (p >= s + 1 && t[size_t(p - 1)] != ' ') --p;
    // A blank at position s itself does not count as a break. With no later blank the word is
    // split at the column's edge: "ABCDEFGH" at width 3 starts with "ABC".
    int end = p >= s + 1 ? p : d;
    seg.text = padCut(from(s, end), size_t(w));
    seg.next = end + 1;
  }
  // Trailing blanks alone do not count as pending text, otherwise they would cause an empty
  // continuation line.
  if (seg.next > len || TrimRight(t.substr(size_t(seg.next - 1))).empty()) seg.next = 0;
  return seg;
}

}  // namespace

// --- numbers ----------------------------------------------------------

std::string ReportRun::thousands(std::string_view text) const {
  std::string t(Trim(text));
  size_t dot = t.find(env_.decimalSeparator);
  std::string intPart = t.substr(0, dot);
  std::string rest = dot == std::string::npos ? std::string() : t.substr(dot);
  std::string out;
  int copied = 0;
  // Copies from the right and puts a separator after every third character, the sign counted like
  // a digit.
  for (size_t i = intPart.size(); i-- > 0;) {
    out.insert(out.begin(), intPart[i]);
    if (++copied % 3 == 0) out.insert(out.begin(), env_.thousandsSeparator);
  }
  // A length divisible by three leaves a separator in front: "123456" gives ",123,456" and "-12"
  // gives ",-12". In "-123456" it lands behind the sign instead, as "-,123,456".
  if (!out.empty() && out[0] == env_.thousandsSeparator) out.erase(0, 1);
  else if (out.size() > 1 && out[0] == '-' && out[1] == env_.thousandsSeparator) out.erase(1, 1);
  return out + rest;
}

// The width is tested after the separators are in, so they can cause the overflow: 12345 with
// separators takes 6 characters and shows as "*****" in a column of 5. An integer field shows no
// decimals, whatever the column's Decimals says.
std::string ReportRun::numberText(const FormColumn& c, const Decimal& v, bool integer) {
  std::string t = integer ? v.fixed(0) : v.fixed(c.Decimals, env_.decimalSeparator);
  if (c.Thousands) t = thousands(t);
  if (t.size() > c.Width) t = std::string(c.Width, '*');
  if (c.BlankZero && readsAsZero(t)) t = std::string(c.Width, ' ');
  return rightJustify(t, c.Width);
}

// Unlike numberText this puts no '*' in place of a wide number: the total stays whole and pushes
// the columns after it to the right. BlankZero has no effect here, so a zero total is printed.
std::string ReportRun::formatTotal(const FormColumn& c, const Decimal& v) const {
  std::string t = rightJustify(v.fixed(c.Decimals, env_.decimalSeparator), c.Width);
  if (c.Thousands) t = rightJustify(thousands(t), c.Width);
  return t;
}

// --- headings -----------------------------------------------------------

void ReportRun::centred(std::string_view text) {
  std::string_view t = TrimRight(text);
  // On a page 80 wide with margins of 5 and 5, a text of 20 leaves room for 50, so 25 blanks
  // follow the margin. A text too wide gives a negative room and starts at the margin.
  int room = int(def_.PageWidth) - int(def_.MarginLeft) - int(def_.MarginRight) - int(t.size());
  std::string line(def_.MarginLeft, ' ');
  if (room / 2 > 0) line.append(size_t(room / 2), ' ');
  line += t;
  writeLine(line);
}

void ReportRun::headingLines(std::string_view text) {
  std::string t(TrimRight(text));
  if (t.empty() || t.back() != ';') t += ';';
  // Each pass writes the text before the first ';' and removes it. "A;;B" gives A, an empty line
  // and B. An empty text is a lone ";" by now and writes nothing.
  while (t.find(';') != std::string::npos && t != ";") {
    size_t semi = t.find(';');
    centred(t.substr(0, semi));
    t.erase(0, semi + 1);
  }
}

void ReportRun::pageHeading() {
  // The flag stays set while the heading's own lines go through writeLine. A nested call leaves it
  // set, and the outermost one clears it.
  bool outer = !inHeading_;
  inHeading_ = true;
  std::string margin(def_.MarginLeft, ' ');
  for (int i = 0; i < def_.TopLines; ++i) writeLine("");
  if (!def_.NoPageNumber) {
    writeLine(margin + "Page No. " + std::to_string(pageNumber_));
    writeLine(margin + Today() + " " + TimeOfDay());
    writeLine("");
  }
  writeCodes(ConvertCodes(def_.PageTopCodes));
  if (!opt_.HeadingText.empty()) headingLines(opt_.HeadingText);
  headingLines(def_.Heading);
  writeCodes(ConvertCodes(def_.HeadingEndCodes));
  if (!TrimRight(def_.PageTopCodes).empty() || !TrimRight(def_.Heading).empty() ||
      !TrimRight(def_.HeadingEndCodes).empty())
    writeLine("");
  columnHeadings();
  if (outer) inHeading_ = false;
}

void ReportRun::columnHeadings() {
  // The lines are kept after the first heading, so a later change to cols_ or def_ would not show
  // in them.
  if (!columnHeadingsMade_) {
    columnHeadingLines_ = makeColumnHeadings();
    columnHeadingsMade_ = true;
  }
  for (const Out& l : columnHeadingLines_) writeLine(l);
}

// The same lines head every page: made once a run.
std::vector<Out> ReportRun::makeColumnHeadings() const {
  std::string start = std::string(def_.MarginLeft, ' ') + std::string(DeletionMarkWidth, ' ');
  Out lines[HeadingLineCount];
  Out underline;
  for (Out& l : lines) l.text(start);
  underline.text(start);
  for (const FormColumn& c : cols_) {
    std::string heading = c.ColumnHeading;
    if (heading.find(';') == std::string::npos) heading += ';';
    size_t from = 0;
    // "Unit;Price" fills two lines and leaves the third blank; from becomes npos once the heading
    // is used up. Text after a third ';' is dropped.
    for (int k = 0; k < HeadingLineCount; ++k) {
      std::string segment;
      if (from != std::string::npos && from <= heading.size()) {
        size_t semi = heading.find(';', from);
        segment = heading.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
        from = semi == std::string::npos ? std::string::npos : semi + 1;
      }
      lines[k].codes(ConvertCodes(c.CodesBefore))
          .text(padCut(segment, c.Width))
          .text(std::string(c.Gap, ' '))
          .codes(ConvertCodes(c.CodesAfter));
    }
    underline.text(std::string(c.Width, char(def_.UnderlineChar))).text(std::string(c.Gap, ' '));
  }
  std::vector<Out> out;
  bool wroteHeading = false, underlineDone = false;
  // The underline takes the place of the first blank line and further blank lines are dropped. A
  // heading of one line is thus followed directly by its underline; when all three lines are
  // filled, the underline comes after the loop.
  for (Out& l : lines) {
    if (!l.blank()) {
      out.push_back(l);
      wroteHeading = true;
    } else if (!underlineDone) {
      if (!underline.blank()) out.push_back(underline);
      underlineDone = true;
    }
  }
  if (!underlineDone && !underline.blank()) out.push_back(underline);
  if (wroteHeading) out.push_back(Out());
  return out;
}

// --- records ------------------------------------------------------------

// A group field the table lacks turns its level off; a run without a
// screen of its own says why.
int ReportRun::bindGroupField(const std::string& name, std::string_view level) {
  if (TrimRight(name).empty()) return 0;
  int found = 0;
  // Field numbers start at 1, so 0 can mean no field. If several names match, the last one wins.
  for (int k = 1; k <= rows_.fieldCount(); ++k)
    if (SameFieldName(rows_.fieldName(k), name)) found = k;
  if (found == 0)
    tell(formName_ + ": the " + std::string(level) + " field \"" + name + "\" is not in " + rows_.fileName() +
         ", so the report has no " + std::string(level) + "s");
  return found;
}

bool ReportRun::prepareTotals() {
  for (const FormColumn& c : cols_) totals_ = totals_ || c.Total;
  groupField_ = bindGroupField(def_.GroupField, "group");
  subgroupField_ = bindGroupField(def_.SubgroupField, "subgroup");
  // The group fields are bound before this return because groups get their header lines even when
  // no column is totalled.
  if (!totals_) return true;
  haveSub_ = !TrimRight(def_.GroupField).empty();
  haveSubsub_ = !TrimRight(def_.SubgroupField).empty();
  // One accumulator for the grand total and one for each level the form names. The reservation
  // counts MaxColumns doubles for each, whatever the number of columns; the vectors below hold one
  // Decimal per column.
  size_t arrays = 1 + (haveSub_ ? 1 : 0) + (haveSubsub_ ? 1 : 0);
  totalsMemory_ = MemReservation(arrays * MaxColumns * sizeof(double));
  if (!totalsMemory_.ok()) return false;
  grand_.assign(cols_.size(), Decimal());
  if (haveSub_) sub_.assign(cols_.size(), Decimal());
  if (haveSubsub_) subsub_.assign(cols_.size(), Decimal());
  return true;
}

// The value is compared as text with that of the record before, so a group is a run of
// neighbouring records: a value that comes back later opens a new group.
std::string ReportRun::groupValue(int field) {
  if (field <= 0) return {};
  switch (rows_.fieldType(field)) {
    case 'N': {
      int dec = rows_.fieldDecimals(field);
      Decimal v = Decimal::Parse(rows_.numberText(field));
      if (dec == 0) return v.fixed(0);
      return rightJustify(v.fixed(dec, env_.decimalSeparator), size_t(rows_.fieldLength(field)));
    }
    case 'L': return rows_.logical(field) ? "T" : "F";
    // Every record gives the same dashes, so a memo field never separates groups.
    case 'M': return std::string(MemoGroupDashes, '-');
    default: return rows_.text(field);
  }
}

void ReportRun::printRecords() {
  if (!prepareTotals()) throw Abandon{};
  wrap_.assign(cols_.size(), 0);
  memoPending_.assign(cols_.size(), false);
  lineText_.assign(cols_.size(), std::string());
  colType_.assign(cols_.size(), 0);
  codesBefore_.clear();
  codesAfter_.clear();
  // Types and converted codes are looked up once here for the detail lines. A blank or missing
  // column keeps type 0, which also keeps it out of the memo loading below.
  for (size_t i = 0; i < cols_.size(); ++i) {
    const FormColumn& c = cols_[i];
    if (c.FieldRef > 0 && c.FieldRef <= MaxColumns) colType_[i] = rows_.fieldType(c.FieldRef);
    codesBefore_.push_back(ConvertCodes(c.CodesBefore));
    codesAfter_.push_back(ConvertCodes(c.CodesAfter));
  }
  std::string groupIndent(def_.MarginLeft > 0 ? def_.MarginLeft - 1 : 0, ' ');
  while (!rows_.eof()) {
    std::string group = groupValue(groupField_);
    std::string subgroup = groupValue(subgroupField_);
    // Handles a new subgroup inside the same group. When the group changes too, the block below
    // prints this total, so it comes out once and before the group's subtotal.
    if (subgroupField_ > 0 && subgroup != prevSub_ && group == prevGroup_ && !prevSub_.empty())
      printSubtotals(subsub_, "* Sub-subtotal *");
    if (groupField_ > 0 && group != prevGroup_) {
      if (subgroupField_ > 0 && !prevSub_.empty()) printSubtotals(subsub_, "* Sub-subtotal *");
      // An empty prevGroup_ means no group is open yet, so the first group prints no subtotal and
      // causes no page eject.
      if (!prevGroup_.empty()) {
        printSubtotals(sub_, "** Subtotal **");
        if (def_.EjectPerGroup) newPage();
      }
      prevGroup_ = group;
      // Cleared so that the new group writes its own subgroup header even if the subgroup value is
      // the same as before.
      prevSub_.clear();
      writeLine("");
      writeLine(groupIndent + "** " + std::string(TrimRight(def_.GroupLabel)) + " " + group);
      if (def_.DoubleSpace) writeLine("");
    }
    if (subgroupField_ > 0 && subgroup != prevSub_) {
      prevSub_ = subgroup;
      writeLine("");
      writeLine(groupIndent + "* " + std::string(TrimRight(def_.SubgroupLabel)) + " " + subgroup);
      if (def_.DoubleSpace) writeLine("");
    }
    // Loads each memo afresh with its read position at the start; appendColumn and
    // continuationLine then move that position on.
    for (size_t i = 0; i < cols_.size(); ++i)
      if (colType_[i] == 'M') memo_[cols_[i].FieldRef] = MemoState{rows_.memoText(cols_[i].FieldRef), 0};
    // Tested before detailLine, so that a record that could not be read does not reach the totals.
    if (rows_.failed()) throw RowsFailed{};
    // Needed for a summary report as well: formatting the columns is what adds the record to the
    // totals.
    Out& line = detailLine();
    if (!def_.SummaryOnly) {
      endAndWriteLine(line);
      while (anyPending()) writeLine(continuationLine());
      if (def_.DoubleSpace) writeLine("");
    }
    rows_.skip();
    // Tested before the loop asks for eof(), so that a failed read is not taken for the end of the
    // table.
    if (rows_.failed()) throw RowsFailed{};
  }
}

// wrap_ holds the position in lineText_ where a column goes on, 0 when that text is used up.
// memoPending_ says that a memo has more to read.
bool ReportRun::anyPending() const {
  for (size_t i = 0; i < cols_.size(); ++i)
    if (wrap_[i] != 0 || memoPending_[i]) return true;
  return false;
}

// Does more than format: it adds to the totals, reads on in the memo and sets the wrap state. It
// must therefore run once per column and record.
void ReportRun::appendColumn(size_t i, Out& line) {
  FormColumn& c = cols_[i];
  if (c.FieldRef == 0) {
    line.blanks(c.Width);
    return;
  }
  if (c.FieldRef > MaxColumns) {
    line.text(std::string(c.Width, '?'));
    return;
  }
  int k = c.FieldRef;
  switch (colType_[i]) {
    case 'D': {
      std::string shown = DateInColumn(rows_.textView(k), c.Width);
      std::string_view d = shown;
      // The empty date of any national format, not only "  /  /  ".
      if (c.BlankZero && (d == EmptyDateText || IsBlankDate(d))) d = {};
      // The date can still be 8 characters long in a narrower column, so it is cut again: width 5
      // shows "12/31". A blanked date leaves only the padding.
      line.text(std::string_view(d).substr(0, c.Width)).blanks(c.Width - std::min<size_t>(d.size(), c.Width));
      return;
    }
    case 'L': {
      bool v = rows_.logical(k);
      char shown = v ? 'T' : (c.BlankZero ? ' ' : 'F');
      int left = c.Width / 2;
      // Width 5 puts 2 blanks on each side of the letter; width 4 puts 2 before it and 1 after.
      int right = std::max(0, int(c.Width) - left - 1);
      line.blanks(size_t(left)).text(std::string_view(&shown, 1)).blanks(size_t(right));
      return;
    }
    case 'N': {
      Decimal v = Decimal::Parse(rows_.numberText(k));
      bool integer = rows_.fieldDecimals(k) == 0;
      // Integer fields are rounded before they are added. Other fields add their full value, so a
      // total can differ from the sum of the printed figures: 1.25 twice with one decimal prints
      // 1.3 and 1.3 but totals 2.5.
      if (integer) v = Decimal::Parse(v.fixed(0));
      if (c.Total) {
        // An empty vector means that this level of totals is off.
        if (!grand_.empty()) grand_[i] += v;
        if (!sub_.empty()) sub_[i] += v;
        if (!subsub_.empty()) subsub_[i] += v;
      }
      line.text(numberText(c, v, integer));
      return;
    }
    case 'M': {
      lineText_[i] = memoFinished(k) ? std::string() : readMemoLine(k);
      Segment s = wrapText(lineText_[i], c.Width, 1);
      wrap_[i] = s.next;
      memoPending_[i] = !memoFinished(k);
      if (TrimRight(lineText_[i]).empty())
        line.blanks(c.Width);
      else
        line.text(s.text);
      return;
    }
    default: {
      std::string_view t = TrimRight(rows_.textView(k));
      // A text that fits its column is the whole of its first segment.
      if (t.size() <= c.Width) {
        line.text(t).blanks(c.Width - t.size());
        return;
      }
      // The text is kept because continuationLine goes on in it from wrap_.
      lineText_[i] = rows_.text(k);
      Segment s = wrapText(lineText_[i], c.Width, 1);
      wrap_[i] = s.next;
      line.text(s.text);
      return;
    }
  }
}

Out& ReportRun::detailLine() {
  // The member line is reused, so the returned reference holds this record only until the next
  // call.
  Out& line = line_;
  line.clear();
  line.blanks(def_.MarginLeft).text(rows_.deleted() ? "* " : "  ");
  // appendColumn sets this state only for memos and for text too long for its column; the others
  // rely on the reset.
  for (size_t i = 0; i < cols_.size(); ++i) {
    wrap_[i] = 0;
    memoPending_[i] = false;
  }
  for (size_t i = 0; i < cols_.size(); ++i) {
    const FormColumn& c = cols_[i];
    line.codes(codesBefore_[i]);
    appendColumn(i, line);
    if (i + 1 < cols_.size()) line.blanks(c.Gap);
    line.codes(codesAfter_[i]);
  }
  // Cut first, as a line of at most 255 characters is built, so a cut
  // line loses its trailing blanks too.
  line.cut(MaxLine);
  line.trimRight();
  return line;
}

Out ReportRun::continuationLine() {
  Out line;
  line.text(std::string(def_.MarginLeft, ' ')).text("  ");
  for (size_t i = 0; i < cols_.size(); ++i) {
    const FormColumn& c = cols_[i];
    line.codes(ConvertCodes(c.CodesBefore));
    bool memo = c.FieldRef > 0 && c.FieldRef <= MaxColumns && rows_.fieldType(c.FieldRef) == 'M';
    // A column with nothing left still fills its width, so the columns after it stay in place.
    if (wrap_[i] == 0 && !memoPending_[i]) {
      line.text(std::string(c.Width, ' '));
    } else {
      // The current memo line has been shown in full, so the next one is read and wrapped from its
      // first character.
      if (memo && wrap_[i] == 0) {
        lineText_[i] = memoFinished(c.FieldRef) ? std::string() : readMemoLine(c.FieldRef);
        wrap_[i] = 1;
      }
      Segment s = wrapText(lineText_[i], c.Width, wrap_[i]);
      wrap_[i] = s.next;
      std::string t = s.text;
      // Continued text starts at the column's left edge, so the indent of a later memo line is
      // lost too. A text of blanks only becomes empty and is padded again.
      t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
      line.text(padCut(t, c.Width));
    }
    if (i + 1 < cols_.size()) line.text(std::string(c.Gap, ' '));
    line.codes(ConvertCodes(c.CodesAfter));
  }
  // Done after the whole line because the read position belongs to the field: a column further
  // right on the same memo may have read its last line.
  for (size_t i = 0; i < cols_.size(); ++i) {
    const FormColumn& c = cols_[i];
    if (c.FieldRef > 0 && c.FieldRef <= MaxColumns && rows_.fieldType(c.FieldRef) == 'M')
      memoPending_[i] = wrap_[i] != 0 || !memoFinished(c.FieldRef);
  }
  line.cut(MaxLine);
  line.trimRight();
  return line;
}

// A line of the memo from its read position: CR and soft returns are
// dropped, LF or the end mark ends the line. The whole line is kept, of
// any length (other programs write a paragraph as one line): its column
// wraps it, so nothing of it is lost.
std::string ReportRun::readMemoLine(int field) {
  MemoState& m = memo_[size_t(field)];
  std::string line;
  while (m.pos < m.text.size()) {
    uint8_t b = uint8_t(m.text[m.pos]);
    // The end mark is not stepped over, so memoFinished still finds it on later calls.
    if (b == MemoEnd) break;
    ++m.pos;
    if (b == '\r' || b == SoftReturn) continue;
    if (b == '\n') break;
    line += char(b);
  }
  return line;
}

bool ReportRun::memoFinished(int field) {
  const MemoState& m = memo_[size_t(field)];
  // True right after a final line feed, so a memo ending in one gets no extra empty line.
  return m.pos >= m.text.size() || uint8_t(m.text[m.pos]) == MemoEnd;
}

// --- totals ---------------------------------------------------------------

void ReportRun::printSubtotals(std::vector<Decimal>& acc, std::string_view caption) {
  if (!totals_ || acc.empty()) return;
  // With a page length of 66 a new page starts once 66 lines are counted; at 65 the caption still
  // goes on this page.
  if (paging_ && int(def_.PageLength) - pageLineCount_ < 1) newPage();
  writeLine(std::string(def_.MarginLeft > 0 ? def_.MarginLeft - 1 : 0, ' ') + std::string(caption));
  std::string line = std::string(def_.MarginLeft, ' ') + "  ";
  for (size_t i = 0; i < cols_.size(); ++i) {
    const FormColumn& c = cols_[i];
    line += c.Total ? formatTotal(c, acc[i]) : std::string(c.Width, ' ');
    if (i + 1 < cols_.size()) line += std::string(c.Gap, ' ');
  }
  writeLine(line);
  // Emptied for the next group. The grand total loses nothing, since appendColumn adds each value
  // to every level directly.
  std::fill(acc.begin(), acc.end(), Decimal());
}

void ReportRun::printGrandTotal() {
  if (!totals_) return;
  writeLine("");
  writeLine(std::string(def_.MarginLeft > 0 ? def_.MarginLeft - 1 : 0, ' ') + "*** Total ***");
  Out line;
  line.text(std::string(def_.MarginLeft, ' ')).text("  ");
  for (size_t i = 0; i < cols_.size(); ++i) {
    const FormColumn& c = cols_[i];
    line.codes(ConvertCodes(c.CodesBefore));
    // Uses the same widths and gaps as a detail line, and sends the column codes, which the
    // subtotal lines leave out.
    line.text(c.Total ? formatTotal(c, grand_[i]) : std::string(c.Width, ' '));
    if (i + 1 < cols_.size()) line.text(std::string(c.Gap, ' '));
    line.codes(ConvertCodes(c.CodesAfter));
  }
  writeLine(line);
}

void ReportRun::printFinalTotals() {
  // printRecords prints subtotals only when a value changes, so the last group is still open at
  // the end and is closed here, inner level first.
  if (groupField_ > 0) {
    if (subgroupField_ > 0) printSubtotals(subsub_, "* Sub-subtotal *");
    printSubtotals(sub_, "** Subtotal **");
  }
  printGrandTotal();
}

}  // namespace vx::rpt
