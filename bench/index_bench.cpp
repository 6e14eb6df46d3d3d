// The index benchmark over the customer table that vx_table_bench makes
// (VENDALUX.DBF, 332-byte records) and its name index VENDALUX.IND, keyed
// as the program keys it; one measured step per run so that a script can
// take each step's time and peak memory on its own:
//
//   vx_index_bench build DIR    MakeIndex of VENDALUX.IND over the table
//                               (the scripts time vendalux-index build
//                               as the whole process; this is its inside)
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

#include "bench/bench_common.h"
#include "index/format.h"
#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/index_hooks.h"
#include "platform/table/table.h"
#include "schema/customer_keys.h"

namespace {

using vx::bench::seconds;

[[noreturn]] void fail(const char* what) { vx::bench::failStep("vx_index_bench", what); }

constexpr int FindCalls = 10000;
constexpr const char* Table = "VENDALUX";
constexpr const char* IndexFile = "VENDALUX.IND";
constexpr const char* IndexSpec = "VENDALUX.IND NOCACHE";

vx::KeyMaker openTable(vx::Record& rec) {
  vx::USE(Table, rec);
  if (vx::ErrorCode()) fail("USE");
  return vx::customer::KeyCustomer;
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
  std::printf("keys %.6f\nkey_bytes %zu\n", seconds(start), total);
  return 0;
}

int build() {
  vx::Record rec;
  vx::KeyMaker km = openTable(rec);
  auto start = std::chrono::steady_clock::now();
  vx::MakeIndex(IndexSpec, km);
  if (vx::ErrorCode()) fail("MakeIndex");
  std::printf("build %.6f\n", seconds(start));
  return 0;
}

// Opens the bench's index file and reads its header.
bool readHead(vx::File& file, uint8_t (&head)[vx::ind::HeaderInfoSize]) {
  size_t got = 0;
  return file.open(IndexFile, vx::FileMode::Read) == 0 && file.readAt(0, head, sizeof head, &got) == 0 &&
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
  vx::Set_Index_To(IndexFile, km, 1);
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
  std::printf("walk %.6f\nsequential_read %.6f\nrecord_read %.6f\ntable_walk %.6f\nentries %ld %ld\n", w, seq,
              byRecord, tableWalk, steps, nodes + long(sum % 1));
  return 0;
}

int find() {
  vx::Record rec;
  vx::KeyMaker km = openTable(rec);
  vx::Set_Index_To(IndexFile, km, 1);
  if (vx::ErrorCode()) fail("Set_Index_To");
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  uint32_t n = vx::RecCount();
  for (int i = 0; i < FindCalls; ++i) {
    uint32_t r = 1 + rng() % n;
    std::string key = vx::customer::IndexKey(vx::Peek(1, r), r);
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
  std::printf("find %.6f\n", t);
  return 0;
}

int check() {
  vx::Record rec;
  vx::KeyMaker km = openTable(rec);
  auto start = std::chrono::steady_clock::now();
  auto findings = vx::CheckIndexFile(IndexFile, km);
  std::printf("check %.6f\n", seconds(start));
  for (auto& f : findings) std::printf("finding: %s\n", f.c_str());
  return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!vx::bench::enterStepDirectory(argc, argv, "vx_index_bench build|keys|walk|find|check DIR")) return 2;
  std::string step = argv[1];
  vx::SetErrorDisplay(false);
  vx::InitIndexEngine();
  int rc = 2;
  if (step == "build") rc = build();
  if (step == "keys") rc = keys();
  if (step == "walk") rc = walk(argc <= 3 || std::string(argv[3]) != "engine");
  if (step == "find") rc = find();
  if (step == "check") rc = check();
  vx::CloseDatabases();
  return rc;
}
