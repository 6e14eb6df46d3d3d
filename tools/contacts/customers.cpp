#include "tools/contacts/customers.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/text.h"
#include "platform/entry/dates.h"
#include "platform/table/identity.h"
#include "platform/terminal/cp437.h"
#include "schema/customer_fields.h"
#include "schema/customer_keys.h"

namespace vx::contacts {

namespace {

constexpr size_t PhoneDigits = 10;
constexpr char Replacement = '?';
constexpr unsigned char SoftReturn = 0x8D;  // the editor's soft line end in a memo
constexpr const char* NextContactDate = "NEXTCONTAC";
constexpr const char* NextContactTime = "NEXTCONTTI";
constexpr const char* FirstContact = "CONTACT1";

using customer::FieldEntry;

bool hasPicture(const FieldEntry* f, std::string_view picture) { return f && f->picture && f->picture == picture; }
bool isPhone(const FieldEntry* f) { return hasPicture(f, customer::PhonePicture); }
bool isTime(const FieldEntry* f) { return f && f->kind == FieldKind::Time; }
bool isUpper(const FieldEntry* f) { return hasPicture(f, customer::UpperPicture); }

// NUL bytes are cut as well as blanks, so a field filled with either one comes out empty.
std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

bool hasDigit(std::string_view s) { return s.find_first_of("0123456789") != std::string_view::npos; }

// In a memo, line feeds and tabs stay what they are.
constexpr std::string_view MemoKeeps = "\n\t";

std::string toUtf8(std::string_view cp437, bool memo) { return Cp437ToUtf8(cp437, memo ? MemoKeeps : ""); }

bool hasControl(std::string_view utf8) {
  return std::any_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) < 32 || uint8_t(c) == 127; });
}

// A field's UTF-8 value in CP437, counting the characters the PC set
// lacks. A control character sets `control`: a field holds none.
std::string fieldToCp437(std::string_view utf8, int& replaced, bool& control) {
  control = hasControl(utf8);
  return ImportedUtf8ToCp437(utf8, "", Replacement, replaced);
}

// A memo's UTF-8 text in CP437 with CR LF line ends; other control
// characters are replaced and counted.
std::string memoToCp437(std::string_view utf8, int& replaced) {
  std::string line = ImportedUtf8ToCp437(utf8, MemoKeeps, Replacement, replaced);
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The memo's text with "\n" line ends: CR LF, a soft line end or a lone
// CR each end a line.
std::string memoLines(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = raw[i];
    // 0x8D counts as a line end only with a line feed after it; alone it is the CP437 letter "ì"
    // and is kept. Skipping the line feed makes the pair give one "\n", so "a\r\nb\rc" becomes
    // "a\nb\nc".
    if ((c == '\r' || c == SoftReturn) && i + 1 < raw.size() && raw[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else if (c == '\r') {
      out += '\n';
    } else {
      out += char(c);
    }
  }
  return out;
}

bool digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); }

// std::stoi throws when there is no number to read, so callers test with digits() first. The
// pieces passed here have two or four digits and cannot overflow an int.
int number(std::string_view s) { return std::stoi(std::string(s)); }

// YYYY-MM-DD, YYYYMMDD, or either with a time after "T": the stored
// YYYYMMDD, or "" when it is no date.
std::string storedDate(std::string_view v) {
  if (size_t t = v.find('T'); t != std::string_view::npos) v = v.substr(0, t);
  std::string y, m, d;
  if (v.size() == 10 && v[4] == '-' && v[7] == '-') {
    y = v.substr(0, 4), m = v.substr(5, 2), d = v.substr(8, 2);
  } else if (v.size() == 8) {
    y = v.substr(0, 4), m = v.substr(4, 2), d = v.substr(6, 2);
  } else {
    return "";
  }
  std::string stored = y + m + d;
  return ParseDbfDate(stored) ? stored : "";
}

