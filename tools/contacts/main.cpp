// vendalux-contacts: the customer table exchanged with address books and
// calendars.
//
//   vendalux-contacts export --format vcard|csv|ics [--order INDEXFILE FIELD [--build-order]] TABLE [OUTPUT]
//   vendalux-contacts import --format vcard|csv TABLE INPUT [--dry-run] [--skip-bad]
//
// The formats are described in tools/contacts/formats.h, the fitting of
// imported values in tools/contacts/customers.h. Both stream: one card or
// row is in memory at a time. An import is one append batch
// (platform/table/append_batch.h): all its records or none, also when it
// is killed; the table is locked while the program has it open, so an
// import then is refused.
#include <algorithm>
#include <map>
#include <unordered_set>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "index/index.h"
#include "platform/core/cli.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "platform/table/append_batch.h"
#include "platform/table/identity.h"
#include "platform/table/table.h"
#include "schema/customer_fields.h"
#include "tools/contacts/customers.h"
#include "tools/contacts/formats.h"
#include "tools/contacts/sync.h"
#include "tools/index/field_key.h"

namespace {

using namespace vx::contacts;

constexpr std::string_view Program = "vendalux-contacts";
constexpr int ExitFailed = 1;

// Printed with the reason when an argument is wrong, while Help answers --help. The synopsis lines
// stand in both texts and the options themselves are matched in parseArguments, so a new option
// has to be added in all three places.
constexpr std::string_view Usage =
    "usage: vendalux-contacts export --format vcard|csv|ics [--order INDEXFILE FIELD [--build-order]] TABLE [OUTPUT]\n"
    "       vendalux-contacts import --format vcard|csv TABLE INPUT [--dry-run] [--skip-bad]\n"
    "       vendalux-contacts sync [--contacts DIR] [--calendar DIR] [--dry-run] [--prefer vdir] TABLE\n";
constexpr std::string_view Help =
    "usage: vendalux-contacts export --format vcard|csv|ics [--order INDEXFILE FIELD [--build-order]] TABLE [OUTPUT]\n"
    "       vendalux-contacts import --format vcard|csv TABLE INPUT [--dry-run] [--skip-bad]\n"
    "       vendalux-contacts sync [--contacts DIR] [--calendar DIR] [--dry-run] [--prefer vdir] TABLE\n"
    "export writes the customers not marked deleted to OUTPUT (default: standard\n"
    "output) in UTF-8: vCard 3.0, CSV with a header row, or iCalendar events of the\n"
    "next contacts; each card and event has the customer's identity as its UID.\n"
    "import appends the cards or rows of INPUT (vCard 2.1 to 4.0; CSV of the\n"
    "table's fields, or from Google Contacts, Outlook, Thunderbird or abook),\n"
    "fitted to the entry form's rules, all of them or none, and rebuilds the\n"
    "customer index files present.\n"
    "sync keeps the table and a vdir in step both ways: DIR of --contacts holds\n"
    "one card per customer (UID.vcf), DIR of --calendar one event per next\n"
    "contact (UID.ics); what changed on one side since the last sync changes\n"
    "the other; changed on both, the program wins and the other version is\n"
    "kept as UID.vcf.conflict (--prefer vdir: the directory wins).\n"
    "  --format F      vcard, csv or ics (ics: export only)\n"
    "  --order I F     export in the order of index file I keyed on field F\n"
    "  --build-order   build the index file of --order when it does not exist\n"
    "  --dry-run       import, sync: check and report, write nothing\n"
    "  --contacts DIR  sync: the directory of cards\n"
    "  --calendar DIR  sync: the directory of events\n"
    "  --prefer vdir   sync: a change on both sides is taken from the directory\n"
    "  --skip-bad      import: leave out the cards or rows that do not fit and\n"
    "                  import the rest (default: import nothing)\n"
    "  --help          this text\n"
    "  --version       the release\n"
    "Exit status: 0 done, 1 failed or refused (a value that does not fit, the table\n"
    "in use by VENDALUX, a file that cannot be read or written), 2 a wrong argument.\n";

enum class Format { VCard, Csv, Calendar };

// Filled by parseArguments and only read afterwards. files[0] is TABLE for all three commands;
// files[1] is the INPUT of an import or the OUTPUT of an export. The number of files is checked
// before parsing succeeds, so importFile may take files[1] without a test, while exportTable must
// look at the size. An empty indexFile, contactsDir or calendarDir means that the option was not
// given.
struct Arguments {
  std::string command;
  Format format = Format::VCard;
  bool haveFormat = false;
  std::string indexFile, orderField;
  bool buildOrder = false;
  bool dryRun = false, skipBad = false;
  std::string contactsDir, calendarDir;
  bool preferDir = false;
  std::vector<std::string> files;
};

int usage(const std::string& why) { return vx::cli::UsageError(Program, Usage, why); }

// Returns false with the reason in why, which main prints with the usage text. The command has to
// come first, because it decides which of the later options are accepted.
bool parseArguments(int argc, char** argv, Arguments& a, std::string& why) {
  if (argc < 2) {
    why = "no command";
    return false;
  }
  a.command = argv[1];
  if (a.command != "export" && a.command != "import" && a.command != "sync") {
    why = "unknown command " + a.command;
    return false;
  }
  // An option is matched only together with its command and with enough words after it; otherwise
  // it falls through to the last test for a dash. So "import --order I F" and a closing "--format"
  // without a value are both reported as unknown options. A value is taken as it is, even when it
  // begins with a dash.
  for (int i = 2; i < argc; ++i) {
    std::string w = argv[i];
    if (w == "--format" && i + 1 < argc) {
      std::string f = argv[++i];
      // Set apart from the format itself, because the field starts out as VCard and could not show
      // that --format was left out.
      a.haveFormat = true;
      if (f == "vcard") a.format = Format::VCard;
      else if (f == "csv") a.format = Format::Csv;
      else if (f == "ics" && a.command == "export") a.format = Format::Calendar;
      else {
        why = "unknown format " + f + " for " + a.command;
        return false;
      }
    } else if (w == "--order" && i + 2 < argc && a.command == "export") {
      a.indexFile = argv[++i];
      a.orderField = argv[++i];
    } else if (w == "--build-order" && a.command == "export") {
      a.buildOrder = true;
    } else if (w == "--contacts" && i + 1 < argc && a.command == "sync") {
      a.contactsDir = argv[++i];
    } else if (w == "--calendar" && i + 1 < argc && a.command == "sync") {
      a.calendarDir = argv[++i];
    } else if (w == "--prefer" && i + 1 < argc && a.command == "sync") {
      if (std::string(argv[++i]) != "vdir") {
        why = "--prefer takes vdir";
        return false;
      }
      a.preferDir = true;
    } else if (w == "--dry-run" && (a.command == "import" || a.command == "sync")) {
      a.dryRun = true;
    } else if (w == "--skip-bad" && a.command == "import") {
      // A single "-" is not longer than one character, so it passes the next test and counts as a
      // file name.
      a.skipBad = true;
    } else if (w.size() > 1 && w[0] == '-') {
      why = "unknown option " + w;
      return false;
    } else {
      a.files.push_back(w);
    }
  }
  // Sync has no format and takes exactly one file, so it is checked here and returns before the
  // tests for export and import.
  if (a.command == "sync") {
    if (a.files.size() != 1) {
      why = "sync takes TABLE";
      return false;
    }
    if (a.contactsDir.empty() && a.calendarDir.empty()) {
      why = "sync needs --contacts DIR or --calendar DIR";
      return false;
    }
    return true;
  }
  if (!a.haveFormat) {
    why = "--format is missing";
    return false;
  }
  // Export takes one or two files, import exactly two: for import least and most are both 2.
  size_t least = a.command == "export" ? 1 : 2, most = 2;
  if (a.files.size() < least || a.files.size() > most) {
    why = a.command == "export" ? "export takes TABLE and an optional OUTPUT" : "import takes TABLE and INPUT";
    return false;
  }
  return true;
}

// Prints the message and gives back the failing exit status, so that a caller can report and leave
// in one return statement.
int failed(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", Program.data(), what.c_str());
  return ExitFailed;
}

// Reads the pending error message at the moment of the call, so it has to come before a
// ClearError.
int failedWithError() { return failed(vx::ErrorMessage()); }

// DTSTAMP: now, or SOURCE_DATE_EPOCH for reproducible files.
std::string stampNow() {
  std::time_t t = std::time(nullptr);
  // An empty variable counts as not set. A value of 0 gives the stamp 19700101T000000Z.
  if (const char* e = std::getenv("SOURCE_DATE_EPOCH"); e && *e) t = std::time_t(std::strtoll(e, nullptr, 10));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Opens the table in area 1, where the later calls on the current table and record find it. The
// old error is cleared first, so that the error tested afterwards comes from this opening. On
// failure the error is left standing for failedWithError.
bool openTable(const std::string& table, vx::Record& record) {
  vx::Select(1);
  vx::ClearError();
  vx::USE(table, record);
  return vx::ErrorCode() == 0 && vx::TableOpen();
}

// Where an export goes: standard output as it is written, or a file that
// is written beside its place and put there only when whole.
class Output {
 public:
  // The text gathered in memory before it is written out, 1 MiB. An export of any length so needs
  // about one chunk of buffer.
  static constexpr size_t Chunk = 1 << 20;

  // An empty path means standard output and opens nothing. For a file the partial name is the
  // whole path with an ending added, so it lies in the same directory and finish can rename it
  // into place.
  bool open(const std::string& path) {
    path_ = path;
    if (path.empty()) return true;
    partial_ = path + ".vx$";
    return file_.open(partial_, vx::FileMode::Create) == 0;
  }
  // Text is only gathered until the buffer reaches a chunk, so true does not yet mean that it is
  // written. A full disk may show at a later write or at finish, which is why the result of finish
  // has to be tested too.
  bool write(std::string_view s) {
    buffer_ += s;
    return buffer_.size() < Chunk || drain();
  }
  // Writes what is left in the buffer, then flushes and closes the file before it is renamed. A
  // failure at one of these steps stops the chain, so the earlier file at the target path is
  // replaced only after the whole text was written.
  bool finish() {
    if (!drain()) return false;
    if (path_.empty()) return std::fflush(stdout) == 0 && !std::ferror(stdout);
    return file_.flush() == 0 && file_.close() == 0 && vx::RenameFile(partial_, path_);
  }
  // Drops the partial file. What went to standard output cannot be taken back, so there is nothing
  // to do in that case.
  void abandon() {
    if (path_.empty()) return;
    file_.close();
    vx::RemoveFile(partial_);
  }
  std::string name() const { return path_.empty() ? "standard output" : path_; }

 private:
  // Once a write has failed, ok_ stays false and nothing more is written, so a later chunk cannot
  // follow a gap. The buffer is emptied even then, which keeps it from growing.
  bool drain() {
    if (buffer_.empty()) return ok_;
    if (path_.empty())
      ok_ = ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) == buffer_.size();
    else
      ok_ = ok_ && file_.writeAt(at_, buffer_.data(), buffer_.size()) == 0;
    at_ += buffer_.size();
    buffer_.clear();
    return ok_;
  }
  std::string path_, partial_, buffer_;
  vx::File file_;
  uint64_t at_ = 0;
  bool ok_ = true;
};

// An existing index file is used as it is; one that is no index is never
// written over, and a missing one is built only with --build-order.
bool useOrder(const Arguments& a) {
  // The key maker is made for the table that is open, so openTable has to come first. An empty one
  // means that the table has no such field.
  vx::KeyMaker keys = vx::FieldKeyMaker(a.orderField, a.indexFile);
  if (!keys) {
    failed("table " + vx::TableName() + " has no field " + a.orderField);
    return false;
  }
  vx::ClearError();
  if (vx::FileExists(a.indexFile)) {
    vx::Set_Index_To(a.indexFile, keys, 1);
    if (vx::ErrorCode() != 0) {
      failed(a.indexFile + " is no index file the export can follow (" + vx::ErrorMessage() +
             "); it is left as it is");
      return false;
    }
    return true;
  }
  if (!a.buildOrder) {
    failed(a.indexFile + " does not exist; --build-order builds it");
    return false;
  }
  // Reached only when the file does not exist and --build-order was given, so no existing file is
  // replaced here.
  vx::Index_On(a.indexFile, keys);
  if (vx::ErrorCode() != 0) {
    failedWithError();
    return false;
  }
  return true;
}

// An output named like the program's own files would replace a table,
// its memos or an index with text: surely a slip of the hand.
bool outputIsADataFile(const std::string& output) {
  // The ending is raised to capitals by hand for a to z, so "out.dbf" is refused like "out.DBF".
  std::string ext = vx::FileExtension(output);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return ext == ".DBF" || ext == ".DBT" || ext == ".IND" || ext == ".UID";
}

// Writes the table record by record to the output. The output name is checked before anything is
// opened, and the order is set before the output is opened, so a refused index leaves no partial
// file. Every failure after the output is open goes through abandon.
int exportTable(const Arguments& a) {
  if (a.files.size() == 2 && outputIsADataFile(a.files[1]))
    return failed(a.files[1] + " is a table, memo or index file name; the export writes no such file");
  vx::Record record;
  if (!openTable(a.files[0], record)) return failedWithError();
  if (!a.indexFile.empty() && !useOrder(a)) return ExitFailed;
  Output out;
  if (!out.open(a.files.size() == 2 ? a.files[1] : "")) return failed("cannot write " + out.name());
  std::vector<std::string> fields = ExchangedFields();
  std::string stamp = stampNow();
  // CSV begins with its header row and a calendar with its head; vCard has nothing before the
  // first card. An empty table so still gives a CSV header, or a calendar without events.
  bool ok = out.write(a.format == Format::Csv ? CsvHeader(fields) : a.format == Format::Calendar ? CalendarHead() : "");
  vx::SetDeletedHidden(true);
  // GoTop and SKIP follow the index set by useOrder, or else the order of the table. The loop ends
  // at the last record, at a failed write or at a table error, and the lines after it tell these
  // apart.
  for (vx::GoTop(); ok && !vx::dEOF() && vx::ErrorCode() == 0; vx::SKIP()) {
    if (vx::Deleted()) continue;
    Contact c = ContactOfRecord();
    // The record number serves to name the customer in a warning.
    c.origin = int(vx::RecNo());
    if (a.format == Format::Calendar) {
      Appointment e;
      std::string warning;
      // A customer without an appointment to show is passed over. The warning is printed apart
      // from that result, so a customer can be left out with or without a word.
      if (AppointmentOf(c, e, warning)) ok = out.write(WriteEvent(e, stamp));
      if (!warning.empty()) std::fprintf(stderr, "%s: record %d: %s\n", Program.data(), c.origin, warning.c_str());
    } else {
      ok = out.write(a.format == Format::VCard ? WriteVCard(c, fields) : CsvRow(c, fields));
    }
  }
  // A read error ends the loop just as the end of the table does. Without this test a partly read
  // table would be written out as a whole export.
  if (ok && vx::ErrorCode() != 0) {
    out.abandon();
    return failedWithError();
  }
  if (ok && a.format == Format::Calendar) ok = out.write(CalendarTail());
  vx::CloseDatabases();
  if (!ok || !out.finish()) {
    out.abandon();
    return failed("cannot write to " + out.name());
  }
  return 0;
}

// The table an import creates: removed again when the import fails, so a
// failed first import leaves no empty table behind.
struct CreatedTable {
  std::string dbf;
  // Does nothing when no table was created, and forgets the name afterwards, so it can be called
  // on each way out. The table is closed before its files are removed. An existing table that was
  // only opened has no name in dbf and is not touched.
  void removeIfMade() {
    if (dbf.empty()) return;
    vx::CloseDatabases();
    for (const char* ext : {".DBF", ".DBT", ".UID"})
      if (std::string f = vx::ChangeExtension(dbf, ext); vx::FileExists(f)) vx::RemoveFile(vx::ResolveFileName(f));
    dbf.clear();
  }
};

// An import into a missing customer table creates it, as the program
// does on its first start.
bool createCustomerTable(const std::string& table, CreatedTable& made) {
  // The part after the last slash. For "data/vendalux" the base is "vendalux", the file looked for
  // is "data/vendalux.DBF" and the name compared below is "VENDALUX".
  std::string base = table.substr(table.rfind('/') == std::string::npos ? 0 : table.rfind('/') + 1);
  std::string dbf = vx::FileExtension(base).empty() ? table + ".DBF" : table;
  if (vx::FileExists(dbf)) return true;
  std::string name = vx::ChangeExtension(base, "");
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (name != vx::customer::CustomerTableName) return true;  // USE says the table is missing
  std::vector<vx::FieldSpec> specs;
  // The program's own field list gives the columns, each name cut to the longest a table allows.
  for (const auto& f : vx::customer::CustomerFieldDefs)
    specs.push_back({std::string(f.name).substr(0, vx::MaxFieldNameLen), f.type, f.length, 0});
  vx::CreateDbf(dbf, specs);
  if (vx::ErrorCode() != 0) return false;
  // Noted only once the creation has succeeded, so removeIfMade cannot remove a file that was
  // there before.
  made.dbf = dbf;
  return true;
}

// The input file, read a block at a time.
class FileInput : public Input {
 public:
  bool open(const std::string& path) { return file_.open(path, vx::FileMode::Read) == 0; }
  // Gives the number of bytes read, or -1 on a failure. The position is kept here and moves on by
  // what was really read, so a short read continues at the right byte.
  long read(char* buffer, size_t n) override {
    size_t got = 0;
    if (file_.readAt(at_, buffer, n, &got) != 0) return -1;
    at_ += got;
    return long(got);
  }

