// The start-up and Add benchmark of the customer index set, one measured
// step per run (bench/compare_startup.py runs them):
//
//   vx_startup_bench make DIR N   VENDALUX.DBF with N customers, no index
//   vx_startup_bench start DIR    the program's start-up on the scripted
//                                 console, up to the command bar (building
//                                 the index files that are missing); also
//                                 prints "bar" with the monotonic clock's
//                                 reading there
//   vx_startup_bench add DIR      after start-up, one accepted Add: the
//                                 append and the re-index of the open index
//   vx_startup_bench appointments DIR DAY
//                                 after start-up, in the order it leaves
//                                 (customer names): F2's scan for the
//                                 appointments of DAY (as shown, 03/15/95),
//                                 its fixed wait on the scripted console's
//                                 clock and so not counted; then F3's
//                                 search of the same table for a text no
//                                 record holds; prints "appointments",
//                                 "found" (how many) and "search"
//
// Each step prints "step seconds" on standard output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "bench/bench_common.h"
#include "bench/scripted_run.h"
#include "customer/app.h"
#include "customer/customer_table.h"
#include "customer/function_keys.h"
#include "customer/index_set.h"
#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/table/table.h"

namespace {

using vx::bench::Clock;
using vx::bench::digits;
using vx::bench::makeName;
using vx::bench::seconds;

[[noreturn]] void fail(const char* what) { vx::bench::failStep("vx_startup_bench", what); }

// A stored date (YYYYMMDD) between 1980 and 2029, or blank now and then.
std::string storedDate(std::mt19937& rng) {
  if (rng() % 8 == 0) return "        ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04u%02u%02u", 1980 + unsigned(rng() % 50), 1 + unsigned(rng() % 12),
                1 + unsigned(rng() % 28));
  return buf;
}

int make(uint32_t n) {
  static const char* states[] = {"CO", "TX", "NY", "CA", "MA", "WA", "IL", "FL"};
  vx::CreateDbf("VENDALUX.DBF", vx::customer::CustomerFieldSpecs());
  vx::Record& rec = vx::customer::CustomerRecord;
  vx::USE("VENDALUX", rec);
  if (vx::ErrorCode()) fail("USE");
  std::mt19937 rng(1991);
  auto start = Clock::now();
  for (uint32_t r = 1; r <= n; ++r) {
    vx::ClearRecord();
    rec.setText("CUSTOMER", makeName(rng));
    rec.setText("CITY", makeName(rng));
    rec.setText("STATE", states[rng() % 8]);
    rec.setText("ZIP", digits(rng, 5));
    rec.setText("MAINPHONE", "(" + digits(rng, 3) + ") " + digits(rng, 3) + "-" + digits(rng, 4));
    rec.setRaw("LASTCDATE", storedDate(rng));
    rec.setRaw("NEXTCONTAC", storedDate(rng));
    vx::Append();
  }
  if (vx::ErrorCode()) fail("make");
  std::printf("make %.3f\n", seconds(start));
  return 0;
}

// Runs the program until it waits on the command bar; `atBar` runs
// there, then the program quits.
void runToTheBar(const std::function<void()>& atBar) {
  if (!vx::bench::runToTheBar(atBar)) fail("the command bar was never reached");
}

// "start" is the time from main() to the command bar; "bar" the moment
// the bar is reached on the monotonic clock, so that a script can add
// the time before main() (loading the program).
int start() {
  auto t0 = Clock::now();
  runToTheBar([&] {
    const auto now = Clock::now();
    std::printf("start %.6f\nbar %.6f\n", seconds(t0),
                std::chrono::duration<double>(now.time_since_epoch()).count());
  });
  return 0;
}

int add() {
  runToTheBar([] {
    vx::Record& rec = vx::customer::CustomerRecord;
    auto t0 = Clock::now();
    vx::ClearRecord();
    rec.setText("CUSTOMER", "MIDDLETON");
    vx::Append();
    vx::customer::ReindexAfterAdd();
    std::printf("add %.6f\n", seconds(t0));
    if (vx::RecNo() != vx::RecCount()) fail("the new customer is not current");
  });
  return 0;
}

int appointments(const std::string& day) {
  runToTheBar([&] {
    auto t0 = Clock::now();
    const int found = vx::customer::CollectDayAppointments(day);
    const double scan = seconds(t0);
    t0 = Clock::now();
    const bool hit = vx::Search("NO CUSTOMER HAS THIS", true);
    const double search = seconds(t0);
    if (hit) fail("the search found a text no customer holds");
    std::printf("appointments %.6f\nfound %d\nsearch %.6f\n", scan, found, search);
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!vx::bench::enterStepDirectory(argc, argv, "vx_startup_bench make|start|add|appointments DIR [N|DAY]"))
    return 2;
  const std::string step = argv[1];
  if (step == "make") {
    vx::SetErrorDisplay(false);
    return make(argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 999999);
  }
  if (step == "start") return start();
  if (step == "add") return add();
  if (step == "appointments" && argc > 3) return appointments(argv[3]);
  std::fprintf(stderr, "vx_startup_bench: unknown step %s\n", step.c_str());
  return 2;
}
