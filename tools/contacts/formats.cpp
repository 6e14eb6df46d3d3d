/*
 * Turns contacts into vCard 3.0, CSV and iCalendar text and reads vCards and CSV back. On the way
 * out a contact's memo is split so that labelled lines return to properties of their own, and
 * vCard and calendar lines are folded and ended in one helper. On the way in, bytes pass from an
 * input source through a line reader to a card or CSV reader, which hands over one contact per
 * call. Values that have no customer field travel as labelled lines beside the memo. The CSV
 * reader must be started before contacts are asked for, because its start decides what the columns
 * mean.
 */
#include "tools/contacts/formats.h"

#include <algorithm>

#include "platform/core/text.h"

namespace vx::contacts {

// Two entries share TEL: reading looks up the first entry of a property, while writing goes by the
// label and so tells Fax from Phone. Labels the readers use but this list lacks, such as
// "Department" or "PO box", stay ordinary note lines when a memo is written to a card.
const std::vector<MemoLabel> MemoLabels = {
    {"EMAIL", "E-mail"},  {"URL", "Web"},         {"TITLE", "Title"},           {"ROLE", "Role"},
    {"BDAY", "Birthday"}, {"NICKNAME", "Nickname"}, {"CATEGORIES", "Categories"}, {"TEL", "Phone"},
    {"TEL", "Fax"},       {"ADR", "Address"},
};

namespace {

constexpr size_t FoldOctets = 75;  // RFC 2426 and 5545: lines of at most 75 octets
constexpr std::string_view Crlf = "\r\n";
// Marks a property that carries a table field under its own name; the card reader strips it again
// to get the field back.
constexpr std::string_view PropertyPrefix = "X-VENDALUX-";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Bytes asked of the input source at a time, 65536; a source may deliver fewer.
constexpr size_t InputBlock = 1 << 16;
// What a card says that is no value of the customer: never reported.
constexpr const char* CardFrame[] = {"VERSION", "PRODID", "REV", "KIND", "N", "UID", "X-ABUID", "CLIENTPIDMAP"};

// True when the top two bits are 10: 0xA9 continues a character, while 0xC3 starts one and 0x41 is
// one by itself.
bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Folding comes before the CR LF, so the line end does not count toward the 75 octets.
void addLine(std::string& out, std::string_view line) {
  out += FoldLine(line);
  out += Crlf;
}

// Changes ASCII letters alone, so the bytes of longer UTF-8 characters pass through and the length
// stays the same.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// Keeps the length, which telNumber relies on: a position found in the lowered copy is used to cut
// the original.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// Takes off blanks and tabs but no line breaks; text made of blanks alone becomes empty.
std::string trim(std::string s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The fields WriteVCard puts into standard properties; it skips them when it writes the rest under
// the prefix. CardPerson is not among them, so the contact person goes out as a prefixed line if
// its field is in the list given.
bool carriedByCard(const std::string& field) {
  for (const char* f : {CardName, CardStreet, CardCity, CardState, CardZip, CardMainPhone, CardSecondPhone})
    if (field == f) return true;
  return false;
}

// A field name as an x-name (letters, digits and "-") and back: dBase
// names use "_", which vCard names may not.
std::string xName(const std::string& field) {
  // FIRST_NAME goes out as FIRST-NAME and fieldOfXName restores it. The round trip is exact for
  // names that hold no "-" of their own.
  std::string n = field;
  std::replace(n.begin(), n.end(), '_', '-');
  return n;
}
std::string fieldOfXName(const std::string& x) {
  std::string n = x;
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
}

// Gives the label of the first entry for the property, or null for one that is not listed. TEL and
// ADR have branches of their own in VCardReader::next and do not get this far.
const char* labelOf(const std::string& property) {
  for (const MemoLabel& m : MemoLabels)
    if (property == m.property) return m.label;
  return nullptr;
}

// Skipping empty parts keeps separators from doubling: "", "Given", "", "Family" joined by a blank
// give "Given Family".
std::string joinNonEmpty(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// One property after unfolding, as parseContentLine splits it. Quoted-printable and the character
// set are already undone in the value, but backslash escapes are not, because a caller may still
// have to cut it at semicolons.
struct ContentLine {
  std::string name;                 // upper case, group removed
  std::vector<std::string> types;   // TYPE values and bare parameters, upper case
  std::string value;                // still escaped
  bool latin1 = false;              // CHARSET=ISO-8859-1 (or windows-1252): bytes are code points
};

// vCard 2.1 writes values as quoted-printable (ENCODING=QUOTED-PRINTABLE,
// or the bare parameter), where "=" ends a line that goes on in the next.
bool isQuotedPrintable(std::string_view line) {
  // The search stops at the first colon, so a value that merely mentions the encoding does not
  // count.
  size_t colon = line.find(':');
  std::string head = UpperAscii(std::string(line.substr(0, colon)));
  return colon != std::string_view::npos && head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// The value of a hexadecimal digit in either case, or -1 for another character, which lets the
// decoder leave a stray "=" alone.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "=C3=A9" becomes the two bytes C3 A9. An "=" without two hexadecimal digits after it is copied
// as it stands.
std::string decodeQuotedPrintable(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    int hi = 0, lo = 0;
    // The length test comes first so that neither digit is read past the end; an escape that ends
    // the text still passes, as "=41" has i + 2 = 2 and size 3.
    if (v[i] == '=' && i + 2 < v.size() && (hi = hexDigit(v[i + 1])) >= 0 && (lo = hexDigit(v[i + 2])) >= 0) {
      out += char(hi * 16 + lo);
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

// Each byte is taken as the code point of the same number, so two UTF-8 bytes are enough for the
// upper half: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
std::string latin1ToUtf8(std::string_view v) {
  std::string out;
  for (unsigned char c : v) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// "item1.TEL;TYPE=WORK,VOICE:..." (parameter values may be quoted).
bool parseContentLine(const std::string& l, ContentLine& out) {
  // The value begins after the first colon outside quotes, as a quoted parameter may hold a colon
  // itself. A line without such a colon is refused.
  bool quoted = false;
  size_t colon = std::string::npos;
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i] == '"') quoted = !quoted;
    if (l[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) return false;
  std::string head = l.substr(0, colon);
  out.value = l.substr(colon + 1);
  std::vector<std::string> parts;
  size_t start = 0;
  quoted = false;
  // Running one step past the last character closes the final part without a semicolon after it,
  // and makes parts[0] exist even for an empty head.
  for (size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string name = UpperAscii(parts[0]);
  // The group before the dot ties properties of one card together and is not used here:
  // "item1.TEL" becomes "TEL".
  if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  out.name = name;
  out.types.clear();
  out.latin1 = false;
  for (size_t p = 1; p < parts.size(); ++p) {
    std::string param = parts[p];
    size_t eq = param.find('=');
    // A parameter without "=" is taken whole as a value, so vCard 2.1's "TEL;WORK" gives the same
    // type as "TEL;TYPE=WORK".
    std::string values = eq == std::string::npos ? param : param.substr(eq + 1);
    std::string key = eq == std::string::npos ? "" : UpperAscii(param.substr(0, eq));
    if (key == "CHARSET") {
      std::string cs = UpperAscii(param.substr(eq + 1));
      out.latin1 = cs == "ISO-8859-1" || cs == "WINDOWS-1252" || cs == "LATIN1";
    }
    // Tests the value alone, so both the ENCODING= form and the bare word are caught. Decoding
    // must come before unescaping, which the caller does later.
    if (UpperAscii(values) == "QUOTED-PRINTABLE") {
      out.value = decodeQuotedPrintable(out.value);
      continue;
    }
    // Of the named parameters, TYPE alone goes into the types; the character set was noted above
    // and the others are dropped.
    if (eq != std::string::npos && key != "TYPE") continue;
    size_t s = 0;
    // Cuts at commas even inside quotes and then removes the quotes, so TYPE="work,voice" and
    // TYPE=work,voice both give WORK and VOICE.
    for (size_t i = 0; i <= values.size(); ++i) {
      if (i == values.size() || values[i] == ',') {
        std::string v = values.substr(s, i - s);
        v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
        if (!v.empty()) out.types.push_back(UpperAscii(v));
        s = i + 1;
      }
    }
  }
  // Waits until the parameters are all seen: the bytes hidden in quoted-printable must be decoded
  // first, whichever order ENCODING and CHARSET stand in.
  if (out.latin1) out.value = latin1ToUtf8(out.value);
  return !out.name.empty();
}

// Undoes EscapeText; `split` also cuts at unescaped `;` (structured values).
std::vector<std::string> unescape(std::string_view v, bool split) {
  // Starts with one part, so callers may take the first element even of an empty value. With
  // split, "a\;b;c" gives "a;b" and "c": an escaped semicolon is text.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      // An escaped n in either case is a line break; another escaped character stands for itself.
      // A backslash that ends the value has nothing to escape and is kept by the last branch.
      parts.back() += (n == 'n' || n == 'N') ? '\n' : n;
    } else if (c == ';' && split) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string unescapeText(std::string_view v) { return unescape(v, false)[0]; }

// The type asked for must be in upper case, as parseContentLine stores them so.
bool hasType(const ContentLine& l, std::string_view t) {
  return std::find(l.types.begin(), l.types.end(), t) != l.types.end();
}

// ---- CSV writing ---------------------------------------------------------

bool needsQuotes(std::string_view v) { return v.find_first_of(",\"\r\n") != std::string_view::npos; }

// Line feeds become CR LF before the test for quotes, so a value of several lines gets quoted.
// Quotes inside are doubled: a "b", c is written as "a ""b"", c".
std::string csvValue(std::string_view v) {
  std::string crlf;
  for (char c : v) {
    if (c == '\n') crlf += Crlf;
    else crlf += c;
  }
  if (!needsQuotes(crlf)) return crlf;
  std::string q = "\"";
  for (char c : crlf) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// The memo split into its own text and the lines of kept values.
struct MemoParts {
  std::string note;
  std::vector<std::pair<std::string, std::string>> kept;  // property label, value
};

// Undoes MemoWithKeptValues for the labels a card has a place for. From "Call in May" and "Title:
// Buyer" on two lines the note keeps the first and the second becomes the pair Title, Buyer. The
// label must match exactly from the start of the line.
MemoParts splitMemo(const std::string& memo) {
  MemoParts p;
  std::vector<std::string> noteLines;
  size_t at = 0;
  // The comparison includes the end, so a memo that is empty or ends in a line break still yields
  // its last, empty line; trailing empty lines are dropped again below.
  while (at <= memo.size()) {
    size_t end = memo.find('\n', at);
    if (end == std::string::npos) end = memo.size();
    std::string line = memo.substr(at, end - at);
    at = end + 1;
    size_t colon = line.find(": ");
    std::string label = colon == std::string::npos ? "" : line.substr(0, colon);
    // Country and address extra are recognised apart from MemoLabels because they become parts of
    // the ADR property and not properties themselves.
    bool isKept = label == CountryLabel || label == AddressExtraLabel;
    for (const MemoLabel& m : MemoLabels) isKept |= label == m.label;
    if (isKept)
      p.kept.emplace_back(label, line.substr(colon + 2));
    else
      noteLines.push_back(line);
    if (end == memo.size()) break;
  }
  while (!noteLines.empty() && noteLines.back().empty()) noteLines.pop_back();
  // Blank lines between note lines survive; the ones at the end are already gone.
  for (size_t i = 0; i < noteLines.size(); ++i) p.note += (i ? "\n" : "") + noteLines[i];
  return p;
}

}  // namespace

// Appends the kept pairs as "label: value" lines in their order, with no blank line in front when
// the memo is empty. FitContact stores the result as the record's memo, and a later export finds
// the labels again through splitMemo.
std::string MemoWithKeptValues(const Contact& c) {
  std::string memo = c.memo;
  for (const auto& [label, value] : c.kept) {
    if (!memo.empty()) memo += "\n";
    memo += label + ": " + value;
  }
  return memo;
}

// The backslash is escaped too, so unescape can tell an original one from an added one. A carriage
// return is dropped, which makes CR LF a single \n.
std::string EscapeText(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\n': out += "\\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

// Cuts a long line into pieces that begin with a blank after the first, which logicalLine joins
// again. 200 ASCII octets give pieces of 75, 74 and 51, and a line of exactly 75 stays whole.
std::string FoldLine(std::string_view line) {
  std::string out;
  size_t room = FoldOctets;
  while (line.size() > room) {
    // The cut is where the next piece starts. If that byte continues a character, the cut moves
    // back to the character's first byte, so the whole character goes to the next line.
    size_t cut = room;
    // Never inside a UTF-8 character.
    while (cut > 0 && isContinuationByte(static_cast<unsigned char>(line[cut]))) --cut;
    if (cut == 0) cut = room;  // no character start at all: not UTF-8, cut anywhere
    out += line.substr(0, cut);
    out += Crlf;
    out += ' ';
    line.remove_prefix(cut);
    room = FoldOctets - 1;  // the leading blank counts
  }
  out += line;
  return out;
}

// Builds one card from the fields, the memo's note and its labelled lines. Fields in fieldNames
// that have no standard property and are not empty follow under the prefix, so reading the card
// restores them.
std::string WriteVCard(const Contact& c, const std::vector<std::string>& fieldNames) {
  std::string out;
  MemoParts memo = splitMemo(c.memo);
  // The first value kept under the label, or empty text when there is none.
  auto keptValue = [&](const char* label) {
    for (const auto& [l, v] : memo.kept)
      if (l == label) return v;
    return std::string();
  };
  addLine(out, "BEGIN:VCARD");
  addLine(out, "VERSION:3.0");
  if (!c.uid.empty()) addLine(out, "UID:" + c.uid);
  std::string name = EscapeText(c.get(CardName));
  addLine(out, "FN:" + name);
  // Version 3.0 demands the N property. The name is already in FN and ORG, so the five name parts
  // are left empty.
  addLine(out, "N:;;;;");
  // With ORG present the reader takes the name as the company's. FN repeats it and N is empty, so
  // no contact person is made up from them.
  if (!name.empty()) addLine(out, "ORG:" + name);
  std::string street = c.get(CardStreet), city = c.get(CardCity), state = c.get(CardState), zip = c.get(CardZip);
  std::string extra = keptValue(AddressExtraLabel), country = keptValue(CountryLabel);
  // Joining the six parts tests them all at once: one part with text is enough for an address
  // line.
  if (!(street + city + state + zip + extra + country).empty())
    addLine(out, "ADR;TYPE=WORK:;" + EscapeText(extra) + ";" + EscapeText(street) + ";" + EscapeText(city) + ";" +
                     EscapeText(state) + ";" + EscapeText(zip) + ";" + EscapeText(country));
  // The WORK type makes the reader choose this number as the main phone again. The second number
  // is written without a type and lands behind it.
  if (std::string p = c.get(CardMainPhone); !p.empty()) addLine(out, "TEL;TYPE=WORK,VOICE:" + EscapeText(p));
  if (std::string p = c.get(CardSecondPhone); !p.empty()) addLine(out, "TEL:" + EscapeText(p));
  if (!memo.note.empty()) addLine(out, "NOTE:" + EscapeText(memo.note));
  for (const auto& [label, value] : memo.kept) {
    // These two were already written as parts of the ADR line above.
    if (label == CountryLabel || label == AddressExtraLabel) continue;
    for (const MemoLabel& m : MemoLabels) {
      if (label != m.label) continue;
      std::string property = m.property;
      // Both phone labels lead to TEL, and this type is what lets the reader return the number to
      // the Fax label.
      if (label == std::string("Fax")) property += ";TYPE=FAX";
      // A further address was kept as one line of text, so it goes whole into the third of the
      // seven parts, the street.
      if (property == "ADR")
        addLine(out, "ADR:;;" + EscapeText(value) + ";;;;");
      else if (property == "CATEGORIES")
        addLine(out, property + ":" + value);  // the commas part the categories
      else
        addLine(out, property + ":" + EscapeText(value));
      break;
    }
  }
  for (const std::string& f : fieldNames) {
    if (carriedByCard(f)) continue;
    std::string v = c.get(f);
    if (!v.empty()) addLine(out, std::string(PropertyPrefix) + xName(f) + ":" + EscapeText(v));
  }
  addLine(out, "END:VCARD");
  return out;
}

std::string WriteVCards(const std::vector<Contact>& contacts, const std::vector<std::string>& fieldNames) {
  std::string out;
  for (const Contact& c : contacts) out += WriteVCard(c, fieldNames);
  return out;
}

// MemoColumn and UidColumn come last, after the fields; either name is enough for CsvReader::start
// to recognise the layout.
std::string CsvHeader(const std::vector<std::string>& fieldNames) {
  std::string out;
  for (const std::string& f : fieldNames) out += csvValue(f) + ",";
  out += std::string(MemoColumn) + "," + UidColumn + std::string(Crlf);
  return out;
}

// Values are matched to the header by position alone, so fieldNames must be the same list in the
// same order as for CsvHeader.
std::string CsvRow(const Contact& c, const std::vector<std::string>& fieldNames) {
  std::string out;
  for (const std::string& f : fieldNames) out += csvValue(c.get(f)) + ",";
  out += csvValue(c.memo) + "," + csvValue(c.uid);
  out += Crlf;
  return out;
}

std::string WriteCsv(const std::vector<Contact>& contacts, const std::vector<std::string>& fieldNames) {
  std::string out = CsvHeader(fieldNames);
  for (const Contact& c : contacts) out += CsvRow(c, fieldNames);
  return out;
}

// A calendar is this head once, then the events, then CalendarTail once; WriteCalendar does so for
// a list already in memory, and a caller may write the pieces one at a time.
std::string CalendarHead() {
  std::string out;
  addLine(out, "BEGIN:VCALENDAR");
  addLine(out, "VERSION:2.0");
  addLine(out, "PRODID:-//VENDALUX//vendalux-contacts//EN");
  addLine(out, "CALSCALE:GREGORIAN");
  return out;
}

// Expects the forms AppointmentOf produces: the date as YYYY-MM-DD, the time as HH:MM:SS or empty.
// The stamp is written as given, so it must already be in calendar form.
std::string WriteEvent(const Appointment& e, const std::string& stamp) {
  std::string out;
  // Takes year, month and day from positions 0, 5 and 8, leaving out the dashes. A date shorter
  // than eight characters makes substr throw, so an event without a date must not get here.
  std::string day = e.date.substr(0, 4) + e.date.substr(5, 2) + e.date.substr(8, 2);
  addLine(out, "BEGIN:VEVENT");
  addLine(out, "UID:" + EscapeText(e.uid));
  addLine(out, "DTSTAMP:" + stamp);
  // Without a time the start is a plain date, which calendars show as an event of the whole day.
  if (e.time.empty()) {
    addLine(out, "DTSTART;VALUE=DATE:" + day);
  } else {
    // A floating time: the appointment is at that hour wherever the
    // calendar is read, as the program itself keeps it.
    addLine(out, "DTSTART:" + day + "T" + e.time.substr(0, 2) + e.time.substr(3, 2) + e.time.substr(6, 2));
  }
  addLine(out, "SUMMARY:" + EscapeText(e.summary));
  if (!e.description.empty()) addLine(out, "DESCRIPTION:" + EscapeText(e.description));
  addLine(out, "END:VEVENT");
  return out;
}

std::string CalendarTail() {
  std::string out;
  addLine(out, "END:VCALENDAR");
  return out;
}

std::string WriteCalendar(const std::vector<Appointment>& events, const std::string& stamp) {
  std::string out = CalendarHead();
  for (const Appointment& e : events) out += WriteEvent(e, stamp);
  return out + CalendarTail();
}

// ---- reading ---------------------------------------------------------------

long TextInput::read(char* buffer, size_t n) {
  // Hands out the next bytes and moves the view past them, so a used-up text gives 0, which
  // LineReader takes as the end. The view owns nothing: the text must outlive the reader.
  n = std::min(n, text_.size());
  std::copy_n(text_.data(), n, buffer);
  text_.remove_prefix(n);
  return long(n);
}

// The next byte as 0 to 255, or -1 at the end of the input or after a failed read. The source is
// asked again when the current block is used up.
int LineReader::get() {
  if (at_ == buffer_.size()) {
    if (failed_) return -1;
    buffer_.resize(InputBlock);
    long n = in_.read(buffer_.data(), buffer_.size());
    // Remembered so that a source that has failed is not read again; later calls return -1 at
    // once.
    if (n < 0) failed_ = true;
    buffer_.resize(n > 0 ? size_t(n) : 0);
    at_ = 0;
    if (buffer_.empty()) return -1;
  }
  // Without the cast a byte 0xFF could come out as -1 and look like the end of the input.
  return static_cast<unsigned char>(buffer_[at_++]);
}

// Gives the next line without its line end, which may be LF, CR or CR LF. False means that no line
// is left; a last line without a line end still counts.
bool LineReader::next(std::string& line) {
  line.clear();
  if (!started_) {
    started_ = true;
    // Skips a UTF-8 byte order mark at the very start of the input. At the first byte that
    // differs, the loop gives back what it has consumed and stops.
    for (size_t i = 0; i < ByteOrderMark.size(); ++i) {
      int c = get();
      if (c < 0) return false;
      if (char(c) != ByteOrderMark[i]) {
        // The bytes that did match are put back as text together with the one that did not, so
        // nothing of an ordinary first line is lost.
        line.append(ByteOrderMark.substr(0, i));
        line += char(c);
        // The byte just read may itself end the line. The loop below will not see it again, so the
        // line is finished here.
        if (c == '\n' || c == '\r') {
          line.pop_back();
          pendingLf_ = c == '\r';
          ++line_;
          return true;
        }
        break;
      }
    }
  }
  // Tells a last line without a line end from no line at all; a first byte already taken by the
  // test for the mark counts as text.
  bool any = !line.empty();
  for (;;) {
    int c = get();
    if (c < 0) {
      if (!any) return false;
      ++line_;
      return true;
    }
    // A CR ends its line at once, without looking ahead, and the LF that may follow is swallowed
    // on the next call. So CR LF ends one line and not two, and at the end of the input it adds no
    // empty line.
    if (pendingLf_) {
      pendingLf_ = false;
      if (c == '\n') continue;  // the LF of a CR LF
    }
    if (c == '\n' || c == '\r') {
      pendingLf_ = c == '\r';
      ++line_;
      return true;
    }
    line += char(c);
    any = true;
  }
}

// Joins the physical lines of one property. Whether a property goes on shows in the line after it,
// so one line is read ahead and, if it starts something new, kept for the next call.
bool VCardReader::logicalLine(std::string& line, int& lineNo) {
  if (!haveAhead_) {
    if (!lines_.next(ahead_)) return false;
    aheadNo_ = lines_.lineNo();
    haveAhead_ = true;
  }
  line = ahead_;
  // The number of the first physical line, so a problem in a folded property is reported where the
  // property begins.
  lineNo = aheadNo_;
  haveAhead_ = false;
  std::string l;
  while (lines_.next(l)) {
    // Unfolding: a line starting with a blank or a tab continues the one before.
    if (!l.empty() && (l[0] == ' ' || l[0] == '\t')) {
      // One blank is the fold mark; further ones belong to the text. "ab" followed by a line of
      // two blanks and "cd" gives "ab cd".
      line += l.substr(1);
    } else if (line.ends_with('=') && isQuotedPrintable(line)) {
      line.pop_back();  // a quoted-printable soft line break
      line += l;
    } else {
      ahead_ = l;
      aheadNo_ = lines_.lineNo();
      haveAhead_ = true;
      break;
    }
  }
  return true;
}

namespace {

// A vCard 4.0 "tel:" URI as the number and its extension.
std::string telNumber(std::string v, std::string& extension) {
  // Turns "tel:5550100;ext=12" into "5550100" and sets the extension to "12". A value without the
  // scheme is treated alike, and without ext= the extension is left as it was.
  if (lower(v.substr(0, 4)) == "tel:") v = v.substr(4);
  size_t semi = v.find(';');
  if (semi != std::string::npos) {
    std::string params = v.substr(semi + 1);
    v = v.substr(0, semi);
    size_t ext = lower(params).find("ext=");
    // The count runs to the next semicolon. If there is none, the subtraction leaves a huge count
    // and substr stops at the end of the text.
    if (ext != std::string::npos) extension = params.substr(ext + 4, params.find(';', ext) - ext - 4);
  }
  return v;
}

std::string personOfN(const std::string& value) {
  std::vector<std::string> n = unescape(value, true);
  // N holds family, given, middle, prefix and suffix in that order. Filling up to five makes the
  // indexes below valid for a short value, and "Family;Given;;Prefix" reads "Prefix Given Family".
  n.resize(5);
  return joinNonEmpty({n[3], n[1], n[2], n[0], n[4]}, " ");
}

}  // namespace

// Reads up to the next END and returns true with the card filled. False means the input has run
// out; what card then holds is no finished contact.
bool VCardReader::next(Contact& card, std::vector<ReadProblem>& problems) {
  bool inCard = false;
  std::vector<std::string> phones;
  // Phones and names wait here until END, because properties may come in any order and the choice
  // among them needs the whole card.
  std::string mainPhone, fn, person;
  bool haveOrg = false, haveAdr = false;
  std::string l;
  int lineNo = 0;
  while (logicalLine(l, lineNo)) {
    if (l.empty()) continue;
    ContentLine cl;
    if (!parseContentLine(l, cl)) {
      // Lines outside a card are passed over silently; inside one, a line that cannot be split is
      // reported and the card goes on.
      if (inCard) problems.push_back({number_, "line " + std::to_string(lineNo) + " is not a vCard property"});
      continue;
    }
    const std::string& value = cl.value;
    if (cl.name == "BEGIN" && upper(value) == "VCARD") {
      // The unfinished card is given up and a new one begins. The report comes before number_ is
      // raised, so it names the card that was left open.
      if (inCard) problems.push_back({number_, "the card has no END:VCARD"});
      inCard = true;
      card = Contact{};
      card.origin = ++number_;
      phones.clear();
      mainPhone.clear(), fn.clear(), person.clear();
      haveOrg = haveAdr = false;
      continue;
    }
    if (!inCard) continue;
    Contact& c = card;
    if (cl.name == "END") {
      // The phone marked WORK (VOICE) is the main one; the others follow.
      if (mainPhone.empty() && !phones.empty()) {
        // No phone was marked WORK, so the first one listed moves up. With a home, a work and a
        // mobile number in that order, the work number is the main one, home the second, and
        // mobile goes to the kept values.
        mainPhone = phones.front();
        phones.erase(phones.begin());
      }
      if (!mainPhone.empty()) c.fields[CardMainPhone] = mainPhone;
      if (!phones.empty()) c.fields[CardSecondPhone] = phones.front();
      for (size_t i = 1; i < phones.size(); ++i) c.kept.emplace_back("Phone", phones[i]);
      // Without a company the person is the customer: FN is the name, or the one built from N when
      // FN is empty.
      if (!haveOrg) {
        if (fn.empty()) fn = person;
        c.fields[CardName] = fn;
      } else if (!c.fields.count(CardPerson)) {
        // A person's card at a company: the person is the first contact.
        std::string who = !fn.empty() && fn != c.fields[CardName] ? fn : person;
        // Set when the card did not carry this field itself under the prefix. An FN that repeats
        // the company's name says nothing about a person, so the name from N serves instead.
        if (!who.empty()) c.fields[CardPerson] = who;
      }
      return true;
    }
    if (cl.name == "FN") {
      fn = unescapeText(value);
    } else if (cl.name == "N") {
      person = personOfN(value);
    } else if (cl.name == "UID") {
      c.uid = unescapeText(value);
      // Removes the nine characters of the URI prefix, so the same identity is equal in both
      // spellings.
      if (lower(c.uid.substr(0, 9)) == "urn:uuid:") c.uid = c.uid.substr(9);
    } else if (cl.name == "ORG") {
      std::vector<std::string> org = unescape(value, true);
      // The first part is the company and the rest are its units: "Firm;Sales;West" gives the name
      // "Firm" and the department "Sales, West".
      if (!org[0].empty()) {
        c.fields[CardName] = org[0];
        haveOrg = true;
      }
      org.erase(org.begin());
      if (std::string unit = joinNonEmpty(org, ", "); !unit.empty()) c.kept.emplace_back("Department", unit);
    } else if (cl.name == "ADR") {
      std::vector<std::string> a = unescape(value, true);
      // The seven parts are PO box, extended address, street, city, region, postal code and
      // country. A value with fewer is filled up with empty ones.
      a.resize(7);
      // The customer has fields for one address: the first ADR of the card fills them, and later
      // ones become a single kept line each.
      if (haveAdr) {
        c.kept.emplace_back("Address", joinNonEmpty({a[0], a[1], a[2], a[3], a[4], a[5], a[6]}, ", "));
        continue;
      }
      haveAdr = true;
      if (!a[0].empty()) c.kept.emplace_back("PO box", a[0]);
      if (!a[1].empty()) c.kept.emplace_back(AddressExtraLabel, a[1]);
      c.fields[CardStreet] = a[2];
      c.fields[CardCity] = a[3];
      c.fields[CardState] = a[4];
      c.fields[CardZip] = a[5];
      if (!a[6].empty()) c.kept.emplace_back(CountryLabel, a[6]);
    } else if (cl.name == "TEL") {
      std::string extension;
      std::string p = telNumber(unescapeText(value), extension);
      // The number is repeated beside its extension, so the memo line still says which phone it
      // belongs to.
      if (!extension.empty()) c.kept.emplace_back("Extension", p + " ext. " + extension);
      // Tested before WORK, or a number marked both WORK and FAX would become the main phone.
      if (hasType(cl, "FAX")) {
        c.kept.emplace_back("Fax", p);
      } else if (mainPhone.empty() && hasType(cl, "WORK")) {
        mainPhone = p;
      } else {
        phones.push_back(p);
      }
    } else if (cl.name == "NOTE") {
      // Several notes in one card become one memo, each starting on a new line.
      c.memo = c.memo.empty() ? unescapeText(value) : c.memo + "\n" + unescapeText(value);
    } else if (cl.name.starts_with(PropertyPrefix)) {
      // The name was put in upper case when the line was parsed, so the field name comes out in
      // capitals whatever the card wrote.
      c.fields[fieldOfXName(cl.name.substr(PropertyPrefix.size()))] = unescapeText(value);
    } else if (const char* label = labelOf(cl.name)) {
      // Categories stay escaped because their plain commas separate the values; WriteVCard
      // likewise writes them without escaping.
      c.kept.emplace_back(label, cl.name == "CATEGORIES" ? value : unescapeText(value));
    } else if (std::find(std::begin(CardFrame), std::end(CardFrame), cl.name) == std::end(CardFrame) &&
               !value.empty()) {
      // Collects the names of properties that have a value but no place in a contact, so that the
      // caller can tell what was not taken over.
      c.leftOut.push_back(cl.name);
    }
  }
  if (inCard) problems.push_back({number_, "the card has no END:VCARD"});
  return false;
}

std::vector<Card> ReadVCards(std::string_view text, std::vector<ReadProblem>& problems) {
  TextInput in(text);
  VCardReader reader(in);
  std::vector<Card> cards;
  // One contact serves for the whole loop: next() assigns a fresh one at BEGIN, so it may be moved
  // from after each card.
  Contact c;
  while (reader.next(c, problems)) cards.push_back({std::move(c)});
  return cards;
}

// ---- CSV reading -----------------------------------------------------------

namespace {

// What a column holds. Addresses and phones come in groups: the address
// whose parts fill the fields is the first group with any part, by the
// order of AddressGroup; the phones go to the fields by PhoneRank.
enum Role {
  // Being 0, this is also what plain zero codes mean. A column that keeps it is listed in leftOut
  // when it holds a value.
  Unknown,
  Ignored,  // the kind or label of the column beside it
  TableField,
  Memo,
  Uid,
  Company,
  FullName,
  NamePrefix,
  Given,
  Middle,
  Family,
  NameSuffix,
  Phone,
  Fax,
  Email,
  Web,
  Title,
  Department,
  Birthday,
  BirthYear,
  BirthMonth,
  BirthDay,
  Nickname,
  Categories,
  Notes,
  Street,
  Street2,
  PoBox,
  City,
  State,
  Zip,
  Country,
  Extended,
  Formatted,
};

// Roles are stored as role + group x 64 + rank x 4096.
constexpr int GroupUnit = 64, RankUnit = 4096;
// The values are an order of preference, since mapRow walks the groups from low to high: business,
// then the numbered ones in 1 to 19, then home, then other.
enum AddressGroup { Business = 0, Numbered = 1, Home = 20, Other = 21 };
// Lower ranks come first when the fields are filled. The numbered phones share one rank and so
// keep the order of their columns.
enum PhoneRank { WorkPhone = 0, NumberedPhone = 1, HomePhone = 20, MobilePhone = 21, OtherPhone = 22 };

struct ForeignColumn {
  const char* header;  // lower case
  int role;
};

// Packs three numbers into one code that mapRow takes apart: City is 28 and Home 20, so at(City,
// Home) is 28 + 20 x 64 = 1308. It works as long as roles and groups stay below 64.
int at(Role r, int group = 0, int rank = 0) { return r + group * GroupUnit + rank * RankUnit; }

// The published header names of the Google Contacts (both of its
// layouts), Outlook and Thunderbird exports, numbered columns aside.
const std::vector<ForeignColumn>& ForeignColumns() {
  // Built once, at the first call. Headers must be in lower case, as foreignRole compares them
  // with a lowered header, and of two equal ones the first would win.
  static const std::vector<ForeignColumn> columns = {
      {"name", FullName}, {"display name", FullName}, {"file as", Ignored},
      {"given name", Given}, {"first name", Given}, {"additional name", Middle}, {"middle name", Middle},
      {"family name", Family}, {"last name", Family}, {"name prefix", NamePrefix}, {"title", NamePrefix},
      {"name suffix", NameSuffix}, {"suffix", NameSuffix}, {"nickname", Nickname},
      {"company", Company}, {"organization", Company}, {"organization name", Company},
      {"organization title", Title}, {"job title", Title}, {"organization department", Department},
      {"department", Department}, {"birthday", Birthday}, {"birth year", BirthYear},
      {"birth month", BirthMonth}, {"birth day", BirthDay}, {"notes", Notes},
      {"categories", Categories}, {"group membership", Categories}, {"labels", Categories},
      {"e-mail address", Email}, {"e-mail 2 address", Email}, {"e-mail 3 address", Email},
      {"primary email", Email}, {"secondary email", Email}, {"web page", Web}, {"web page 1", Web},
      {"web page 2", Web}, {"e-mail display name", Ignored}, {"e-mail 2 display name", Ignored},
      {"e-mail 3 display name", Ignored}, {"e-mail type", Ignored}, {"e-mail 2 type", Ignored},
      {"e-mail 3 type", Ignored},
      {"business phone", at(Phone, 0, WorkPhone)}, {"business phone 2", at(Phone, 0, WorkPhone)},
      {"company main phone", at(Phone, 0, WorkPhone)}, {"work phone", at(Phone, 0, WorkPhone)},
      {"primary phone", at(Phone, 0, WorkPhone)}, {"home phone", at(Phone, 0, HomePhone)},
      {"home phone 2", at(Phone, 0, HomePhone)}, {"mobile phone", at(Phone, 0, MobilePhone)},
      {"mobile number", at(Phone, 0, MobilePhone)}, {"other phone", at(Phone, 0, OtherPhone)},
      {"pager", at(Phone, 0, OtherPhone)}, {"pager number", at(Phone, 0, OtherPhone)},
      {"car phone", at(Phone, 0, OtherPhone)}, {"assistant's phone", at(Phone, 0, OtherPhone)},
      {"business fax", Fax}, {"home fax", Fax}, {"other fax", Fax}, {"fax number", Fax},
      {"business street", at(Street, Business)}, {"business street 2", at(Street2, Business)},
      {"business street 3", at(Street2, Business)}, {"business city", at(City, Business)},
      {"business state", at(State, Business)}, {"business postal code", at(Zip, Business)},
      {"business country/region", at(Country, Business)}, {"business po box", at(PoBox, Business)},
      {"work address", at(Street, Business)}, {"work address 2", at(Street2, Business)},
      {"work city", at(City, Business)}, {"work state", at(State, Business)},
      {"work zipcode", at(Zip, Business)}, {"work country", at(Country, Business)},
      {"home street", at(Street, Home)}, {"home street 2", at(Street2, Home)},
      {"home street 3", at(Street2, Home)}, {"home city", at(City, Home)}, {"home state", at(State, Home)},
      {"home postal code", at(Zip, Home)}, {"home country/region", at(Country, Home)},
      {"home address", at(Street, Home)}, {"home address 2", at(Street2, Home)},
      {"home zipcode", at(Zip, Home)}, {"home country", at(Country, Home)},
      {"home po box", at(PoBox, Home)}, {"other street", at(Street, Other)},
      {"other city", at(City, Other)}, {"other state", at(State, Other)},
      {"other postal code", at(Zip, Other)}, {"other country/region", at(Country, Other)},
  };
  return columns;
}

// Google's numbered columns: "Phone 1 - Value", "Address 2 - City", ...
int numberedRole(const std::string& h) {
  // Takes "phone 2 - value" apart into the kind "phone", the number 2 and the part "value". A
  // header of another shape is Unknown.
  size_t dash = h.find(" - ");
  if (dash == std::string::npos) return Unknown;
  std::string head = h.substr(0, dash), part = h.substr(dash + 3);
  size_t space = head.rfind(' ');
  if (space == std::string::npos) return Unknown;
  std::string kind = head.substr(0, space), number = head.substr(space + 1);
  // At most two digits are accepted, which also keeps std::stoi within its range.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 2)
    return Unknown;
  int n = std::stoi(number);
  if (part == "type" || part == "label") return Ignored;
  if (kind == "e-mail" && part == "value") return Email;
  if (kind == "website" && part == "value") return Web;
  if (kind == "phone" && part == "value") return at(Phone, 0, NumberedPhone);
  if (kind == "organization") {
    // The first organization alone names the company; the names of others are ignored and so not
    // reported as left out.
    if (part == "name") return n == 1 ? Company : Ignored;
    if (part == "title") return Title;
    if (part == "department") return Department;
    return Ignored;
  }
  if (kind == "address") {
    // Address 1 is group 1 and address 2 is group 2; from 19 on they share group 19, so that a
    // numbered address stays ahead of the home group.
    int g = std::min(Numbered + n - 1, Home - 1);
    if (part == "street") return at(Street, g);
    if (part == "city") return at(City, g);
    if (part == "po box") return at(PoBox, g);
    if (part == "region") return at(State, g);
    if (part == "postal code") return at(Zip, g);
    if (part == "country") return at(Country, g);
    if (part == "extended address") return at(Extended, g);
    if (part == "formatted") return at(Formatted, g);
  }
  return Unknown;
}

int foreignRole(const std::string& header) {
  // The fixed names are tried before the numbered pattern; blanks around the header and its case
  // do not matter.
  std::string h = lower(trim(header));
  for (const ForeignColumn& c : ForeignColumns())
    if (h == c.header) return c.role;
  return numberedRole(h);
}

// abook's "csv" output: no header, these five columns.
constexpr int AbookColumns = 5;
const int AbookRoles[AbookColumns] = {FullName, Email, at(Phone, 0, WorkPhone), Notes, Nickname};

bool looksLikeAbook(const std::vector<std::string>& first) {
  // Such a file has no header to go by, so its first row is judged: five values, a name in the
  // first, and a second that is empty or holds an "@".
  return first.size() == AbookColumns && !first[0].empty() &&
         (first[1].empty() || first[1].find('@') != std::string::npos);
}

// Google joins several values of one column with " ::: ".
std::vector<std::string> values(const std::string& v) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    // Cuts at the colons alone and trims the pieces, so blanks around them are optional. Empty
    // pieces are dropped.
    size_t sep = v.find(":::", at);
    std::string one = trim(v.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
    if (!one.empty()) out.push_back(one);
    if (sep == std::string::npos) break;
    at = sep + 3;
  }
  return out;
}

}  // namespace

std::string CsvReader::KnownHeaders() {
  return "the table's field names with MEMO and UID, or the headers of Google Contacts (Name, Given Name, "
         "Family Name, Organization 1 - Name, Phone 1 - Value, E-mail 1 - Value, Address 1 - Street, Notes, "
         "...), Outlook (First Name, Last Name, Company, Business Phone, Business Street, Business City, "
         "E-mail Address, Notes, ...) and Thunderbird (Display Name, Primary Email, Work Phone, Work Address, "
         "Organization, Notes, ...), or abook's five columns without a header";
}

// Reads one record, which may span several physical lines when a quoted value holds line breaks.
// False means no line was left; an unclosed quote is reported through the flag and the return is
// still true.
bool CsvReader::row(std::vector<std::string>& out, int& lineNo, bool& unclosed) {
  out.clear();
  unclosed = false;
  std::string line;
  if (!lines_.next(line)) return false;
  // Taken before further lines are read, so a record of several lines is reported by its first.
  lineNo = lines_.lineNo();
  std::string value;
  bool quoted = false, wasQuoted = false;
  for (;;) {
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (quoted) {
        if (c == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            // Two quotes inside a quoted value stand for one; a single one closes the value.
            value += '"';
            ++i;
          } else {
            quoted = false;
          }
        } else {
          value += c;
        }
      } else if (c == '"' && value.empty() && !wasQuoted) {
        // A quote opens a value just at its very start. In 5" pipe it is ordinary text.
        quoted = wasQuoted = true;
      } else if (c == ',') {
        out.push_back(value);
        value.clear();
        wasQuoted = false;
      } else {
        value += c;
      }
    }
    if (!quoted) break;
    // A line break inside a quoted value is kept as "\n".
    if (!lines_.next(line)) {
      unclosed = true;
      break;
    }
    value += '\n';
  }
  // No comma follows the last value, so it is added here. A blank line therefore gives a single
  // empty value, which start() and next() recognise and skip.
  out.push_back(value);
  return true;
}

// Reads the first row that is not blank and gives each column a role; next() depends on these
// roles. False when there is no row or no column could be recognised.
bool CsvReader::start(const std::vector<std::string>& fieldNames, std::vector<std::string>& header) {
  header.clear();
  std::vector<std::string> first;
  bool unclosed = false;
  int lineNo = 0;
  do {
    if (!row(first, lineNo, unclosed)) return false;
  } while (first.size() == 1 && first[0].empty());  // blank lines are no rows
  header = first;
  roles_.assign(first.size(), Unknown);
  bool known = false;
  bool ours = false;
  for (size_t k = 0; k < first.size(); ++k) {
    std::string h = upper(trim(first[k]));
    bool isField = fieldNames.empty() ? true
                                      : std::find(fieldNames.begin(), fieldNames.end(), h) != fieldNames.end();
    // Settled over the whole header before any role is given: one column of the table's own makes
    // the file ours, and foreign names are then not looked up, even where a header could mean
    // either.
    if (h == MemoColumn || h == UidColumn || (!fieldNames.empty() && isField)) ours = true;
  }
  for (size_t k = 0; k < first.size(); ++k) {
    std::string h = upper(trim(first[k]));
    if (h == MemoColumn) roles_[k] = Memo;
    else if (h == UidColumn) roles_[k] = Uid;
    else if (ours && (fieldNames.empty() || std::find(fieldNames.begin(), fieldNames.end(), h) != fieldNames.end()))
      roles_[k] = TableField;
    else if (!ours) roles_[k] = foreignRole(first[k]);
    if (roles_[k] != Unknown) known = true;
  }
  if (!known && fieldNames.empty()) {  // the field names are not known: every column is taken for one
    std::fill(roles_.begin(), roles_.end(), int(TableField));
    known = !first.empty();
  }
  if (!known && looksLikeAbook(first)) {
    // This first row is data and not a header, so it is held back for next() to deliver. The
    // header_ member is not filled here; mapRow can do without it, as none of these roles is
    // TableField.
    roles_.assign(AbookRoles, AbookRoles + AbookColumns);
    header.assign(AbookColumns, "");
    pending_ = first;
    pendingLine_ = lineNo;
    havePending_ = true;
    return true;
  }
  for (std::string& h : header) h = trim(h);
  header_ = header;
  // Table field names become keys of the contact and must be in capitals; foreign headers keep
  // their spelling for the report of columns left out.
  for (size_t k = 0; k < header_.size(); ++k)
    if (roles_[k] == TableField) header_[k] = upper(header_[k]);
  return known;
}

// Works in two steps: the columns are first gathered by role, then company, person, phones and
// addresses are chosen from what was found, so the order of the columns does not decide between
// roles.
void CsvReader::mapRow(const std::vector<std::string>& v, Contact& c) const {
  std::string company, full, prefix, given, middle, family, suffix, year, month, day;
  std::vector<std::pair<int, std::string>> phones;  // rank, number
  struct Address {
    std::string street, street2, poBox, city, state, zip, country, extended, formatted;
    bool any() const { return !(street + street2 + poBox + city + state + zip + country + extended).empty(); }
  };
  // Sorted by group number, so walking it visits the addresses in the order of preference.
  std::map<int, Address> addresses;
  for (size_t k = 0; k < v.size() && k < roles_.size(); ++k) {
    const std::string& value = v[k];
    int code = roles_[k];
    // Undoes at(): 1308 gives role 28, group 20 and rank 0.
    int role = code % GroupUnit, group = (code / GroupUnit) % (RankUnit / GroupUnit), rank = code / RankUnit;
    if (role == TableField) {
      // A table field is taken as written, blanks and empty values included, unlike the trimmed
      // foreign columns below.
      c.fields[header_[k]] = value;
      continue;
    }
    if (role == Memo) {
      c.memo = value;
      continue;
    }
    std::string t = trim(value);
    if (t.empty()) continue;
    // Creates an entry even for a column that is no address, under group 0; entries that stay
    // empty are skipped at the end.
    Address& a = addresses[group];
    switch (role) {
      case Uid: c.uid = t; break;
      case Company: company = t; break;
      case FullName: full = t; break;
      case NamePrefix: prefix = t; break;
      case Given: given = t; break;
      case Middle: middle = t; break;
      case Family: family = t; break;
      case NameSuffix: suffix = t; break;
      case Phone:
        // Several numbers in one column share its rank and keep their order.
        for (const std::string& p : values(t)) phones.emplace_back(rank, p);
        break;
      case Fax: c.kept.emplace_back("Fax", t); break;
      case Email:
        for (const std::string& e : values(t)) c.kept.emplace_back("E-mail", e);
        break;
      case Web:
        for (const std::string& w : values(t)) c.kept.emplace_back("Web", w);
        break;
      case Title: c.kept.emplace_back("Title", t); break;
      case Department: c.kept.emplace_back("Department", t); break;
      case Birthday: c.kept.emplace_back("Birthday", t); break;
      case BirthYear: year = t; break;
      case BirthMonth: month = t; break;
      case BirthDay: day = t; break;
      case Nickname: c.kept.emplace_back("Nickname", t); break;
      case Categories: c.kept.emplace_back("Categories", t); break;
      case Notes: c.memo = c.memo.empty() ? value : c.memo + "\n" + value; break;
      case Street: a.street = t; break;
      case Street2: a.street2 = a.street2.empty() ? t : a.street2 + ", " + t; break;
      case PoBox: a.poBox = t; break;
      case City: a.city = t; break;
      case State: a.state = t; break;
      case Zip: a.zip = t; break;
      case Country: a.country = t; break;
      case Extended: a.extended = t; break;
      case Formatted: a.formatted = t; break;
      case Ignored: break;
      default: c.leftOut.push_back(header_.empty() || header_[k].empty() ? "column " + std::to_string(k + 1)
                                                                           : header_[k]);
    }
  }
  if (!year.empty() || !month.empty() || !day.empty()) c.kept.emplace_back("Birthday", joinNonEmpty({year, month, day}, "-"));
  std::string person = !full.empty() ? full : joinNonEmpty({prefix, given, middle, family, suffix}, " ");
  // The company is the customer's name; without one the person takes that place, and is recorded
  // as the contact person too.
  if (!company.empty() || !person.empty()) c.fields[CardName] = !company.empty() ? company : person;
  if (!person.empty()) c.fields[CardPerson] = person;
  // The sort must be stable so that equal ranks keep the order of the columns. Home (20), work (0)
  // and mobile (21) come out as work, home, mobile: the first two fill the fields and the third is
  // kept.
  std::stable_sort(phones.begin(), phones.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (size_t i = 0; i < phones.size(); ++i) {
    if (i == 0) c.fields[CardMainPhone] = phones[i].second;
    else if (i == 1) c.fields[CardSecondPhone] = phones[i].second;
    else c.kept.emplace_back("Phone", phones[i].second);
  }
  bool placed = false;
  for (auto& [group, a] : addresses) {
    if (!a.any() && a.formatted.empty()) continue;
    // Needs at least one separate part: an address that exists as formatted text alone cannot be
    // spread over the fields and is kept as a line.
    if (!placed && a.any()) {
      placed = true;
      c.fields[CardStreet] = a.street;
      c.fields[CardCity] = a.city;
      c.fields[CardState] = a.state;
      c.fields[CardZip] = a.zip;
      if (!a.street2.empty() || !a.extended.empty())
        c.kept.emplace_back(AddressExtraLabel, joinNonEmpty({a.street2, a.extended}, ", "));
      if (!a.poBox.empty()) c.kept.emplace_back("PO box", a.poBox);
      if (!a.country.empty()) c.kept.emplace_back(CountryLabel, a.country);
      continue;
    }
    std::string text = a.any() ? joinNonEmpty({a.street, a.street2, a.extended, a.poBox, a.city, a.state, a.zip,
                                               a.country}, ", ")
                               : a.formatted;
    // A kept value has to stay on one line, because splitMemo reads the memo line by line and
    // would take the rest for note text.
    std::replace(text.begin(), text.end(), '\n', ' ');
    c.kept.emplace_back("Address", text);
  }
}

// Delivers the next usable row as a contact. Rows of the wrong width are reported and passed over,
// so one bad row does not end the import.
bool CsvReader::next(Contact& c, std::vector<ReadProblem>& problems) {
  std::vector<std::string> v;
  int lineNo = 0;
  bool unclosed = false;
  for (;;) {
    // The row that start() took for a header test but found to be data is delivered first, once.
    if (havePending_) {
      v = pending_;
      lineNo = pendingLine_;
      havePending_ = false;
    } else if (!row(v, lineNo, unclosed)) {
      return false;
    }
    if (unclosed) {
      // Reading stops here: an open quote has swallowed the rest of the input, so no further row
      // can be told apart.
      problems.push_back({lineNo, "a quoted value is not closed"});
      return false;
    }
    if (v.size() == 1 && v[0].empty()) continue;  // blank lines are no rows
    // Roles go by position, so with a value too many or too few the others could land in the wrong
    // fields.
    if (v.size() != roles_.size()) {
      problems.push_back({lineNo, std::to_string(v.size()) + " values where the header names " +
                                      std::to_string(roles_.size())});
      continue;
    }
    c = Contact{};
    // For CSV the origin is the line the row starts on; for vCards it is the number of the card.
    c.origin = lineNo;
    mapRow(v, c);
    return true;
  }
}

std::vector<Contact> ReadCsv(std::string_view text, std::vector<std::string>& header,
                             std::vector<ReadProblem>& problems) {
  TextInput in(text);
  CsvReader reader(in);
  std::vector<Contact> out;
  // No field names are passed, so an unrecognised header is taken as a list of table fields. The
  // header handed back is then put in capitals.
  if (!reader.start({}, header)) return out;
  for (std::string& h : header) h = upper(h);
  Contact c;
  while (reader.next(c, problems)) out.push_back(std::move(c));
  return out;
}

}  // namespace vx::contacts