 private:
  vx::File file_;
  uint64_t at_ = 0;
};

// The identities already in the table and those given so far, as 64-bit
// hashes: a card whose UID is a customer's already is not added again.
class KnownIdentities {
 public:
  // Takes every record of the open table, those marked deleted included, so a card of a deleted
  // customer counts as known. The hashes are sorted because known searches them by halving; the
  // table part must not change after this.
  void takeTable() {
    for (uint32_t n = 1; n <= vx::RecCount(); ++n) table_.push_back(hash(vx::RecordIdentity(n)));
    std::sort(table_.begin(), table_.end());
  }
  bool known(const std::string& id) const {
    uint64_t h = hash(id);
    return std::binary_search(table_.begin(), table_.end(), h) || added_.count(h);
  }
  // Kept apart from the sorted hashes, so that adding one needs no new sorting. It makes a second
  // card with the same UID in one file count as known.
  void add(const std::string& id) { added_.insert(hash(id)); }

 private:
  static uint64_t hash(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
  }
  std::vector<uint64_t> table_;
  std::unordered_set<uint64_t> added_;
};

// What one import gathers while its cards or rows pass through take. Messages in bad decide the
// outcome: without --skip-bad a single one means that nothing is imported. They are collected, not
// printed at once, because their wording on the screen depends on that outcome. Each item taken is
// counted in imported or in skipped.
struct ImportRun {
  ImportRun(const Arguments& args, const char* what) : a(args), unit(what) {}
  const Arguments& a;
  const char* unit;
  std::vector<std::string> bad;       // reported before the table is put back
  std::vector<std::string> notes;     // left out, with the reason
  std::map<std::string, int> leftOut;  // values without a place, by name
  std::set<std::string> unknown;
  size_t imported = 0, skipped = 0;
  int replaced = 0;
  bool writeFailed = false;
  int failedAt = 0;
  vx::Record blank;
  KnownIdentities identities;