// HH:MM:SS, HH:MM, HHMMSS or HHMM as HH:MM:SS, the hour also of one
// digit and on the 12-hour clock with AM or PM after it (as spreadsheets
// write times back); "" when it is no time of day.
std::string timeOfDay(std::string_view v) {
  std::string t(v);
  int half = 0;  // 1: AM, 2: PM
  if (t.size() > 2) {
    std::string end = t.substr(t.size() - 2);
    for (char& c : end) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (end == "AM" || end == "PM") {
      half = end == "AM" ? 1 : 2;
      t = t.substr(0, t.size() - 2);
      while (!t.empty() && t.back() == ' ') t.pop_back();
    }
  }
  if (half && t.find(':') == std::string::npos) t += ":00";  // 9 PM
  if (t.size() >= 2 && t[1] == ':') t = "0" + t;               // 9:05
  std::string h, m, s = "00";
  if (t.size() == 8 && t[2] == ':' && t[5] == ':') {
    h = t.substr(0, 2), m = t.substr(3, 2), s = t.substr(6, 2);
  } else if (t.size() == 5 && t[2] == ':') {
    h = t.substr(0, 2), m = t.substr(3, 2);
  } else if (t.size() == 6 && !half) {
    h = t.substr(0, 2), m = t.substr(2, 2), s = t.substr(4, 2);
  } else if (t.size() == 4 && !half) {
    h = t.substr(0, 2), m = t.substr(2, 2);
  } else {
    return "";
  }
  if (!digits(h) || !digits(m) || !digits(s) || number(h) > 23 || number(m) > 59 || number(s) > 59) return "";
  if (half) {
    int hour = number(h);
    if (hour < 1 || hour > 12) return "";
    hour = hour % 12 + (half == 2 ? 12 : 0);
    h = std::string(1, char('0' + hour / 10)) + char('0' + hour % 10);
  }
  return h + ":" + m + ":" + s;
}

// A phone number as the form stores it, from any spelling with ten digits
// (an eleventh in front that is the country code 1 is dropped). Any other
// number (an international one) is kept as written: false, with `why`.
bool phoneNumber(const std::string& v, std::string& out, std::string& why) {
  std::string d;
  bool plain = true;
  for (char c : v) {
    if (c >= '0' && c <= '9')
      d += c;
    else if (std::string_view(" ()-./+").find(c) == std::string_view::npos)
      plain = false;
  }
  if (plain && d.size() == PhoneDigits + 1 && d[0] == '1') d.erase(0, 1);
  if (d.empty() && plain) {
    out.clear();
    return true;
  }
  if (!plain || d.size() != PhoneDigits) {
    why = "\"" + v + "\" is no phone number of ten digits";
    out = v;
    return false;
  }
  out = "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6, 4);
  return true;
}

// Fits one value into field k; false with the reason. A value taken as
// it is but worth a word sets `warning`; a phone number that fits no
// phone field is given back in `toMemo`.
bool fitField(Record& r, int k, const std::string& utf8, int& replaced, std::string& why, std::string& warning,
              std::string& toMemo) {
  const FieldInfo& info = r.layout()->field(k);
  const FieldEntry* form = customer::FieldEntryOf(info.name);
  bool control = false;
  int repl = 0;
  std::string v = trimRight(fieldToCp437(utf8, repl, control));
  if (control) {
    why = "has a line break or another control character";
    return false;
  }
  switch (info.type) {
    case 'D': {
      if (v.empty()) return true;
      std::string stored = storedDate(v);
      if (stored.empty()) {
        why = "\"" + utf8 + "\" is not a date (YYYY-MM-DD)";
        return false;
      }
      r.setRaw(k, stored);
      return true;
    }
    case 'N': {
      char* end = nullptr;
      double n = std::strtod(v.c_str(), &end);
      if (v.empty()) return true;
      if (*end != '\0') {
        why = "\"" + utf8 + "\" is not a number";
        return false;
      }
      r.setNumber(k, n);
      return true;
    }
    case 'L': {
      if (v.empty()) return true;
      char c = UpperCp437Char(v[0]);
      if (v.size() != 1 || std::string_view("TFYN").find(c) == std::string_view::npos) {
        why = "\"" + utf8 + "\" is not T, F, Y or N";
        return false;
      }
      r.setLogical(k, c == 'T' || c == 'Y');
      return true;
    }
    case 'M': return true;
    default: break;
  }
  if (isPhone(form)) {
    std::string kept, odd;
    if (!phoneNumber(v, kept, odd)) {
      if (kept.size() > size_t(info.length)) {
        warning = odd + "; kept in the memo";
        toMemo = utf8;
        return true;
      }
      warning = odd + "; kept as written";
    }
    v = kept;
  } else if (isTime(form)) {
    if (!hasDigit(v)) v.clear();  // the picture's colons alone: no time
    if (!v.empty() && (v = timeOfDay(v)).empty()) {
      why = "\"" + utf8 + "\" is not a time (HH:MM:SS)";
      return false;
    }
  } else if (isUpper(form)) {
    v = UpperCp437(v);
  }
  if (v.size() > size_t(info.length)) {
    why = "\"" + utf8 + "\" is " + std::to_string(v.size()) + " characters long, the field holds " +
          std::to_string(info.length);
    return false;
  }
  replaced += repl;
  r.setText(k, v);
  return true;
}

}  // namespace

std::vector<std::string> ExchangedFields() {
  std::vector<std::string> names;
  if (auto layout = CurrentLayout())
    for (const FieldInfo& f : layout->fields())
      if (f.type != 'M') names.push_back(f.name);
  return names;
}

