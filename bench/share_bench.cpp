// Copies of the program adding and editing customers on one directory at
// once, the table and its two indexes driven as the program drives them
// (Add: Append; Edit: the record locked, read again, Replace):
//
//   vx_share_bench DIR COPIES OPS
//
// makes DIR/VENDALUX.DBF with 1,000 customers and two indexes, forks
// COPIES processes that each make OPS changes (half Adds, half Edits of
// records of their own, which moves them in both indexes), and prints
// for Adds and for Edits the slowest and the 99th percentile in
// milliseconds ("add_max_ms 3.1"), and the whole run's seconds. An
// operation's time is what it waited for other copies' locks and its own
// work; with COPIES 1 it is the work alone.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/locks.h"
#include "platform/table/table.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

Record rec;
std::string nameKey() { return rec.text("CUSTOMER"); }
std::string zipKey() { return rec.text("ZIP"); }

void openTable() {
  USE("VENDALUX", rec);
  Set_Index_To("VENDALUX", nameKey, 1);
  Set_Index_To("ZIP", zipKey, 2);
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

[[noreturn]] void copyOf(int id, int ops) {
  SetErrorDisplay(false);
  InitIndexEngine();
  openTable();
  std::mt19937 rng{unsigned(id)};
  std::vector<uint32_t> mine;
  std::vector<double> adds, edits;
  for (int i = 0; i < ops; ++i) {
    const auto start = Clock::now();
    if (i % 2 == 0 || mine.empty()) {
      ClearRecord();
      rec.setText("CUSTOMER", "COPY" + std::to_string(id) + " " + std::to_string(rng() % 100000));
      rec.setText("ZIP", std::to_string(rng() % 100000));
      Append();
      mine.push_back(RecNo());
      adds.push_back(ms(Clock::now() - start));
    } else {
      const uint32_t r = mine[rng() % mine.size()];
      GO(r);
      if (!LockRecord(r)) std::_Exit(3);
      RefreshFromFile();
      rec.setText("CUSTOMER", "COPY" + std::to_string(id) + " " + std::to_string(rng() % 100000));
      rec.setText("ZIP", std::to_string(rng() % 100000));
      Replace();
      UnlockRecord();
      edits.push_back(ms(Clock::now() - start));
    }
    if (ErrorCode() != 0) {
      std::fprintf(stderr, "copy %d: %s\n", id, ErrorMessage().c_str());
      std::_Exit(2);
    }
  }
  std::string out = "times" + std::to_string(id) + ".txt";
  FILE* f = std::fopen(out.c_str(), "w");
  for (double t : adds) std::fprintf(f, "A %.4f\n", t);
  for (double t : edits) std::fprintf(f, "E %.4f\n", t);
  std::fclose(f);
  CloseDatabases();
  std::_Exit(0);
}

void report(const char* what, std::vector<double> t) {
  if (t.empty()) return;
  std::sort(t.begin(), t.end());
  std::printf("%s_max_ms %.2f\n%s_p99_ms %.2f\n", what, t.back(), what, t[size_t(double(t.size() - 1) * 0.99)]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vx_share_bench DIR COPIES OPS\n");
    return 2;
  }
  if (!ChangeDirectory(argv[1])) return 2;
  const int copies = std::atoi(argv[2]), ops = std::atoi(argv[3]);
  InitIndexEngine();
  CreateDbf("VENDALUX", {{"CUSTOMER", 'C', 20, 0}, {"ZIP", 'C', 10, 0}, {"NOTES", 'C', 200, 0}});
  USE("VENDALUX", rec);
  for (int i = 0; i < 1000; ++i) {
    ClearRecord();
    rec.setText("CUSTOMER", "START " + std::to_string(i));
    rec.setText("ZIP", std::to_string(i * 7919 % 100000));
    Append();
  }
  MakeIndex("VENDALUX", nameKey);
  MakeIndex("ZIP", zipKey);
  CloseDatabases();
  ReleaseIdleLocks();

  const auto start = Clock::now();
  std::vector<pid_t> pids;
  for (int id = 1; id <= copies; ++id) {
    pid_t p = fork();
    if (p == 0) copyOf(id, ops);
    pids.push_back(p);
  }
  int failed = 0;
  for (pid_t p : pids) {
    int st = 0;
    waitpid(p, &st, 0);
    failed += !(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed) {
    std::fprintf(stderr, "%d copies failed\n", failed);
    return 1;
  }
  std::vector<double> adds, edits;
  for (int id = 1; id <= copies; ++id) {
    FILE* f = std::fopen(("times" + std::to_string(id) + ".txt").c_str(), "r");
    char kind = 0;
    double t = 0;
    while (f && std::fscanf(f, " %c %lf", &kind, &t) == 2) (kind == 'A' ? adds : edits).push_back(t);
    if (f) std::fclose(f);
  }
  report("add", adds);
  report("edit", edits);
  std::printf("seconds %.3f\n", seconds);
  // The copies' work is checked as the program would find it.
  USE("VENDALUX", rec);
  std::printf("records %u\n", RecCount());
  for (const char* name : {"VENDALUX.IND", "ZIP.IND"}) {
    auto findings = CheckIndexFile(name, std::string(name) == "ZIP.IND" ? KeyMaker(zipKey) : KeyMaker(nameKey));
    for (const auto& f : findings) std::printf("%s: %s\n", name, f.c_str());
    if (!findings.empty()) return 1;
  }
  return 0;
}