  std::string where(int origin) const { return std::string(unit) + " " + std::to_string(origin); }

  // Takes over what the reader could not read and empties the list, so that the next call does not
  // count the same problems again.
  void readProblems(std::vector<ReadProblem>& problems) {
    for (const ReadProblem& p : problems) {
      bad.push_back(where(p.origin) + ": " + p.what);
      ++skipped;
    }
    problems.clear();
  }

  // Fits a contact and appends it (not on a dry run).
  void take(const Contact& c) {
    // Counted before the fitting, so the summary also covers items that are then refused.
    for (const std::string& name : c.leftOut) ++leftOut[name];
    FittedRecord fitted;
    std::vector<FitProblem> problems;
    if (!FitContact(c, fitted, problems, unknown)) {
      for (const FitProblem& p : problems) bad.push_back(where(c.origin) + ", " + p.field + ": " + p.what);
      ++skipped;
      return;
    }
    // As an Add on the form with nothing typed, an empty card or row
    // appends nothing.
    if (fitted.record == blank && fitted.memo.empty()) {
      notes.push_back(where(c.origin) + ": it is empty");
      ++skipped;
      return;
    }
    for (const std::string& w : c.warnings) warn(c.origin, w);
    for (const std::string& w : fitted.warnings) warn(c.origin, w);
    std::string id;
    if (!c.uid.empty()) {
      // Asked before the check of the UID's form, and before a warning about it can be printed.
      if (identities.known(c.uid)) {
        notes.push_back(where(c.origin) + ": its customer (UID " + c.uid + ") is in the table already");
        ++skipped;
        return;
      }
      if (vx::ValidIdentity(c.uid))
        id = c.uid;
      else
        warn(c.origin, "UID " + c.uid + " cannot be kept (more than " + std::to_string(vx::MaxIdentityLength) +
                           " characters, or others than letters, digits and -_.@:+=); the customer gets a new one");
    }
    replaced += fitted.replaced;
    ++imported;
    // Done on a dry run as well, so that a UID that comes twice in the input is skipped there as
    // in a real import and the counts agree.
    if (!id.empty()) identities.add(id);
    // After the first bad item, or a failed write, the rest is still fitted and counted, so that
    // all the bad ones can be named in one run. Records appended before that point are taken back
    // with the batch.
    if (a.dryRun || writeFailed || (!a.skipBad && !bad.empty())) return;  // nothing will be kept
    if (!append(fitted, id)) {
      writeFailed = true;
      failedAt = c.origin;
    }
  }