Contact ContactOfRecord() {
  Contact c;
  const Record* r = CurrentRecord();
  if (!r) return c;
  bool memoDone = false;
  for (int k = 1; k <= r->layout()->fieldCount(); ++k) {
    const FieldInfo& info = r->layout()->field(k);
    const FieldEntry* form = customer::FieldEntryOf(info.name);
    if (info.type == 'M') {
      if (memoDone) continue;
      memoDone = true;
      if (uint32_t block = r->memo(k)) c.memo = toUtf8(memoLines(ReadMemoText(block)), true);
      continue;
    }
    std::string v = trimRight(r->raw(k));
    if (info.type == 'D') {
      v = storedDate(v);
      if (!v.empty()) v = v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
    } else if (info.type == 'N') {
      v.erase(0, v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
    } else if ((isPhone(form) || isTime(form)) && !hasDigit(v)) {
      v.clear();  // the picture's punctuation alone: nothing was typed
    }
    c.fields[info.name] = toUtf8(v, false);
  }
  c.uid = RecordIdentity(RecNo());
  return c;
}

bool AppointmentOf(const Contact& c, Appointment& a, std::string& warning) {
  a = Appointment{};
  a.date = c.get(NextContactDate);
  if (a.date.empty()) return false;
  std::string time = c.get(NextContactTime);
  if (!time.empty()) {
    a.time = timeOfDay(time);
    if (a.time.empty()) warning = "\"" + time + "\" is not a time of day; the event lasts all day";
  }
  a.summary = "Call " + c.get(CardName);
  std::vector<std::string> lines;
  if (std::string p = c.get(FirstContact); !p.empty()) lines.push_back("Contact: " + p);
  if (std::string p = c.get(CardMainPhone); !p.empty()) lines.push_back("Phone: " + p);
  if (std::string first = c.memo.substr(0, c.memo.find('\n')); !first.empty()) lines.push_back(first);
  for (size_t i = 0; i < lines.size(); ++i) a.description += (i ? "\n" : "") + lines[i];
  // The customer's identity: a calendar that imports again updates the
  // event instead of doubling it, and no two customers share one.
  a.uid = c.uid;
  return true;
}

bool FitContact(const Contact& c, FittedRecord& out, std::vector<FitProblem>& problems,
                std::set<std::string>& unknown) {
  const Record* bound = CurrentRecord();
  out.record = *bound;
  out.record.clear();
  out.memo.clear();
  out.replaced = 0;
  out.warnings.clear();
  size_t before = problems.size();
  Contact kept = c;  // the memo lines of values without a field grow here
  for (const auto& [name, value] : c.fields) {
    int k = out.record.fieldNo(name);
    if (k == 0 || out.record.layout()->field(k).type == 'M') {
      if (!value.empty()) unknown.insert(name);
      continue;
    }
    std::string why, warning, toMemo;
    if (!fitField(out.record, k, value, out.replaced, why, warning, toMemo)) problems.push_back({name, why});
    if (!warning.empty()) out.warnings.push_back(name + ": " + warning);
    if (!toMemo.empty()) kept.kept.emplace_back("Phone", toMemo);
  }
  std::string memo = MemoWithKeptValues(kept);
  if (!memo.empty()) {
    bool hasMemoField = false;
    for (const FieldInfo& f : out.record.layout()->fields()) hasMemoField |= f.type == 'M';
    if (!hasMemoField) {
      unknown.insert(MemoColumn);
    } else {
      out.memo = memoToCp437(memoLines(memo), out.replaced);
      // A Ctrl-Z would end the memo where it stands.
      std::replace(out.memo.begin(), out.memo.end(), '\x1A', Replacement);
    }
  }
  return problems.size() == before;
}

bool OpenCustomerIndexes() {
  std::string path = TableFileName();
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  int slot = 0;
  for (const customer::CustomerIndexFile& index : customer::CustomerIndexFiles()) {
    std::string file = dir + index.file;
    if (!FileExists(file)) continue;
    Set_Index_To(ResolveFileName(file) + " NOCACHE", index.keyMaker, ++slot);
    if (ErrorCode() != 0) return false;
  }
  return true;
}

std::vector<std::string> RebuildCustomerIndexes() {
  std::vector<std::string> rebuilt;
  std::string name = UpperCp437(TableName());
  if (name != customer::CustomerTableName) return rebuilt;
  std::string path = TableFileName();
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // The program's own key makers, so that its indexes open without a rebuild.
  for (const customer::CustomerIndexFile& index : customer::CustomerIndexFiles()) {
    std::string file = dir + index.file;
    if (!FileExists(file)) continue;
    std::string onDisk = ResolveFileName(file);
    MakeIndex(onDisk + " NOCACHE", index.keyMaker);
    if (ErrorCode() != 0) break;
    rebuilt.push_back(onDisk);
  }
  return rebuilt;
}

}  // namespace vx::contacts
