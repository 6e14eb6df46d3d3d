// vendalux-contacts: the customer table exchanged with address books and
// calendars.
//
//   vendalux-contacts export --format vcard|csv|ics [--order INDEXFILE FIELD] TABLE [OUTPUT]
//   vendalux-contacts import --format vcard|csv TABLE INPUT [--dry-run] [--skip-bad]
//
// The formats are described in tools/contacts/formats.h, the fitting of
// imported values in tools/contacts/customers.h. An import checks every
// card or row before it writes anything; the table is locked while the
// program has it open, so an import then is refused.
#include <algorithm>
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
#include "platform/table/table.h"
#include "schema/customer_fields.h"
#include "tools/contacts/customers.h"
#include "tools/contacts/formats.h"
#include "tools/index/field_key.h"

namespace {

using namespace vx::contacts;

constexpr std::string_view Program = "vendalux-contacts";
constexpr int ExitFailed = 1;

constexpr std::string_view Usage =
    "usage: vendalux-contacts export --format vcard|csv|ics [--order INDEXFILE FIELD] TABLE [OUTPUT]\n"
    "       vendalux-contacts import --format vcard|csv TABLE INPUT [--dry-run] [--skip-bad]\n";
constexpr std::string_view Help =
    "usage: vendalux-contacts export --format vcard|csv|ics [--order INDEXFILE FIELD] TABLE [OUTPUT]\n"
    "       vendalux-contacts import --format vcard|csv TABLE INPUT [--dry-run] [--skip-bad]\n"
    "export writes the customers not marked deleted to OUTPUT (default: standard\n"
    "output) in UTF-8: vCard 3.0, CSV with a header row, or iCalendar events of the\n"
    "next contacts. import appends the cards or rows of INPUT, fitted to the entry\n"
    "form's rules, and rebuilds the customer index files present.\n"
    "  --format F      vcard, csv or ics (ics: export only)\n"
    "  --order I F     export in the order of index file I keyed on field F\n"
    "  --dry-run       import: check and report, write nothing\n"
    "  --skip-bad      import: leave out the cards or rows that do not fit and\n"
    "                  import the rest (default: import nothing)\n"
    "  --help          this text\n"
    "  --version       the release\n"
    "Exit status: 0 done, 1 failed or refused (a value that does not fit, the table\n"
    "in use by VENDALUX, a file that cannot be read or written), 2 a wrong argument.\n";

enum class Format { VCard, Csv, Calendar };

struct Arguments {
  std::string command;
  Format format = Format::VCard;
  bool haveFormat = false;
  std::string indexFile, orderField;
  bool dryRun = false, skipBad = false;
  std::vector<std::string> files;
};

int usage(const std::string& why) { return vx::cli::UsageError(Program, Usage, why); }

bool parseArguments(int argc, char** argv, Arguments& a, std::string& why) {
  if (argc < 2) {
    why = "no command";
    return false;
  }
  a.command = argv[1];
  if (a.command != "export" && a.command != "import") {
    why = "unknown command " + a.command;
    return false;
  }
  for (int i = 2; i < argc; ++i) {
    std::string w = argv[i];
    if (w == "--format" && i + 1 < argc) {
      std::string f = argv[++i];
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
    } else if (w == "--dry-run" && a.command == "import") {
      a.dryRun = true;
    } else if (w == "--skip-bad" && a.command == "import") {
      a.skipBad = true;
    } else if (w.size() > 1 && w[0] == '-') {
      why = "unknown option " + w;
      return false;
    } else {
      a.files.push_back(w);
    }
  }
  if (!a.haveFormat) {
    why = "--format is missing";
    return false;
  }
  size_t least = a.command == "export" ? 1 : 2, most = 2;
  if (a.files.size() < least || a.files.size() > most) {
    why = a.command == "export" ? "export takes TABLE and an optional OUTPUT" : "import takes TABLE and INPUT";
    return false;
  }
  return true;
}

int failed(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", Program.data(), what.c_str());
  return ExitFailed;
}

int failedWithError() { return failed(vx::ErrorMessage()); }

// DTSTAMP: now, or SOURCE_DATE_EPOCH for reproducible files.
std::string stampNow() {
  std::time_t t = std::time(nullptr);
  if (const char* e = std::getenv("SOURCE_DATE_EPOCH"); e && *e) t = std::time_t(std::strtoll(e, nullptr, 10));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

bool openTable(const std::string& table, vx::Record& record) {
  vx::Select(1);
  vx::ClearError();
  vx::USE(table, record);
  return vx::ErrorCode() == 0 && vx::TableOpen();
}

bool useOrder(const Arguments& a) {
  vx::KeyMaker keys = vx::FieldKeyMaker(a.orderField, a.indexFile);
  if (!keys) {
    failed("table " + vx::TableName() + " has no field " + a.orderField);
    return false;
  }
  vx::ClearError();
  vx::Set_Index_To(a.indexFile, keys, 1);
  if (vx::ErrorCode() != 0) {
    vx::ClearError();
    vx::Index_On(a.indexFile, keys);
  }
  if (vx::ErrorCode() != 0) {
    failedWithError();
    return false;
  }
  return true;
}

// An output named like the program's own files would replace a table,
// its memos or an index with text: surely a slip of the hand.
bool outputIsADataFile(const std::string& output) {
  std::string ext = vx::FileExtension(output);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return ext == ".DBF" || ext == ".DBT" || ext == ".IND";
}

int exportTable(const Arguments& a) {
  if (a.files.size() == 2 && outputIsADataFile(a.files[1]))
    return failed(a.files[1] + " is a table, memo or index file name; the export writes no such file");
  vx::Record record;
  if (!openTable(a.files[0], record)) return failedWithError();
  if (!a.indexFile.empty() && !useOrder(a)) return ExitFailed;
  std::vector<Contact> contacts;
  std::vector<Appointment> events;
  vx::SetDeletedHidden(true);
  for (vx::GoTop(); !vx::dEOF() && vx::ErrorCode() == 0; vx::SKIP()) {
    if (vx::Deleted()) continue;
    Contact c = ContactOfRecord();
    c.origin = int(vx::RecNo());
    if (a.format == Format::Calendar) {
      Appointment e;
      std::string warning;
      if (AppointmentOf(c, e, warning)) events.push_back(e);
      if (!warning.empty()) std::fprintf(stderr, "%s: record %d: %s\n", Program.data(), c.origin, warning.c_str());
    } else {
      contacts.push_back(std::move(c));
    }
  }
  if (vx::ErrorCode() != 0) return failedWithError();
  std::vector<std::string> fields = ExchangedFields();
  std::string out = a.format == Format::VCard ? WriteVCards(contacts, fields)
                    : a.format == Format::Csv ? WriteCsv(contacts, fields)
                                              : WriteCalendar(events, stampNow());
  vx::CloseDatabases();
  if (a.files.size() == 2) {
    if (!vx::ReplaceFileContent(a.files[1], out)) return failed("cannot write " + a.files[1]);
  } else if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    return failed("cannot write to standard output");
  }
  return 0;
}

// An import into a missing customer table creates it, as the program
// does on its first start.
bool createCustomerTable(const std::string& table) {
  std::string base = table.substr(table.rfind('/') == std::string::npos ? 0 : table.rfind('/') + 1);
  std::string dbf = vx::FileExtension(base).empty() ? table + ".DBF" : table;
  if (vx::FileExists(dbf)) return true;
  std::string name = vx::ChangeExtension(base, "");
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (name != vx::customer::CustomerTableName) return true;  // USE says the table is missing
  std::vector<vx::FieldSpec> specs;
  for (const auto& f : vx::customer::CustomerFieldDefs)
    specs.push_back({std::string(f.name).substr(0, vx::MaxFieldNameLen), f.type, f.length, 0});
  vx::CreateDbf(dbf, specs);
  return vx::ErrorCode() == 0;
}

struct Entry {
  int origin;
  FittedRecord fitted;
};

// A file as it was before an import, so that an import that fails part
// way (a full disk) can put it back byte for byte: appending changes only
// the header at the front and what lies from the old end on (the table's
// end-of-file mark included), so the old length and its first and last
// block are enough, and putting them back needs no new space.
class FileBefore {
 public:
  static constexpr uint64_t Block = 512;