  void warn(int origin, const std::string& what) const {
    std::fprintf(stderr, "%s: %s: %s\n", a.files[1].c_str(), where(origin).c_str(), what.c_str());
  }

  // Appends one record to the open batch. The memo text is written first, because the record has
  // to carry the number of its block. An empty memo gives block 0 and leaves the fitted memo field
  // alone; otherwise the first field of type M gets the block.
  static bool append(const FittedRecord& fitted, const std::string& id) {
    vx::Record* rec = vx::CurrentRecord();
    *rec = fitted.record;
    uint32_t block = fitted.memo.empty() ? 0 : vx::WriteMemoText(fitted.memo);
    if (vx::ErrorCode() == 0 && block != 0)
      for (const vx::FieldInfo& f : rec->layout()->fields())
        if (f.type == 'M') {
          rec->setMemo(rec->fieldNo(f.name), block);
          break;
        }
    // The identity is handed over just before the append that is to use it. With an empty id none
    // is set.
    if (!id.empty()) vx::SetNextIdentity(id);
    if (vx::ErrorCode() == 0) vx::Append();
    return vx::ErrorCode() == 0;
  }
};

// Joins the names and their counts, in the order of the names, as in "Fax ×3, Photo ×12".
std::string leftOutSummary(const std::map<std::string, int>& leftOut) {
  std::string s;
  for (const auto& [name, n] : leftOut) s += (s.empty() ? "" : ", ") + name + " \xC3\x97" + std::to_string(n);
  return s;
}

// Reads, fits and appends all items inside one batch, and decides only after the last one whether
// the batch is committed or abandoned. Problems found on the way therefore cost no more than the
// batch.
int importFile(const Arguments& a) {
  const std::string& input = a.files[1];
  FileInput in;
  if (!in.open(input)) return failed("cannot read " + input);
  vx::Record record;
  CreatedTable made;
  // The input is opened before this, so an unreadable input creates no table. A dry run creates
  // none either, and then a missing table is reported by openTable.
  if (!a.dryRun && !createCustomerTable(a.files[0], made)) return failedWithError();
  if (!openTable(a.files[0], record)) {
    int rc = failedWithError();
    made.removeIfMade();
    return rc;
  }
  // The way out after the table is open: it ends the batch if there is one and removes a table
  // made here. Its argument is worked out before the call, so the message of failed or
  // failedWithError is printed before abandoning can alter the error.
  auto give_up = [&](int rc) {
    if (vx::AppendBatchOpen()) vx::AbandonAppendBatch();
    made.removeIfMade();
    return rc;
  };

  ImportRun run(a, a.format == Format::VCard ? "card" : "line");
  // A cleared copy of the current record, with the same layout as the fitted ones, so that take
  // can compare the two to find an empty item.
  run.blank = *vx::CurrentRecord();
  run.blank.clear();
  run.identities.takeTable();
  // While copies of the program have the table open, the customers are
  // appended as their Add appends, the customer index files kept up to
  // date (and not rebuilt afterwards).
  const bool others = !a.dryRun && vx::TableOpenElsewhere();
  if (others && !OpenCustomerIndexes()) {
    failedWithError();
    return give_up(failed("the index files cannot be opened while VENDALUX has the table open; nothing imported"));
  }
  // Begun after the question whether others have the table open, and before the first item is
  // read. A dry run has no batch.
  if (!a.dryRun && !vx::BeginAppendBatch()) return give_up(failedWithError());

  std::vector<ReadProblem> problems;
  Contact c;
  bool readFailed = false;
  if (a.format == Format::VCard) {
    VCardReader reader(in);
    while (reader.next(c, problems)) {
      // The problems met on the way to this item are taken first, which keeps the messages in the
      // order of the input.
      run.readProblems(problems);
      run.take(c);
    }
    readFailed = reader.failed();
  } else {
    CsvReader reader(in);
    std::vector<std::string> header;
    // False can mean a read failure or a header without a known column. The two are told apart
    // here, because the second message lists the columns that were found.
    if (!reader.start(ExchangedFields(), header)) {
      if (reader.failed()) return give_up(failed("cannot read " + input));
      std::string names;
      for (const std::string& h : header) names += (names.empty() ? "" : ", ") + h;
      return give_up(failed(input + ": no column is one the import knows (" + names + "); it reads " +
                            CsvReader::KnownHeaders() + "; nothing imported"));
    }
    while (reader.next(c, problems)) {
      run.readProblems(problems);
      run.take(c);
    }
    readFailed = reader.failed();
  }
  // Problems after the last good item come back with the call that returned false, so the loop has
  // not taken them.
  run.readProblems(problems);
  if (readFailed) return give_up(failed("cannot read " + input + "; nothing imported"));

  for (const std::string& name : run.unknown)
    std::fprintf(stderr, "%s: %s is not a field of %s; its values are left out\n", Program.data(), name.c_str(),
                 vx::TableName().c_str());
  if (!run.leftOut.empty())
    std::fprintf(stderr, "%s: %s: left out: %s\n", Program.data(), input.c_str(), leftOutSummary(run.leftOut).c_str());
  if (!run.bad.empty() && !a.skipBad) {
    for (const std::string& b : run.bad) std::fprintf(stderr, "%s: %s\n", input.c_str(), b.c_str());
    std::fprintf(stderr, "%s: nothing imported (--skip-bad imports the rest)\n", Program.data());
    return give_up(ExitFailed);
  }
  for (const std::string& b : run.bad) std::fprintf(stderr, "%s: left out %s\n", input.c_str(), b.c_str());
  for (const std::string& n : run.notes) std::fprintf(stderr, "%s: left out %s\n", input.c_str(), n.c_str());

  if (run.writeFailed) {
    failedWithError();
    // The message is printed before the error is cleared. Whether the batch could be taken back at
    // once then decides which of the two messages follows.
    vx::ClearError();
    bool putBack = vx::AbandonAppendBatch();
    made.removeIfMade();
    if (putBack)
      return failed("nothing was imported: the table is as it was (the failure came at " + run.where(run.failedAt) +
                    ")");
    return failed("the import failed at " + run.where(run.failedAt) +
                  "; the table is put back as it was when it is next opened");
  }
  if (!a.dryRun) {
    if (!vx::CommitAppendBatch()) return give_up(failedWithError());
    // Beside running copies the index files were kept up to date by the
    // appends: they cannot be replaced while the copies have them open.
    std::vector<std::string> rebuilt = others ? std::vector<std::string>{} : RebuildCustomerIndexes();
    // The batch is committed by now, so an index failure does not undo the records. The exit
    // status is still 1, and the message says that they are in the table.
    if (vx::ErrorCode() != 0) {
      failedWithError();
      return failed("the records are imported; start VENDALUX to rebuild the index files");
    }
    for (const std::string& f : rebuilt) std::fprintf(stderr, "%s: rebuilt %s\n", Program.data(), f.c_str());
  }
  vx::CloseDatabases();
  std::printf("%s%zu imported, %zu skipped, %d characters replaced by \"?\"\n", a.dryRun ? "dry run: " : "",
              run.imported, run.skipped, run.replaced);
  return 0;
}

}  // namespace

// Help, version and wrong arguments are answered before the dates and the index engine are set up.
// The commands leave some failures with the table still open, so it is closed here for all of
// them. The result goes through FinishStandardOutput, since exports and summaries are written to
// standard output.
int main(int argc, char** argv) {
  vx::KeepRunningPastFileSizeLimit();
  if (vx::cli::AnsweredHelpOrVersion(argc, argv, Program, Help)) return 0;
  Arguments a;
  std::string why;
  if (!parseArguments(argc, argv, a, why)) return usage(why);
  // No terminal: a console without keys, so an index build's progress box
  // waits for nothing.
  vx::UseScriptedConsole();
  vx::SetErrorDisplay(false);
  vx::InitDates();
  vx::InitIndexEngine();
  vx::KeepIdentitiesFor(vx::customer::CustomerTableName);
  int rc = 0;
  if (a.command == "sync")
    rc = Sync({a.files[0], a.contactsDir, a.calendarDir, a.dryRun, a.preferDir});
  else
    rc = a.command == "export" ? exportTable(a) : importFile(a);
  vx::CloseDatabases();
  return vx::cli::FinishStandardOutput(Program, rc);
}
