// vendalux-index: builds, checks and dumps index files.
//
//   vendalux-index build TABLE FIELD INDEXFILE [NOCACHE] [SOUNDEX] [DESCENDING]
//   vendalux-index check INDEXFILE TABLE FIELD [SOUNDEX] [DESCENDING]
//   vendalux-index dump INDEXFILE
//
// Keys are made as the program makes them (tools/index/field_key.h): in
// one of the program's index files over its own field, that file's key
// (NALAST.IND and NADATE.IND key the date as shown); otherwise the field's
// text, a date field year first. Dates follow COUNTRY and VENDALUX_CENTURY
// as in the program.
// Exit status: 0 done (check: no findings), 1 findings, 2 usage, otherwise
// the error code of the failure.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "index/format.h"
#include "index/index.h"
#include "platform/core/cli.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/text.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "schema/customer_keys.h"
#include "tools/index/field_key.h"

namespace {

constexpr int ExitFindings = 1;
constexpr int ExitUsage = 2;

const char* const Usage =
    "usage: vendalux-index build TABLE FIELD INDEXFILE [NOCACHE] [SOUNDEX] [DESCENDING]\n"
    "       vendalux-index check INDEXFILE TABLE FIELD [SOUNDEX] [DESCENDING]\n"
    "       vendalux-index dump INDEXFILE\n";

const char* const Help =
    "usage: vendalux-index build TABLE FIELD INDEXFILE [NOCACHE] [SOUNDEX] [DESCENDING]\n"
    "       vendalux-index check INDEXFILE TABLE FIELD [SOUNDEX] [DESCENDING]\n"
    "       vendalux-index dump INDEXFILE\n"
    "Builds, checks and dumps index files keyed as the program keys them.\n"
    "  --help     this text\n"
    "  --version  the release\n"
    "Exit status: 0 done (check: no findings), 1 findings, 2 a wrong argument,\n"
    "otherwise the error code of the failure.\n";

int failed() {
  std::fprintf(stderr, "vendalux-index: error %d: %s\n", vx::ErrorCode(), vx::ErrorMessage().c_str());
  return vx::ErrorCode();
}

struct Options {
  std::string words;  // " SOUNDEX DESCENDING", as an index specification string takes them
  vx::IndexFileOptions file;
  bool ok = true;
};

Options parseOptions(const std::vector<std::string>& args, size_t from, bool allowNoCache) {
  Options o;
  for (size_t i = from; i < args.size(); ++i) {
    std::string w = vx::UpperAscii(args[i]);
    if (w == "SOUNDEX") {
      o.file.soundex = true;
    } else if (w == "DESCENDING") {
      o.file.descending = true;
    } else if (w == "NOCACHE" && allowNoCache) {
    } else {
      std::fprintf(stderr, "vendalux-index: unknown option %s\n", args[i].c_str());
      o.ok = false;
      continue;
    }
    o.words += " " + w;
  }
  return o;
}

// Opens the table and finds the field; false after saying why.
bool openTable(const std::string& table, const std::string& field, const std::string& indexFile, vx::Record& rec,
               vx::KeyMaker* keyMaker) {
  if (!vx::FileExists(table) && !vx::FileExists(table + ".DBF")) {
    std::fprintf(stderr, "vendalux-index: no table %s\n", table.c_str());
    return false;
  }
  vx::USE(table, rec);
  if (vx::ErrorCode() != 0) {
    failed();
    return false;
  }
  *keyMaker = vx::FieldKeyMaker(field, indexFile);
  if (!*keyMaker) {
    std::fprintf(stderr, "vendalux-index: table %s has no field %s\n", table.c_str(), field.c_str());
    return false;
  }
  return true;
}

int build(const std::vector<std::string>& a) {
  if (a.size() < 4) return std::fputs(Usage, stderr), ExitUsage;
  Options o = parseOptions(a, 4, true);
  if (!o.ok) return std::fputs(Usage, stderr), ExitUsage;
  vx::Record rec;
  vx::KeyMaker km;
  if (!openTable(a[1], a[2], a[3], rec, &km)) return vx::ErrorCode() ? vx::ErrorCode() : ExitUsage;
  // Keys carry the record number in six digits: past the limit no key of
  // the program's form exists, and the build is refused before any file
  // is touched.
  if (vx::RecCount() > vx::customer::MaxIndexedRecords) {
    std::fprintf(stderr,
                 "vendalux-index: %s holds %u records; index keys number records in six digits, so at most %u "
                 "can be indexed. Nothing was written.\n",
                 a[1].c_str(), vx::RecCount(), vx::customer::MaxIndexedRecords);
    return vx::Err::InvalidSize;
  }
  // Written through as the program writes its index files: the finished
  // file is on the disk before the tool reports it built.
  vx::SetWriteThrough(true);
  vx::MakeIndex(a[3] + o.words, km);
  if (vx::ErrorCode() != 0) return failed();
  std::printf("%s: %u entries\n", a[3].c_str(), vx::RecCount());
  return 0;
}

int check(const std::vector<std::string>& a) {
  if (a.size() < 4) return std::fputs(Usage, stderr), ExitUsage;
  Options o = parseOptions(a, 4, true);
  if (!o.ok) return std::fputs(Usage, stderr), ExitUsage;
  vx::Record rec;
  vx::KeyMaker km;
  if (!openTable(a[2], a[3], a[1], rec, &km)) return vx::ErrorCode() ? vx::ErrorCode() : ExitUsage;
  std::vector<std::string> findings = vx::CheckIndexFile(a[1], km, o.file);
  for (const std::string& f : findings) std::printf("%s\n", f.c_str());
  if (!findings.empty()) return ExitFindings;
  std::printf("%s: no findings\n", a[1].c_str());
  return 0;
}

// A backslash is shown as \x5C, so that every \ in a dump starts a byte.
std::string shown(const uint8_t* key, int k) {
  return vx::HexEscaped({reinterpret_cast<const char*>(key), size_t(k)}, "\\");
}

int dump(const std::vector<std::string>& a) {
  if (a.size() != 2) return std::fputs(Usage, stderr), ExitUsage;
  std::string name = a[1];
  if (!vx::FileExists(name) && name.find('.') == std::string::npos) name += ".IND";
  std::string bytes;
  if (!vx::ReadWholeFile(name, bytes)) {
    std::fprintf(stderr, "vendalux-index: cannot read %s\n", a[1].c_str());
    return vx::Err::FileNotFound;
  }
  if (bytes.size() < vx::ind::HeaderInfoSize) {
    std::fprintf(stderr, "vendalux-index: %s is %zu bytes, shorter than an index header\n", name.c_str(),
                 bytes.size());
    return vx::Err::CorruptIndex;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  vx::ind::Header h = vx::ind::Header::decode(p);
  std::printf("Signature %s  FirstRec %d  LastRec %d  KeyLen %d  EntryCount %d  Size %zu\n",
              h.signatureOk ? "1T" : ("\"" + shown(p, 2) + "\" (not 1T)").c_str(), h.firstRec, h.lastRec,
              h.keyLen, h.entryCount, bytes.size());
  int k = h.keyLen;
  if (k < 1 || k > vx::ind::MaxKeyLen) {
    std::fprintf(stderr, "vendalux-index: key length %d outside 1 to 100\n", k);
    return vx::Err::CorruptIndex;
  }
  size_t nodeSize = size_t(k) + vx::ind::NodeOverhead;
  size_t records = bytes.size() / nodeSize;
  std::printf("%8s %8s %8s %8s %8s %4s  Key\n", "Node", "RecordNo", "Left", "Right", "Parent", "Len");
  for (size_t n = 1; n < records; ++n) {
    vx::ind::Node node = vx::ind::Node::decode(p + n * nodeSize, k);
    std::printf("%8d %8d %8d %8d %8d %4d  [%s]\n", node.nodeNo, node.recordNo, node.left, node.right, node.parent,
                node.keyLen, shown(node.key, k).c_str());
  }
  if (bytes.size() % nodeSize != 0) std::printf("(%zu bytes after the last whole record)\n", bytes.size() % nodeSize);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vx::KeepRunningPastFileSizeLimit();
  if (vx::cli::AnsweredHelpOrVersion(argc, argv, "vendalux-index", Help)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  vx::SetErrorDisplay(false);
  vx::InitDates();
  vx::InitIndexEngine();
  if (args.empty()) return std::fputs(Usage, stderr), ExitUsage;
  std::string cmd = args[0];
  int rc = ExitUsage;
  if (cmd == "build")
    rc = build(args);
  else if (cmd == "check")
    rc = check(args);
  else if (cmd == "dump")
    rc = dump(args);
  else
    std::fputs(Usage, stderr);
  vx::CloseDatabases();
  return vx::cli::FinishStandardOutput("vendalux-index", rc);
}
