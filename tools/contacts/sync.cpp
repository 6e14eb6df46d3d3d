/*
 * Compares three views of each customer's card and of each next-contact event: the table now, the
 * directory now, and a state file with the hashes both sides had after the last sync. The state,
 * the table and the directory are read into maps keyed by identity, and for each identity Decide
 * picks an action from what is present and what has changed. Cards are handled before events, and
 * both work on the same open table and its current record. Appends run in one batch, and the new
 * state is written only after that batch is committed. A dry run goes through the same decisions
 * but stops in each action before anything is written.
 */
#include "tools/contacts/sync.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "platform/core/directory.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/append_batch.h"
#include "platform/table/identity.h"
#include "platform/table/table.h"
#include "tools/contacts/customers.h"
#include "tools/contacts/formats.h"
#include "tools/contacts/sync_rules.h"

namespace vx::contacts {

namespace {

constexpr const char* StateExtension = ".SYN";
// The first line of the state file. A change of its format needs a new text here, since a file
// with another first line is taken as no state at all.
constexpr const char* StateHeader = "VENDALUX-SYNC 1";
constexpr const char* CardExtension = ".vcf";
constexpr const char* EventExtension = ".ics";
constexpr const char* ConflictExtension = ".conflict";
constexpr const char* NextContactDate = "NEXTCONTAC";
constexpr const char* NextContactTime = "NEXTCONTTI";
constexpr const char* Program = "vendalux-contacts";

// Each byte is mixed in and then multiplied, so the order of the bytes counts. The results are
// kept in the state file between runs: with another function every customer would look changed at
// the next sync.
uint64_t hashOf(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Always 16 digits with leading zeros, so 255 becomes 00000000000000ff. The buffer has one place
// more for the closing null.
std::string hex(uint64_t v) {
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

// One kind of item (cards or events) as the state, the table and the
// directory hold it.
struct Remembered {
  // The hash of the record and the hash of the file's text are made from different bytes, so each
  // is compared only with its own side and never with the other. Size and time of change let
  // scanDirectory pass over a file without reading it.
  uint64_t table = 0, dir = 0, size = 0;
  int64_t modified = 0;
  std::string file;
};
struct InTable {
  uint32_t recNo = 0;
  uint64_t hash = 0;
};
struct InDir {
  std::string file;
  uint64_t hash = 0, size = 0;
  int64_t modified = 0;
};
// The maps are keyed by the customer's identity, which is also the UID in the file. state is what
// the last sync left, table and files are what is there now. foreign holds names of files that are
// reported and left alone.
struct Kind {
  Kind(char t, std::string d, const char* e) : tag(t), dir(std::move(d)), extension(e) {}
  char tag;            // 'C' or 'E'
  std::string dir;     // empty: not synced
  const char* extension;
  std::map<std::string, Remembered> state;
  std::map<std::string, InTable> table;
  std::map<std::string, InDir> files;
  std::vector<std::string> foreign;
};

// The state lies beside the table: VENDALUX.DBF has VENDALUX.SYN.
std::string stateFileOf(const std::string& tablePath) { return ChangeExtension(tablePath, StateExtension); }

// Fills the state of both kinds and hands back the raw text, which writeState later compares with
// the new one. A file that cannot be read leaves both states empty, so each item is then treated
// as not seen before.
void readState(const std::string& path, Kind& cards, Kind& events, std::string& text) {
  if (!ReadWholeFile(path, text)) return;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != StateHeader) return;  // unknown: a first sync
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string tag, uid, t, d;
    Remembered r;
    // One line holds tag, UID, table hash, file hash, size, time and file name, parted by spaces.
    // A line that does not parse is passed over, and its item counts as not seen before.
    if (!(l >> tag >> uid >> t >> d >> r.size >> r.modified) || tag.size() != 1) continue;
    // The file name comes last and is read to the end of the line, because it may hold spaces.
    std::getline(l >> std::ws, r.file);
    r.table = std::strtoull(t.c_str(), nullptr, 16);
    r.dir = std::strtoull(d.c_str(), nullptr, 16);
    (tag == "C" ? cards : events).state[uid] = r;
  }
}

// Written only when it says something new: a sync that changed nothing
// writes nothing.
bool writeState(const std::string& path, const Kind& cards, const Kind& events, const std::string& before) {
  // The maps are sorted by identity, so the same state always gives the same text and the
  // comparison with the old text holds.
  std::string out = std::string(StateHeader) + "\n";
  for (const Kind* k : {&cards, &events})
    for (const auto& [uid, r] : k->state)
      out += std::string(1, k->tag) + " " + uid + " " + hex(r.table) + " " + hex(r.dir) + " " +
             std::to_string(r.size) + " " + std::to_string(r.modified) + " " + r.file + "\n";
  return out == before || ReplaceFileContent(path, out);
}

// The first card's UID of a file, or "" when it holds no single card.
std::string cardUid(const std::string& text, Contact* card) {
  TextInput in(text);
  VCardReader reader(in);
  std::vector<ReadProblem> problems;
  Contact c, extra;
  // The first read has to give a card and the second has to give none. A file with two cards, or
  // with a part that cannot be read, has no single UID to stand for it.
  if (!reader.next(c, problems) || reader.next(extra, problems) || !problems.empty()) return "";
  if (card) *card = c;
  return c.uid;
}

// The UID and start of the one event of a calendar file.
struct EventFile {
  std::string uid, date, time;  // date YYYY-MM-DD, time HH:MM:SS or "" (all day)
};
// Reads just the UID and start of an event and ignores its other properties. False means that the
// file does not hold exactly one event with both; e may then be partly filled.
bool readEvent(const std::string& text, EventFile& e) {
  std::vector<std::string> lines;
  std::string cur;
  // Runs one step past the end with a line break put in, so a last line without one is finished
  // too. Carriage returns are dropped, which makes both kinds of line ending alike.
  for (size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : '\n';
    if (c == '\r') continue;
    if (c != '\n') {
      cur += c;
      continue;
    }
    // A line that begins with a space or tab continues the one before it, as iCalendar folds long
    // lines. The UID and the date can be split this way, so lines are joined before they are
    // looked at.
    if (!cur.empty() && (cur[0] == ' ' || cur[0] == '\t') && !lines.empty())
      lines.back() += cur.substr(1);
    else
      lines.push_back(cur);
    cur.clear();
  }
  int events = 0;
  bool in = false;
  for (const std::string& l : lines) {
    if (l == "BEGIN:VEVENT") in = true, ++events;
    else if (l == "END:VEVENT") in = false;
    else if (in && l.starts_with("UID:")) e.uid = l.substr(4);
    else if (in && l.starts_with("DTSTART")) {
      // The value follows the last colon, past any parameters. "DTSTART;TZID=X:20240305T093000"
      // gives the date 2024-03-05 and the time 09:30:00; a bare 20240305 gives the date and leaves
      // the time empty.
      std::string v = l.substr(l.rfind(':') + 1);
      if (v.size() < 8) return false;
      e.date = v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
      if (v.size() >= 15 && v[8] == 'T') e.time = v.substr(9, 2) + ":" + v.substr(11, 2) + ":" + v.substr(13, 2);
    }
  }
  return events == 1 && !e.uid.empty() && !e.date.empty();
}

std::string pathIn(const std::string& dir, const std::string& file) { return dir + "/" + file; }

// The table's side of an item, hashed from the record's bytes without
// making its card: every field and the memo's block (an edited memo is
// written to a new block) for a card; what the event shows for an event.
constexpr const char* EventFields[] = {NextContactDate, NextContactTime, CardName, CardPerson, CardMainPhone};

// The first byte of a table record is its deletion mark and is left out, so marking or recalling a
// customer does not count as a change of the card.
uint64_t cardHash(const Record& r) { return hashOf(std::string_view(r.data() + 1, r.size() - 1)); }

// A date field holds eight digits when it is filled, so a blank one means no next contact. This
// looks at the digits only; whether they make a real date shows later, in appointmentOf.
bool hasEvent(const Record& r) {
  if (!r.fieldNo(NextContactDate)) return false;
  std::string_view d = r.rawView(r.fieldNo(NextContactDate));
  return d.size() == 8 && d.find_first_not_of("0123456789") == std::string_view::npos;
}

// Hashes only what the event shows, so a change to another field leaves the event file alone. The
// separator after each value keeps text that moves from one field to the next from giving the same
// key.
uint64_t eventHash(const Record& r) {
  std::string key;
  for (const char* f : EventFields)
    if (int k = r.fieldNo(f)) key += std::string(r.rawView(k)) + '\x1F';
  for (const FieldInfo& fi : r.layout()->fields())
    if (fi.type == 'M') key += std::to_string(r.memo(fi.name));
  return hashOf(key);
}

// Where the losing version of a file goes: UID.vcf.conflict, or with a
// number after it when an earlier conflict is still there.
std::string conflictName(const std::string& dir, const std::string& name) {
  std::string c = name + ConflictExtension;
  // With a.vcf.conflict already there the next name is a.vcf.conflict.2, then a.vcf.conflict.3, so
  // an earlier kept version is not overwritten.
  for (int n = 2; FileExists(pathIn(dir, c)); ++n) c = name + ConflictExtension + "." + std::to_string(n);
  return c;
}

// A file of the vdir, put in place whole.
bool putFile(const std::string& path, const std::string& text) { return PutFileExactly(path, text); }

// Fills files with the UID and hash of each item in the directory. It needs the state to be read
// first, since that is where it finds the files that need no reading.
void scanDirectory(Kind& k) {
  std::vector<StampedFile> entries;
  if (!ListPlainFiles(k.dir, entries)) return;
  std::unordered_map<std::string, std::map<std::string, Remembered>::const_iterator> byFile;
  // The state is keyed by UID, but a directory entry is known by its name, so the state is turned
  // round for the search.
  for (auto it = k.state.cbegin(); it != k.state.cend(); ++it) byFile[it->second.file] = it;
  for (const StampedFile& d : entries) {
    if (d.name.ends_with(ConflictExtension) || d.name.ends_with(".vx$") || d.name.starts_with(".")) continue;
    std::string uid;
    uint64_t hash = 0;
    auto found = byFile.find(d.name);
    auto known = found == byFile.end() ? k.state.cend() : found->second;
    if (d.name.ends_with(k.extension) && known != k.state.cend() && known->second.size == d.size &&
        known->second.modified == d.modified) {
      uid = known->first;  // unchanged since the last sync: not read again
      hash = known->second.dir;
    } else if (d.name.ends_with(k.extension)) {
      std::string text;
      if (ReadFileExactly(pathIn(k.dir, d.name), text)) {
        EventFile e;
        uid = k.tag == 'C' ? cardUid(text, nullptr) : (readEvent(text, e) ? e.uid : "");
        hash = hashOf(text);
      }
    }
    // A file without a usable UID, or with a UID that an earlier file already has, is foreign. Of
    // two files with the same UID, the one listed first is synced.
    if (uid.empty() || k.files.count(uid)) {
      k.foreign.push_back(d.name);
      continue;
    }
    k.files[uid] = {d.name, hash, d.size, d.modified};
  }
}

std::string eventText(const Appointment& e, const std::string& stamp) {
  return CalendarHead() + WriteEvent(e, stamp) + CalendarTail();
}

// Counted when an action is announced, so a dry run reports the same kind of numbers. written
// covers both cards and events, and files removed or set aside as well as those written.
struct Counts {
  int written = 0, changed = 0, added = 0, deleted = 0, conflicts = 0;
};

// One sync of one open table. It keeps a reference to the options, which have to live as long as
// it does. The methods move the table's current record with GO, so each one goes to its own record
// before it reads or writes.
class Syncer {
 public:
  explicit Syncer(const SyncOptions& o)
      : o_(o), cards_('C', o.contactsDir, CardExtension), events_('E', o.calendarDir, EventExtension) {}

