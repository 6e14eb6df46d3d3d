// The index benchmark, one measured step per run so that a script can
// take each step's time and peak memory on its own:
//
//   vx_index_bench make DIR N   BENCH.DBF with N names, and bench.csv with
//                               the same 19-character keys for sqlite3
//   vx_index_bench build DIR    MakeIndex over the table
//   vx_index_bench keys DIR     only the record reads and keys of a build
//   vx_index_bench walk DIR [engine]
//                               a full SkipNext walk, beside a sequential
//                               read of the index file, then a walk with
//                               SKIP through the table layer (not with
//                               "engine")
//   vx_index_bench find DIR     10,000 FIND calls (their keys also go to
//                               find_keys.txt for the sqlite3 peer)
//   vx_index_bench check DIR    the integrity check of the built file
//
// Each step prints "step seconds" lines on standard output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "index/format.h"
#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/index_hooks.h"
#include "platform/table/table.h"
#include "schema/customer_keys.h"

namespace {

constexpr int FindCalls = 10000;
constexpr const char* Table = "BENCH";
constexpr const char* IndexSpec = "BENCH.IND NOCACHE";

// The program's keys (schema/customer_keys.h) stop at record
// 999,999, where the number outgrows its 6 characters; the benchmark's
// millionth record wraps to 0 so that every key keeps 19 characters.
std::string benchKey(const std::string& name, uint32_t recNo) { return vx::customer::IndexKey(name, recNo % 1000000); }

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Surnames from syllables: many distinct, some shared, lengths 4 to 18.
std::string makeName(std::mt19937& rng) {
  static const char* syl[] = {"an", "ber", "cal", "dor", "el", "fin", "gar", "hol", "is", "jen", "kar", "lin",
                              "mor", "nel", "ost", "per", "quin", "ros", "sten", "tor", "ul", "van", "wes", "yor"};
  std::string s;
  int parts = 2 + int(rng() % 5);
  for (int i = 0; i < parts; ++i) s += syl[rng() % 24];
  s[0] = char(s[0] - 32);
  return s;
}

void fail(const char* what) {
  std::fprintf(stderr, "vx_index_bench: %s: error %d: %s\n", what, vx::ErrorCode(), vx::ErrorMessage().c_str());
  std::exit(1);
}

int make(uint32_t n) {
  vx::CreateDbf(Table, {{"NAME", 'C', 20, 0}, {"CITY", 'C', 12, 0}});
  vx::Record rec;
  vx::USE(Table, rec);
  std::FILE* csv = std::fopen("bench.csv", "w");
  std::mt19937 rng(1991);
  auto start = std::chrono::steady_clock::now();
  for (uint32_t r = 1; r <= n; ++r) {
    vx::ClearRecord();
    std::string name = makeName(rng);
    rec.setText("NAME", name);
    vx::Append();
    std::fprintf(csv, "%s\n", benchKey(rec.text("NAME"), r).c_str());
  }
  std::fclose(csv);
  if (vx::ErrorCode()) fail("make");
  std::printf("make %.3f\n", seconds(start));
  return 0;
}

vx::KeyMaker openTable(vx::Record& rec) {
  vx::USE(Table, rec);
  if (vx::ErrorCode()) fail("USE");
  return [] { return benchKey(vx::CurrentRecord()->text("NAME"), vx::RecNo()); };
}

// What a build spends in the table layer: every record read with
// LoadRecord and its key made, as key generation does.
int keys() {
  vx::Record rec;
  vx::KeyMaker km = openTable(rec);
  auto start = std::chrono::steady_clock::now();
  size_t total = 0;
  for (uint32_t r = 1, n = vx::RecCount(); r <= n; ++r) {
    vx::LoadRecord(r);
    total += km().size();
  }
  std::printf("keys %.3f\nkey_bytes %zu\n", seconds(start), total);
  return 0;
}

int build() {
  vx::Record rec;
  vx::KeyMaker km = openTable(rec);
  auto start = std::chrono::steady_clock::now();
  vx::MakeIndex(IndexSpec, km);
  if (vx::ErrorCode()) fail("MakeIndex");
  std::printf("build %.3f\n", seconds(start));
  return 0;
}

// Opens the bench's index file and reads its header.
bool readHead(vx::File& file, uint8_t (&head)[vx::ind::HeaderInfoSize]) {
  size_t got = 0;
  return file.open("BENCH.IND", vx::FileMode::Read) == 0 && file.readAt(0, head, sizeof head, &got) == 0 &&
         got == sizeof head;
}

// Every node decoded, in file order, 64 KiB at a time.
double sequentialRead(long* nodes) {
  auto start = std::chrono::steady_clock::now();
  vx::File file;
  std::vector<uint8_t> buf(size_t(1) << 16);
  uint8_t head[vx::ind::HeaderInfoSize];
  if (!readHead(file, head)) fail("read");
  size_t size = size_t(vx::ind::Header::decode(head).keyLen) + vx::ind::NodeOverhead;
  size_t per = buf.size() / size;
  uint64_t pos = size;
  long count = 0, sum = 0;
  for (;;) {
    size_t n = 0;
    if (file.readAt(pos, buf.data(), per * size, &n) || n == 0) break;
    long got = long(n);
    for (long off = 0; off + long(size) <= got; off += long(size)) {
      vx::ind::Node node = vx::ind::Node::decode(buf.data() + off, int(size - vx::ind::NodeOverhead));
      sum += node.recordNo;
      ++count;
    }
    pos += uint64_t(got);
  }
  *nodes = count + (sum == -1);
  return seconds(start);
}

// The same, one record per read, as the file is read without a cache.
double recordByRecordRead() {
  auto start = std::chrono::steady_clock::now();
  vx::File file;
  uint8_t head[vx::ind::HeaderInfoSize];
  if (!readHead(file, head)) fail("read");
  int k = vx::ind::Header::decode(head).keyLen;
  size_t size = size_t(k) + vx::ind::NodeOverhead;
  uint8_t rec[vx::ind::NodeImageSize];
  long sum = 0;
  size_t got = 0;
  for (uint64_t pos = size; file.readAt(pos, rec, size, &got) == 0 && got == size; pos += size)
    sum += vx::ind::Node::decode(rec, k).recordNo;
  return seconds(start) + (sum == -1);
}

int walk(bool tableToo) {
  vx::Record rec;
  vx::KeyMaker km = openTable(rec);
  vx::Set_Index_To("BENCH.IND", km, 1);
  if (vx::ErrorCode()) fail("Set_Index_To");
  vx::IndexHooks* hooks = vx::GetIndexHooks();
  long nodes = 0;
  double seq = sequentialRead(&nodes);
  double byRecord = recordByRecordRead();

  auto start = std::chrono::steady_clock::now();
  long steps = 1;
  uint64_t sum = hooks->goTop();
  while (true) {
    uint32_t r = hooks->skipNext();
    if (hooks->eof()) break;
    sum += r;
    ++steps;
  }
  double w = seconds(start);
  if (steps != long(vx::RecCount())) {
    std::fprintf(stderr, "walk saw %ld of %u entries\n", steps, vx::RecCount());
    return 1;
  }
  start = std::chrono::steady_clock::now();
  long seen = 0;
  if (tableToo)
    for (vx::GoTop(); !vx::dEOF(); vx::SKIP(1)) ++seen;
  double tableWalk = seconds(start);
  std::printf("walk %.3f\nsequential_read %.3f\nrecord_read %.3f\ntable_walk %.3f\nentries %ld %ld\n", w, seq,
              byRecord, tableWalk, steps, nodes + long(sum % 1));
  return 0;
}

int find() {
  vx::Record rec;
  vx::KeyMaker km = openTable(rec);
  vx::Set_Index_To("BENCH.IND", km, 1);
  if (vx::ErrorCode()) fail("Set_Index_To");
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  uint32_t n = vx::RecCount();
  for (int i = 0; i < FindCalls; ++i) {
    uint32_t r = 1 + rng() % n;
    std::string key = benchKey(vx::Peek(1, r), r);
    keys.push_back(i % 2 ? key : key.substr(0, 4 + rng() % 9));  // whole keys and prefixes
  }
  // The same keys for the sqlite3 peer (vx_sqlite_peer find).
  if (std::FILE* out = std::fopen("find_keys.txt", "w")) {
    for (const std::string& k : keys) std::fprintf(out, "%s\n", k.c_str());
    std::fclose(out);
  }
  int found = 0;
  auto start = std::chrono::steady_clock::now();
  for (const std::string& k : keys) {
    vx::FIND(k);
    found += vx::Found();
  }
  double t = seconds(start);
  if (found != FindCalls) {
    std::fprintf(stderr, "found %d of %d\n", found, FindCalls);
    return 1;
  }
  std::printf("find %.3f\n", t);
  return 0;
}

int check() {
  vx::Record rec;
  vx::KeyMaker km = openTable(rec);
  auto start = std::chrono::steady_clock::now();
  auto findings = vx::CheckIndexFile("BENCH.IND", km);
  std::printf("check %.3f\n", seconds(start));
  for (auto& f : findings) std::printf("finding: %s\n", f.c_str());
  return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vx_index_bench make|build|walk|find|check DIR [N]\n");
    return 2;
  }
  std::string step = argv[1];
  if (!vx::ChangeDirectory(argv[2])) {
    std::perror(argv[2]);
    return 2;
  }
  vx::SetErrorDisplay(false);
  vx::InitIndexEngine();
  int rc = 2;
  if (step == "make") rc = make(argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 1000000);
  if (step == "build") rc = build();
  if (step == "keys") rc = keys();
  if (step == "walk") rc = walk(argc <= 3 || std::string(argv[3]) != "engine");
  if (step == "find") rc = find();
  if (step == "check") rc = check();
  vx::CloseDatabases();
  return rc;
}