  bool take(const std::string& path) {
    path_ = path;
    if (path.empty()) return true;
    vx::File f;
    if (f.open(path, vx::FileMode::Read) || f.size(&size_)) return false;
    return read(f, 0, head_) && read(f, size_ > Block ? size_ - Block : 0, tail_);
  }
  bool putBack() const {
    if (path_.empty()) return true;
    vx::File f;
    if (f.open(path_, vx::FileMode::ReadWrite) || f.truncate(size_)) return false;
    if (f.writeAt(0, head_.data(), head_.size())) return false;
    if (f.writeAt(size_ - tail_.size(), tail_.data(), tail_.size())) return false;
    return f.flush() == 0 && f.close() == 0;
  }

 private:
  bool read(vx::File& f, uint64_t at, std::string& out) {
    out.resize(size_t(std::min<uint64_t>(Block, size_ - at)));
    size_t got = 0;
    return f.readAt(at, out.data(), out.size(), &got) == 0 && got == out.size();
  }
  std::string path_, head_, tail_;
  uint64_t size_ = 0;
};

int importFile(const Arguments& a) {
  const std::string& input = a.files[1];
  std::string text;
  if (!vx::ReadWholeFile(input, text)) return failed("cannot read " + input);
  vx::Record record;
  if (!a.dryRun && !createCustomerTable(a.files[0])) return failedWithError();
  if (!openTable(a.files[0], record)) return failedWithError();

  const char* unit = a.format == Format::VCard ? "card" : "line";
  std::vector<ReadProblem> unreadable;
  std::vector<Contact> contacts;
  if (a.format == Format::VCard) {
    for (Card& card : ReadVCards(text, unreadable)) {
      for (const std::string& left : card.leftOut)
        std::fprintf(stderr, "%s: %s: card %d: no field for %s; left out\n", Program.data(), input.c_str(),
                     card.contact.origin, left.c_str());
      contacts.push_back(std::move(card.contact));
    }
  } else {
    std::vector<std::string> header;
    contacts = ReadCsv(text, header, unreadable);
  }

  std::vector<std::string> bad;
  for (const ReadProblem& p : unreadable)
    bad.push_back(std::string(unit) + " " + std::to_string(p.origin) + ": " + p.what);
  std::vector<Entry> entries;
  std::set<std::string> unknown;
  vx::Record blank = *vx::CurrentRecord();
  blank.clear();
  std::vector<int> empty;
  for (const Contact& c : contacts) {
    Entry e{c.origin, {}};
    std::vector<FitProblem> problems;
    if (FitContact(c, e.fitted, problems, unknown)) {
      // As an Add on the form with nothing typed, an empty card or row
      // appends nothing.
      if (e.fitted.record == blank && e.fitted.memo.empty())
        empty.push_back(c.origin);
      else
        entries.push_back(std::move(e));
      continue;
    }
    for (const FitProblem& p : problems)
      bad.push_back(std::string(unit) + " " + std::to_string(c.origin) + ", " + p.field + ": " + p.what);
  }
  for (const std::string& name : unknown)
    std::fprintf(stderr, "%s: %s is not a field of %s; its values are left out\n", Program.data(), name.c_str(),
                 vx::TableName().c_str());
  size_t skipped = contacts.size() + unreadable.size() - entries.size();
  if (!bad.empty() && !a.skipBad) {
    for (const std::string& b : bad) std::fprintf(stderr, "%s: %s\n", input.c_str(), b.c_str());
    std::fprintf(stderr, "%s: nothing imported (--skip-bad imports the rest)\n", Program.data());
    return ExitFailed;
  }
  for (const std::string& b : bad) std::fprintf(stderr, "%s: left out %s\n", input.c_str(), b.c_str());
  for (int origin : empty)
    std::fprintf(stderr, "%s: left out %s %d: it is empty\n", input.c_str(), unit, origin);

  int replaced = 0;
  for (const Entry& e : entries) replaced += e.fitted.replaced;
  if (!a.dryRun) {
    FileBefore table, memos;
    if (!table.take(vx::TableFileName()) || !memos.take(vx::MemoFileName()))
      return failed("cannot read " + vx::TableFileName() + "; nothing was imported");
    vx::Record* rec = vx::CurrentRecord();
    size_t done = 0;
    for (const Entry& e : entries) {
      *rec = e.fitted.record;
      uint32_t block = e.fitted.memo.empty() ? 0 : vx::WriteMemoText(e.fitted.memo);
      if (vx::ErrorCode() == 0 && block != 0)
        for (const vx::FieldInfo& f : rec->layout()->fields())
          if (f.type == 'M') {
            rec->setMemo(rec->fieldNo(f.name), block);
            break;
          }
      if (vx::ErrorCode() == 0) vx::Append();
      if (vx::ErrorCode() != 0) {
        failedWithError();
        vx::CloseDatabases();
        vx::ClearError();
        if (table.putBack() && memos.putBack())
          return failed("nothing was imported: the table is as it was (the failure came at " + std::string(unit) +
                        " " + std::to_string(e.origin) + ")");
        return failed(std::to_string(done) + " imported before the failure, at " + unit + " " +
                      std::to_string(e.origin) + "; the table could not be put back as it was");
      }
      ++done;
    }
    std::vector<std::string> rebuilt = RebuildCustomerIndexes();
    if (vx::ErrorCode() != 0) {
      failedWithError();
      return failed("the records are imported; start VENDALUX to rebuild the index files");
    }
    for (const std::string& f : rebuilt) std::fprintf(stderr, "%s: rebuilt %s\n", Program.data(), f.c_str());
  }
  vx::CloseDatabases();
  std::printf("%s%zu imported, %zu skipped, %d characters replaced by \"?\"\n", a.dryRun ? "dry run: " : "",
              entries.size(), skipped, replaced);
  return 0;
}

}  // namespace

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
  int rc = a.command == "export" ? exportTable(a) : importFile(a);
  vx::CloseDatabases();
  return rc;
}
