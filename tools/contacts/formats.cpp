#include "tools/contacts/formats.h"

#include <algorithm>

#include "platform/core/text.h"

namespace vx::contacts {

namespace {

constexpr size_t FoldOctets = 75;  // RFC 2426 and 5545: lines of at most 75 octets
constexpr std::string_view Crlf = "\r\n";
constexpr std::string_view PropertyPrefix = "X-VENDALUX-";

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

void addLine(std::string& out, std::string_view line) {
  out += FoldLine(line);
  out += Crlf;
}

bool carriedByCard(const std::string& field) {
  for (const char* f : {CardName, CardStreet, CardCity, CardState, CardZip, CardMainPhone, CardSecondPhone})
    if (field == f) return true;
  return false;
}

// ---- reading content lines -----------------------------------------------

// Splits a text into lines at CR LF or LF.
std::vector<std::string> physicalLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(at, end - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.emplace_back(l);
    at = end + 1;
  }
  return lines;
}

struct ContentLine {
  std::string name;                 // upper case, group removed
  std::vector<std::string> types;   // TYPE values and bare parameters, upper case
  std::string value;                // still escaped
  bool latin1 = false;              // CHARSET=ISO-8859-1 (or windows-1252): bytes are code points
};

// vCard 2.1 writes values as quoted-printable (ENCODING=QUOTED-PRINTABLE,
// or the bare parameter), where "=" ends a line that goes on in the next.
bool isQuotedPrintable(std::string_view line) {
  size_t colon = line.find(':');
  std::string head = UpperAscii(std::string(line.substr(0, colon)));
  return colon != std::string_view::npos && head.find("QUOTED-PRINTABLE") != std::string::npos;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string decodeQuotedPrintable(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    int hi = 0, lo = 0;
    if (v[i] == '=' && i + 2 < v.size() && (hi = hexDigit(v[i + 1])) >= 0 && (lo = hexDigit(v[i + 2])) >= 0) {
      out += char(hi * 16 + lo);
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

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
  for (size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string name = UpperAscii(parts[0]);
  if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  out.name = name;
  out.types.clear();
  out.latin1 = false;
  for (size_t p = 1; p < parts.size(); ++p) {
    std::string param = parts[p];
    size_t eq = param.find('=');
    std::string values = eq == std::string::npos ? param : param.substr(eq + 1);
    std::string key = eq == std::string::npos ? "" : UpperAscii(param.substr(0, eq));
    if (key == "CHARSET") {
      std::string cs = UpperAscii(param.substr(eq + 1));
      out.latin1 = cs == "ISO-8859-1" || cs == "WINDOWS-1252" || cs == "LATIN1";
    }
    if (UpperAscii(values) == "QUOTED-PRINTABLE") {
      out.value = decodeQuotedPrintable(out.value);
      continue;
    }
    if (eq != std::string::npos && key != "TYPE") continue;
    size_t s = 0;
    for (size_t i = 0; i <= values.size(); ++i) {
      if (i == values.size() || values[i] == ',') {
        std::string v = values.substr(s, i - s);
        v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
        if (!v.empty()) out.types.push_back(UpperAscii(v));
        s = i + 1;
      }
    }
  }
  if (out.latin1) out.value = latin1ToUtf8(out.value);
  return !out.name.empty();
}

// Undoes EscapeText; `split` also cuts at unescaped `;` (structured values).
std::vector<std::string> unescape(std::string_view v, bool split) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '\\' && i + 1 < v.size()) {
      char n = v[++i];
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

bool hasType(const ContentLine& l, std::string_view t) {
  return std::find(l.types.begin(), l.types.end(), t) != l.types.end();
}

// ---- CSV ----------------------------------------------------------------

bool needsQuotes(std::string_view v) { return v.find_first_of(",\"\r\n") != std::string_view::npos; }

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

}  // namespace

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

std::string FoldLine(std::string_view line) {
  std::string out;
  size_t room = FoldOctets;
  while (line.size() > room) {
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

std::string WriteVCards(const std::vector<Contact>& contacts, const std::vector<std::string>& fieldNames) {
  std::string out;
  for (const Contact& c : contacts) {
    addLine(out, "BEGIN:VCARD");
    addLine(out, "VERSION:3.0");
    std::string name = EscapeText(c.get(CardName));
    addLine(out, "FN:" + name);
    addLine(out, "N:;;;;");
    if (!name.empty()) addLine(out, "ORG:" + name);
    std::string street = c.get(CardStreet), city = c.get(CardCity), state = c.get(CardState), zip = c.get(CardZip);
    if (!(street + city + state + zip).empty())
      addLine(out, "ADR;TYPE=WORK:;;" + EscapeText(street) + ";" + EscapeText(city) + ";" + EscapeText(state) + ";" +
                       EscapeText(zip) + ";");
    if (std::string p = c.get(CardMainPhone); !p.empty()) addLine(out, "TEL;TYPE=WORK,VOICE:" + EscapeText(p));
    if (std::string p = c.get(CardSecondPhone); !p.empty()) addLine(out, "TEL:" + EscapeText(p));
    if (!c.memo.empty()) addLine(out, "NOTE:" + EscapeText(c.memo));
    for (const std::string& f : fieldNames) {
      if (carriedByCard(f)) continue;
      std::string v = c.get(f);
      if (!v.empty()) addLine(out, std::string(PropertyPrefix) + f + ":" + EscapeText(v));
    }
    addLine(out, "END:VCARD");
  }
  return out;
}

std::string WriteCsv(const std::vector<Contact>& contacts, const std::vector<std::string>& fieldNames) {
  std::string out;
  for (const std::string& f : fieldNames) out += csvValue(f) + ",";
  out += std::string(MemoColumn) + std::string(Crlf);
  for (const Contact& c : contacts) {
    for (const std::string& f : fieldNames) out += csvValue(c.get(f)) + ",";
    out += csvValue(c.memo);
    out += Crlf;
  }
  return out;
}

std::string WriteCalendar(const std::vector<Appointment>& events, const std::string& stamp) {
  std::string out;
  addLine(out, "BEGIN:VCALENDAR");
  addLine(out, "VERSION:2.0");
  addLine(out, "PRODID:-//VENDALUX//vendalux-contacts//EN");
  addLine(out, "CALSCALE:GREGORIAN");
  for (const Appointment& e : events) {
    std::string day = e.date.substr(0, 4) + e.date.substr(5, 2) + e.date.substr(8, 2);
    addLine(out, "BEGIN:VEVENT");
    addLine(out, "UID:" + EscapeText(e.uid));
    addLine(out, "DTSTAMP:" + stamp);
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
  }
  addLine(out, "END:VCALENDAR");
  return out;
}

std::vector<Card> ReadVCards(std::string_view text, std::vector<ReadProblem>& problems) {
  std::vector<Card> cards;
  std::vector<std::string> raw = physicalLines(text);
  // Unfolding: a line starting with a blank or a tab continues the one before.
  std::vector<std::pair<std::string, int>> lines;
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string& l = raw[i];
    if (!l.empty() && (l[0] == ' ' || l[0] == '\t') && !lines.empty())
      lines.back().first += l.substr(1);
    else if (!lines.empty() && lines.back().first.ends_with('=') && isQuotedPrintable(lines.back().first))
      lines.back().first.pop_back(), lines.back().first += l;  // a quoted-printable soft line break
    else
      lines.emplace_back(l, int(i + 1));
  }
  bool inCard = false;
  int number = 0;
  Card card;
  std::vector<std::string> phones;
  std::string mainPhone;
  for (const auto& [l, lineNo] : lines) {
    if (l.empty()) continue;
    ContentLine cl;
    if (!parseContentLine(l, cl)) {
      if (inCard) problems.push_back({number, "line " + std::to_string(lineNo) + " is not a vCard property"});
      continue;
    }
    std::string value = cl.value;
    if (cl.name == "BEGIN" && UpperAscii(value) == "VCARD") {
      inCard = true;
      card = Card{};
      card.contact.origin = ++number;
      phones.clear();
      mainPhone.clear();
      continue;
    }
    if (!inCard) continue;
    Contact& c = card.contact;
    if (cl.name == "END") {
      // The phone marked WORK (VOICE) is the main one; the others follow.
      if (mainPhone.empty() && !phones.empty()) {
        mainPhone = phones.front();
        phones.erase(phones.begin());
      }
      if (!mainPhone.empty()) c.fields[CardMainPhone] = mainPhone;
      if (!phones.empty()) c.fields[CardSecondPhone] = phones.front();
      for (size_t i = 1; i < phones.size(); ++i) card.leftOut.push_back("TEL " + phones[i]);
      cards.push_back(std::move(card));
      inCard = false;
    } else if (cl.name == "FN") {
      if (c.fields[CardName].empty()) c.fields[CardName] = unescapeText(value);
    } else if (cl.name == "ORG") {
      std::string org = unescape(value, true)[0];
      if (!org.empty()) c.fields[CardName] = org;
    } else if (cl.name == "ADR") {
      if (c.fields.count(CardStreet) && !hasType(cl, "WORK")) {
        card.leftOut.push_back("ADR " + unescapeText(value));
        continue;
      }
      std::vector<std::string> a = unescape(value, true);
      a.resize(7);
      c.fields[CardStreet] = a[2];
      c.fields[CardCity] = a[3];
      c.fields[CardState] = a[4];
      c.fields[CardZip] = a[5];
    } else if (cl.name == "TEL") {
      std::string p = unescapeText(value);
      if (mainPhone.empty() && hasType(cl, "WORK"))
        mainPhone = p;
      else
        phones.push_back(p);
    } else if (cl.name == "NOTE") {
      c.memo = c.memo.empty() ? unescapeText(value) : c.memo + "\n" + unescapeText(value);
    } else if (cl.name.starts_with(PropertyPrefix)) {
      c.fields[cl.name.substr(PropertyPrefix.size())] = unescapeText(value);
    }
  }
  if (inCard) problems.push_back({number, "the card has no END:VCARD"});
  return cards;
}

std::vector<Contact> ReadCsv(std::string_view text, std::vector<std::string>& header,
                             std::vector<ReadProblem>& problems) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark from a spreadsheet
  std::vector<std::vector<std::string>> rows;
  std::vector<int> rowLines;
  std::vector<std::string> row;
  std::string value;
  bool quoted = false, wasQuoted = false, rowStarted = false;
  int line = 1, rowLine = 1;
  auto endValue = [&] {
    row.push_back(value);
    value.clear();
    wasQuoted = false;
  };
  auto endRow = [&] {
    endValue();
    if (!(row.size() == 1 && row[0].empty())) {  // blank lines are no rows
      rows.push_back(row);
      rowLines.push_back(rowLine);
    }
    row.clear();
    rowStarted = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!rowStarted) {
      rowStarted = true;
      rowLine = line;
    }
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          value += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        // A line break inside a value is kept as "\n".
      } else {
        if (c == '\n') ++line;
        value += c;
      }
      continue;
    }
    if (c == '"' && value.empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      endValue();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++line;
      endRow();
    } else {
      value += c;
    }
  }
  if (quoted) problems.push_back({rowLine, "a quoted value is not closed"});
  else if (rowStarted) endRow();
  if (rows.empty()) return {};
  header = rows[0];
  for (std::string& h : header) h = UpperAscii(h);
  std::vector<Contact> contacts;
  for (size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].size() != header.size()) {
      problems.push_back({rowLines[r], std::to_string(rows[r].size()) + " values where the header names " +
                                           std::to_string(header.size())});
      continue;
    }
    Contact c;
    c.origin = rowLines[r];
    for (size_t k = 0; k < header.size(); ++k) {
      if (header[k] == MemoColumn)
        c.memo = rows[r][k];
      else
        c.fields[header[k]] = rows[r][k];
    }
    contacts.push_back(std::move(c));
  }
  return contacts;
}

}  // namespace vx::contacts