  int run();
  bool tableChanged() const { return n_.changed + n_.added + n_.deleted > 0; }

 private:
  void readTable();
  void say(const std::string& what) const {
    std::fprintf(stderr, "%s: %s%s\n", Program, o_.dryRun ? "would " : "", what.c_str());
  }
  bool sameCard(const std::string& uid);
  bool sameEvent(const std::string& uid);
  void planAndApply(Kind& k);
  bool writeFile(Kind& k, const std::string& uid, bool conflict);
  bool removeFile(Kind& k, const std::string& uid, bool conflict);
  bool updateCustomer(const std::string& uid, bool add, bool conflict);
  bool updateEvent(const std::string& uid, bool clear, bool conflict);
  std::string cardOf(uint32_t recNo);
  bool appointmentOf(uint32_t recNo, Appointment& a);
  void rememberAll();

  const SyncOptions& o_;
  Kind cards_, events_;
  // By identity. liveRecords_ also has the customers without a next contact, whom events_.table
  // leaves out; deletedRecords_ lets a card take its customer back instead of adding a second one.
  std::map<std::string, uint32_t> deletedRecords_, liveRecords_;
  std::string stamp_;
  Counts n_;
  bool failed_ = false;
  // The records this sync changed or added. Their hashes from readTable are out of date, and
  // rememberAll makes them again.
  std::set<uint32_t> touched_;
  std::set<std::string> refused_;  // cards whose values do not fit
};

std::string Syncer::cardOf(uint32_t recNo) {
  GO(recNo);
  return WriteVCard(ContactOfRecord(), ExchangedFields());
}

// False for a customer marked deleted, which may have happened earlier in this same sync while the
// cards were handled, and for one whose next contact makes no appointment.
bool Syncer::appointmentOf(uint32_t recNo, Appointment& a) {
  GO(recNo);
  std::string warning;
  return !Deleted() && AppointmentOf(ContactOfRecord(), a, warning);
}

void Syncer::readTable() {
  // Records marked deleted have to be seen here, since their identities are needed to take a
  // customer back.
  SetDeletedHidden(false);
  for (uint32_t n = 1; n <= RecCount(); ++n) {
    GO(n);
    std::string id = RecordIdentity(n);
    // A record without an identity cannot be matched to a file and takes no part in the sync.
    if (id.empty()) continue;
    if (Deleted()) {
      deletedRecords_[id] = n;
      continue;
    }
    liveRecords_[id] = n;
    const Record& r = *CurrentRecord();
    // A kind without a directory gets no entries, so nothing is planned for it.
    if (!cards_.dir.empty()) cards_.table[id] = {n, cardHash(r)};
    if (!events_.dir.empty() && hasEvent(r)) events_.table[id] = {n, eventHash(r)};
  }
}

// The card says what the customer says: it gives the same record.
bool Syncer::sameCard(const std::string& uid) {
  const InDir& f = cards_.files[uid];
  uint32_t recNo = cards_.table[uid].recNo;
  // The cheap test first: the file is byte for byte what would be written now. Only when it
  // differs is the card read and fitted.
  if (f.hash == hashOf(cardOf(recNo))) return true;
  std::string text;
  Contact card;
  if (!ReadFileExactly(pathIn(cards_.dir, f.file), text) || cardUid(text, &card).empty()) return false;
  GO(recNo);
  // As a change from the card would take it: what the card does not say stays.
  for (const auto& [name, value] : ContactOfRecord().fields)
    if (!card.fields.count(name)) card.fields[name] = value;
  FittedRecord fitted;
  std::vector<FitProblem> problems;
  std::set<std::string> unknown;
  if (!FitContact(card, fitted, problems, unknown)) return false;
  // Compared as whole records. The memo's block and the deletion mark are not part of what a card
  // says, so both are taken from the present record, and the memo is compared by its text instead.
  Record now = *CurrentRecord();
  Record theirs = fitted.record;
  for (const FieldInfo& fi : now.layout()->fields())
    if (fi.type == 'M') theirs.setRaw(fi.name, now.raw(fi.name));
  theirs.setDeleted(now.deleted());
  std::string memoNow;
  for (const FieldInfo& fi : now.layout()->fields())
    if (fi.type == 'M' && now.memo(fi.name)) memoNow = ReadMemoText(now.memo(fi.name));
  return theirs == now && fitted.memo == memoNow;
}

bool Syncer::sameEvent(const std::string& uid) {
  const InDir& f = events_.files[uid];
  std::string text;
  EventFile e;
  Appointment a;
  if (!ReadFileExactly(pathIn(events_.dir, f.file), text) || !readEvent(text, e)) return false;
  if (!appointmentOf(events_.table[uid].recNo, a)) return false;
  // Only the start is compared, as it is the only part of an event that can change the table.
  return e.date == a.date && e.time == a.time;
}

bool Syncer::writeFile(Kind& k, const std::string& uid, bool conflict) {
  auto f = k.files.find(uid);
  // A file that is there keeps its name, whatever it is called; a new one is named after the UID,
  // such as UID.vcf.
  std::string name = f != k.files.end() ? f->second.file : uid + k.extension;
  std::string text;
  if (k.tag == 'C') {
    text = cardOf(k.table[uid].recNo);
  } else {
    Appointment a;
    if (!appointmentOf(k.table[uid].recNo, a)) return true;  // a date that is no date: no event
    text = eventText(a, stamp_);
  }
  say("write " + pathIn(k.dir, name) + (conflict ? " (changed on both sides; the other version is kept as " +
                                                       name + ConflictExtension + ")"
                                                 : ""));
  ++n_.written;
  if (conflict) ++n_.conflicts;
  if (o_.dryRun) return true;
  // The other version is moved aside before the new text takes its name. If that fails, nothing is
  // written over it.
  if (conflict && f != k.files.end() &&
      !RenameFile(pathIn(k.dir, name), pathIn(k.dir, conflictName(k.dir, name))))
    return false;
  if (!putFile(pathIn(k.dir, name), text)) return false;
  // The hash is that of the text just written. Size and time are not known yet; rememberAll takes
  // them from a new listing of the directory.
  k.files[uid] = {name, hashOf(text), 0, 0};
  return true;
}

bool Syncer::removeFile(Kind& k, const std::string& uid, bool conflict) {
  const std::string name = k.files[uid].file;
  say((conflict ? "keep " + pathIn(k.dir, name) + " as " + name + ConflictExtension +
                      " (changed there, and the customer deleted here)"
                : "remove " + pathIn(k.dir, name)));
  ++n_.written;
  if (conflict) ++n_.conflicts;
  if (o_.dryRun) return true;
  bool ok = conflict ? RenameFile(pathIn(k.dir, name), pathIn(k.dir, conflictName(k.dir, name)))
                     : RemoveFile(pathIn(k.dir, name));
  // Taken out of the map only when the file is really gone from its name, so that rememberAll does
  // not remember it.
  if (ok) k.files.erase(uid);
  return ok;
}

// A customer from the directory's card: changed as its card says (the
// import's rules; the fields the card does not carry stay as they are),
// added, or taken back from deletion.
bool Syncer::updateCustomer(const std::string& uid, bool add, bool conflict) {
  const InDir& f = cards_.files[uid];
  std::string text;
  Contact card;
  if (!ReadFileExactly(pathIn(cards_.dir, f.file), text) || cardUid(text, &card).empty()) return false;
  auto live = cards_.table.find(uid);
  auto gone = deletedRecords_.find(uid);
  // The record to change: the live customer first, then a deleted one with the same identity, or 0
  // when the customer is new.
  uint32_t recNo = live != cards_.table.end() ? live->second.recNo : gone != deletedRecords_.end() ? gone->second : 0;
  Contact merged = card;
  if (recNo) {
    GO(recNo);
    Contact now = ContactOfRecord();
    // The card of a phone may drop the properties it does not know.
    for (const auto& [name, value] : now.fields)
      if (!merged.fields.count(name)) merged.fields[name] = value;
  }
  // The program's version is written out before its record is changed, since it is made from that
  // record.
  if (conflict && recNo && !o_.dryRun) {
    std::string mine = cardOf(recNo);
    putFile(pathIn(cards_.dir, conflictName(cards_.dir, f.file)), mine);
  }
  FittedRecord fitted;
  std::vector<FitProblem> problems;
  std::set<std::string> unknown;
  if (!FitContact(merged, fitted, problems, unknown)) {
    for (const FitProblem& p : problems)
      std::fprintf(stderr, "%s: %s: %s: %s; the card is left as it is\n", Program, pathIn(cards_.dir, f.file).c_str(),
                   p.field.c_str(), p.what.c_str());
    // rememberAll looks here, so that a refused card is not recorded as synced.
    refused_.insert(uid);
    return true;  // named, nothing changed; tried again at the next sync
  }
  for (const std::string& w : fitted.warnings)
    std::fprintf(stderr, "%s: %s: %s\n", Program, pathIn(cards_.dir, f.file).c_str(), w.c_str());
  // A customer found only among the deleted is not added, even when the decision was to add: the
  // old record is changed and recalled, and so keeps its identity.
  bool adding = add && live == cards_.table.end() && gone == deletedRecords_.end();
  say(std::string(adding ? "add" : "change") + " the customer of " + pathIn(cards_.dir, f.file) +
      (conflict ? " (changed on both sides; the program's version is kept as " + f.file + ConflictExtension + ")" : ""));
  (adding ? n_.added : n_.changed)++;
  if (conflict) ++n_.conflicts;
  if (o_.dryRun) return true;
  Record* rec = CurrentRecord();
  uint32_t oldMemo = 0;
  if (recNo) {
    GO(recNo);
    for (const FieldInfo& fi : rec->layout()->fields())
      if (fi.type == 'M') oldMemo = rec->memo(fi.name);
  }
  // The old text is read before the record is overwritten. If it equals the fitted memo the old
  // block stays, an emptied memo gets block 0, and any other text a new block. Writing an
  // unchanged memo again would give a new block and so a new card hash.
  std::string memoNow = oldMemo ? ReadMemoText(oldMemo) : "";
  *rec = fitted.record;
  uint32_t block = fitted.memo == memoNow ? oldMemo : fitted.memo.empty() ? 0 : WriteMemoText(fitted.memo);
  for (const FieldInfo& fi : rec->layout()->fields())
    if (fi.type == 'M') rec->setMemo(fi.name, block);
  if (adding) {
    // The new record takes the UID of the card as its identity, which is what ties the two
    // together at the next sync.
    SetNextIdentity(uid);
    Append();
    if (ErrorCode() == 0) cards_.table[uid] = {RecNo(), 0}, liveRecords_[uid] = RecNo();
  } else {
    // The content is written first and the deletion mark taken off after that, and only if the
    // writing succeeded. The record then counts as in the table for rememberAll.
    Replace();
    if (ErrorCode() == 0 && gone != deletedRecords_.end()) {
      RecallRec();
      cards_.table[uid] = {recNo, 0};
      deletedRecords_.erase(gone);
    }
  }
  touched_.insert(cards_.table[uid].recNo);
  return ErrorCode() == 0;
}

// The next contact from the calendar's event, or cleared.
bool Syncer::updateEvent(const std::string& uid, bool clear, bool conflict) {
  auto live = liveRecords_.find(uid);
  // Looked up among all live customers, so an event can also give a next contact to a customer who
  // has none. Without a live customer there is nothing to move.
  uint32_t recNo = live == liveRecords_.end() ? 0 : live->second;
  if (!recNo) return true;
  EventFile e;
  // When the next contact is cleared the file is gone, and the name made from the UID serves only
  // for the message.
  const std::string file = events_.files.count(uid) ? events_.files[uid].file : uid + EventExtension;
  if (!clear) {
    std::string text;
    if (!ReadFileExactly(pathIn(events_.dir, file), text) || !readEvent(text, e)) return false;
  }
  say((clear ? "clear the next contact of the customer of " : "move the next contact of the customer of ") +
      pathIn(events_.dir, file) + (conflict ? " (changed on both sides)" : ""));
  ++n_.changed;
  if (conflict) ++n_.conflicts;
  if (o_.dryRun) return true;
  if (conflict) {
    Appointment a;
    if (appointmentOf(recNo, a)) putFile(pathIn(events_.dir, conflictName(events_.dir, file)), eventText(a, stamp_));
  }
  GO(recNo);
  Record* rec = CurrentRecord();
  Contact c;
  // For a clear, e was never filled, so both values are fitted as empty text.
  c.fields[NextContactDate] = e.date;
  c.fields[NextContactTime] = e.time;
  FittedRecord fitted;
  std::vector<FitProblem> problems;
  std::set<std::string> unknown;
  if (!FitContact(c, fitted, problems, unknown)) return true;
  // The contact fitted here carries just these two fields. Copying the whole fitted record would
  // wipe the rest of the customer.
  for (const char* f : {NextContactDate, NextContactTime}) rec->setRaw(f, fitted.record.raw(f));
  Replace();
  touched_.insert(recNo);
  return ErrorCode() == 0;
}

// The state after the sync: every item on both sides, with the table's
// hash (made again for the customers this sync changed) and the file's.
void Syncer::rememberAll() {
  // Needed first, because the state written below has to hold the hashes of the records as they
  // are now. With the old ones, the changes this sync made itself would look like new changes in
  // the table.
  for (uint32_t n : touched_) {
    std::string id = RecordIdentity(n);
    GO(n);
    if (Deleted()) continue;
    const Record& r = *CurrentRecord();
    if (!cards_.dir.empty()) cards_.table[id] = {n, cardHash(r)};
    if (!events_.dir.empty()) {
      if (hasEvent(r))
        events_.table[id] = {n, eventHash(r)};
      else
        events_.table.erase(id);
    }
  }
  for (Kind* k : {&cards_, &events_}) {
    if (k->dir.empty()) continue;
    // Listed again, since files were written and removed after the first listing.
    std::vector<StampedFile> entries;
    ListPlainFiles(k->dir, entries);
    std::map<std::string, const StampedFile*> byName;
    for (const StampedFile& d : entries) byName[d.name] = &d;
    std::map<std::string, Remembered> kept;
    // A refused card keeps the entry it had before the sync, so it still differs from the state
    // and is tried again. This has to be gathered before the state is cleared.
    for (const std::string& id : refused_)
      if (auto st = k->state.find(id); k->tag == 'C' && st != k->state.end()) kept.insert(*st);
    k->state.clear();
    for (const auto& [id, t] : k->table) {
      if (kept.count(id)) {
        k->state.insert(*kept.find(id));
        continue;
      }
      auto f = k->files.find(id);
      // An item on one side only is not remembered, so items deleted on both sides drop out of the
      // state here.
      if (f == k->files.end() || !byName.count(f->second.file)) continue;
      const StampedFile& d = *byName[f->second.file];
      k->state[id] = {t.hash, f->second.hash, d.size, d.modified, f->second.file};
    }
  }
}

void Syncer::planAndApply(Kind& k) {
  if (k.dir.empty()) return;
  // Gathered in a set of its own, because the actions add to and erase from the maps while the
  // loop runs.
  std::set<std::string> ids;
  for (const auto& [id, _] : k.state) ids.insert(id);
  for (const auto& [id, _] : k.table) ids.insert(id);
  for (const auto& [id, _] : k.files) ids.insert(id);
  for (const std::string& id : ids) {
    // After the first failure no further item is handled; run reports it and abandons the batch.
    if (failed_) return;
    ItemState s;
    auto st = k.state.find(id);
    s.inState = st != k.state.end();
    s.inTable = k.table.count(id) > 0;
    s.inDir = k.files.count(id) > 0;
    if (s.inState) s.stateTableHash = st->second.table, s.stateDirHash = st->second.dir;
    if (s.inTable) s.tableHash = k.table[id].hash;
    if (s.inDir) s.dirHash = k.files[id].hash;
    // A new card may add a customer; an event only moves a customer's next contact.
    s.canAdd = k.tag == 'C' ? ValidIdentity(id) : liveRecords_.count(id) > 0;
    const bool tableChanged = s.inTable && (!s.inState || s.tableHash != s.stateTableHash);
    const bool dirChanged = s.inDir && (!s.inState || s.dirHash != s.stateDirHash);
    // Worked out only when both sides have changed, since it reads the file and fits its card. An
    // item not in the state counts as changed on each side where it exists, so a first sync over
    // matching data comes through here, as does one after a run that stopped before its state was
    // written.
    if (s.inTable && s.inDir && tableChanged && dirChanged) s.equal = k.tag == 'C' ? sameCard(id) : sameEvent(id);
    SyncDecision d = Decide(s, o_.preferDir);
    bool ok = true;
    switch (d.action) {
      case SyncAction::Nothing: break;
      case SyncAction::WriteFile: ok = writeFile(k, id, d.conflict); break;
      case SyncAction::RemoveFile: ok = removeFile(k, id, d.conflict); break;
      case SyncAction::UpdateTable:
      case SyncAction::AddToTable:
        ok = k.tag == 'C' ? updateCustomer(id, d.action == SyncAction::AddToTable, d.conflict)
                          : updateEvent(id, false, d.conflict);
        break;
      case SyncAction::DeleteInTable:
        if (k.tag == 'C') {
          say("mark deleted the customer whose card " + k.state[id].file + " was removed" +
              (d.conflict ? " (it was changed here too)" : ""));
          ++n_.deleted;
          if (d.conflict) ++n_.conflicts;
          if (!o_.dryRun) {
            GO(k.table[id].recNo);
            DeleteRec();
            ok = ErrorCode() == 0;
            // Taken out of the maps so that the state forgets the customer, and the events handled
            // afterwards find no live record for it.
            k.table.erase(id);
            liveRecords_.erase(id);
          }
        } else {
          // Removing an event's file clears the next contact and leaves the customer in the table.
          ok = updateEvent(id, true, d.conflict);
        }
        break;
      case SyncAction::Forget: break;
      case SyncAction::Foreign: k.foreign.push_back(k.files[id].file); break;
    }
    if (!ok) failed_ = true;
  }
}

int Syncer::run() {
  std::time_t t = std::time(nullptr);
  if (const char* e = std::getenv("SOURCE_DATE_EPOCH"); e && *e) t = std::time_t(std::strtoll(e, nullptr, 10));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  stamp_ = buf;

  // A missing directory is made, but on a dry run it is an error instead, since nothing may be
  // created.
  for (Kind* k : {&cards_, &events_})
    if (!k->dir.empty() && !IsDirectory(k->dir) && !(!o_.dryRun && MakeDirectories(k->dir))) {
      std::fprintf(stderr, "%s: %s is no directory\n", Program, k->dir.c_str());
      return 1;
    }
  const std::string statePath = stateFileOf(TableFileName());
  std::string stateBefore;
  // The order matters: the state comes before the directories, which are scanned with its help,
  // and all three views have to be complete before the first decision.
  readState(statePath, cards_, events_, stateBefore);
  readTable();
  scanDirectory(cards_);
  scanDirectory(events_);
  if (!o_.dryRun && !BeginAppendBatch()) {
    std::fprintf(stderr, "%s: %s\n", Program, ErrorMessage().c_str());
    return 1;
  }
  planAndApply(cards_);
  planAndApply(events_);
  // The state file is left as it was, so the next sync compares with the last complete one.
  // Changes that had already reached both sides are then found by sameCard and sameEvent.
  if (failed_ || ErrorCode() != 0) {
    std::fprintf(stderr, "%s: %s; the sync stopped (new customers are not added; the next sync goes on from here)\n",
                 Program, ErrorCode() ? ErrorMessage().c_str() : "a file could not be read or written");
    if (!o_.dryRun) AbandonAppendBatch();
    return 1;
  }
  if (!o_.dryRun) {
    if (!CommitAppendBatch()) {
      std::fprintf(stderr, "%s: %s\n", Program, ErrorMessage().c_str());
      return 1;
    }
    // Only after the commit: a state that named customers whose append was then lost would take
    // them for deleted at the next sync.
    rememberAll();
    if (!writeState(statePath, cards_, events_, stateBefore)) {
      std::fprintf(stderr, "%s: cannot write %s\n", Program, statePath.c_str());
      return 1;
    }
  }
  for (const Kind* k : {&cards_, &events_})
    for (const std::string& f : k->foreign)
      std::fprintf(stderr, "%s: %s is no %s of ours; it is left alone\n", Program, pathIn(k->dir, f).c_str(),
                   k->tag == 'C' ? "card" : "event");
  std::printf("%s%d cards written, %d customers changed, %d added, %d deleted, %d conflicts\n",
              o_.dryRun ? "dry run: " : "", n_.written, n_.changed, n_.added, n_.deleted, n_.conflicts);
  return 0;
}

}  // namespace

// Opens the table, runs one sync and gives back the exit status. Without identities no record
// could be matched to a UID, so such a table is refused before a file is touched.
int Sync(const SyncOptions& options) {
  Record record;
  Select(1);
  ClearError();
  USE(options.table, record);
  if (ErrorCode() != 0 || !TableOpen()) {
    std::fprintf(stderr, "%s: %s\n", Program, ErrorMessage().c_str());
    return 1;
  }
  if (!KeepsIdentities()) {
    std::fprintf(stderr, "%s: %s keeps no identities of its records; nothing was synced\n", Program,
                 TableFileName().c_str());
    return 1;
  }
  Syncer s(options);
  int rc = s.run();
  // The counters also run on a dry run, so that is asked separately. A failed rebuild turns the
  // status to 1, although the table, the files and the state are already written.
  if (rc == 0 && !options.dryRun && s.tableChanged()) {
    RebuildCustomerIndexes();
    if (ErrorCode() != 0) {
      std::fprintf(stderr, "%s: %s; start VENDALUX to rebuild the index files\n", Program, ErrorMessage().c_str());
      rc = 1;
    }
  }
  CloseDatabases();
  return rc;
}

}  // namespace vx::contacts
