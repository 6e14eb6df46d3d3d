// The upkeep benchmark of the customer index set, one measured step per
// run (bench/compare_upkeep.py runs them):
//
//   vx_upkeep_bench add DIR          after start-up, accepted Adds one after
//                                    another until the table holds 999,999:
//                                    the append and the re-index after it
//                                    ("add" median, "addmax" slowest)
//   vx_upkeep_bench edit DIR MODE    after start-up, accepted Edits of the
//                                    next-contact date of records spread
//                                    over the table ("edit" median); MODE
//                                    kept: the eight files open as the
//                                    program keeps them; one: VENDALUX.IND
//                                    alone, as the program kept it before.
//                                    The dates are put back afterwards.
//   vx_upkeep_bench del DIR MODE     after start-up, one accepted Del with
//                                    its pack and the rebuild of the index
//                                    files ("del"); MODE as for edit (one
//                                    leaves the other seven stale)
//   vx_upkeep_bench inorder DIR N    a table of 1,000 customers with the
//                                    eight files, then N Adds whose names
//                                    and next-contact dates arrive in key
//                                    order; then 1,000 more Adds and 10,000
//                                    FINDs on VENDALUX.IND and DATE.IND,
//                                    timed on the trees kept by the Adds
//                                    ("kept-add", "kept-find") and again
//                                    after the files were rebuilt
//                                    ("built-add", "built-find")
//
// The program's steps run the program on the scripted console up to its
// command bar, as vx_startup_bench does; each prints "step seconds".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/scripted_run.h"
#include "customer/app.h"
#include "customer/customer_table.h"
#include "customer/index_set.h"
#include "customer/safe_write.h"
#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"

namespace {

using vx::bench::Clock;
using vx::bench::seconds;

[[noreturn]] void fail(const char* what) { vx::bench::failStep("vx_upkeep_bench", what); }

using namespace vx;
using namespace vx::customer;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the program until it waits on the command bar; `atBar` runs
// there, then the program quits.
void runToTheBar(const std::function<void()>& atBar) {
  if (!vx::bench::runToTheBar(atBar)) fail("the command bar was never reached");
}

int add() {
  runToTheBar([] {
    std::vector<double> times;
    while (RecCount() < MaxIndexedRecords) {
      auto t0 = Clock::now();
      ClearRecord();
      CustomerRecord.setText("CUSTOMER", "MIDDLETON " + std::to_string(times.size()));
      CustomerRecord.setRaw("NEXTCONTAC", "19920115");
      Append();
      ReindexAfterAdd();
      times.push_back(seconds(t0));
      if (ErrorCode() != 0) fail("Add");
      if (RecNo() != RecCount()) fail("the new customer is not current");
    }
    if (times.empty()) fail("the table is full already");
    std::printf("add %.6f\naddmax %.6f\nadds %zu\n", median(times), *std::max_element(times.begin(), times.end()),
                times.size());
    for (double t : times) std::printf("each %.6f\n", t);
  });
  return 0;
}

// One Del with its pack, the index files rebuilt after it ("del").
int del(const std::string& mode) {
  runToTheBar([&] {
    if (mode == "one") {
      CloseIndexes();
      Set_Index_To("VENDALUX.IND", KeyCustomer, 1);
    }
    GO(RecCount() / 2);
    auto t0 = Clock::now();
    DeleteAndPack();
    std::printf("del %.6f\n", seconds(t0));
    if (ErrorCode() != 0) fail("Del");
  });
  return 0;
}

constexpr int EditCount = 9;

int edit(const std::string& mode) {
  runToTheBar([&] {
    if (mode == "one") {
      CloseIndexes();
      Set_Index_To("VENDALUX.IND", KeyCustomer, 1);
      if (ErrorCode() != 0) fail("open VENDALUX.IND");
    }
    std::mt19937 rng(35);
    std::vector<std::pair<uint32_t, std::string>> before;
    std::vector<double> times;
    for (int i = 0; i < EditCount; ++i) {
      const uint32_t r = 1 + uint32_t(rng() % RecCount());
      GO(r);
      before.emplace_back(r, CustomerRecord.raw("NEXTCONTAC"));
      char date[32];
      std::snprintf(date, sizeof date, "2027%02u%02u", 1 + unsigned(rng() % 12), 1 + unsigned(rng() % 28));
      auto t0 = Clock::now();
      CustomerRecord.setRaw("NEXTCONTAC", date);
      Replace();
      times.push_back(seconds(t0));
      if (ErrorCode() != 0) fail("Edit");
    }
    std::printf("edit %.6f\n", median(times));
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
      GO(it->first);
      CustomerRecord.setRaw("NEXTCONTAC", it->second);
      Replace();
    }
  });
  return 0;
}

// --- keys in order, without the program ------------------------------------------

constexpr uint32_t StartCustomers = 1000;
constexpr int Timed = 1000, Finds = 10000;

std::string orderedName(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ZZ%07u", i);
  return buf;
}

// Four customers a day from 01/01/1900: in key order for two-digit years.
std::string orderedDate(uint32_t i) {
  // The civil date of a day count (days from 1970-01-01).
  int64_t z = -25567 + int64_t(i / 4) + 719468;  // 01/01/1900
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", int(year), int(month), int(day));
  return buf;
}

void addOrdered(uint32_t i) {
  ClearRecord();
  CustomerRecord.setText("CUSTOMER", orderedName(i));
  CustomerRecord.setText("MAINPHONE", orderedName(i));
  CustomerRecord.setRaw("NEXTCONTAC", orderedDate(i));
  CustomerRecord.setRaw("LASTCDATE", orderedDate(i));
  Append();
  if (ErrorCode() != 0) fail("Add");
}

double timeAdds(uint32_t& next) {
  auto t0 = Clock::now();
  for (int k = 0; k < Timed; ++k) addOrdered(next++);
  return seconds(t0);
}

// FINDs of names and dates that were added, on both files.
double timeFinds(uint32_t added) {
  std::mt19937 rng(1991);
  auto t0 = Clock::now();
  OpenIndex("VENDALUX.IND", KeyCustomer, '1');
  for (int k = 0; k < Finds / 2; ++k) {
    FIND(orderedName(rng() % added));
    if (!Found()) fail("FIND name");
  }
  OpenIndex("DATE.IND", KeyNextContact, '7');
  for (int k = 0; k < Finds / 2; ++k) {
    const std::string d = orderedDate(rng() % added);
    FIND(d.substr(2, 2) + "." + d.substr(4, 2) + "." + d.substr(6, 2));
    if (!Found()) fail("FIND date");
  }
  return seconds(t0);
}

int inorder(uint32_t n) {
  UseScriptedConsole();  // the progress boxes of the builds
  SetErrorDisplay(false);
  InitToolkit();
  InitIndexEngine();
  InitDates();
  CreateDbf("VENDALUX.DBF", CustomerFieldSpecs());
  USE("VENDALUX", CustomerRecord);
  std::mt19937 rng(7);
  for (uint32_t r = 1; r <= StartCustomers; ++r) {
    ClearRecord();
    CustomerRecord.setText("CUSTOMER", "C" + std::to_string(rng() % 100000));
    CustomerRecord.setRaw("NEXTCONTAC", "19910101");
    Append();
  }
  CloseDatabases();
  OpenCustomerTable();
  if (ErrorCode() != 0) fail("open");
  uint32_t next = 0;
  auto t0 = Clock::now();
  while (next < n) addOrdered(next++);
  std::printf("inorder %.6f\n", seconds(t0));
  std::printf("kept-add %.6f\n", timeAdds(next));
  std::printf("kept-find %.6f\n", timeFinds(next));
  // The same files as builds write them, and the same measures again.
  for (const char* file : {"VENDALUX.IND", "PHONE.IND", "LAST.IND", "DATE.IND", "NALAST.IND", "NADATE.IND",
                           "CITY.IND", "STATE.IND"}) {
    const CustomerIndexFile* f = IndexFileNamed(file);
    CloseIndexes();
    MakeIndex(std::string(file) + " NOCACHE", f->keyMaker);
    if (ErrorCode() != 0) fail("build");
  }
  OpenIndex("VENDALUX.IND", KeyCustomer, '1');
  std::printf("built-find %.6f\n", timeFinds(next));
  OpenIndex("VENDALUX.IND", KeyCustomer, '1');
  std::printf("built-add %.6f\n", timeAdds(next));
  CloseDatabases();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!vx::bench::enterStepDirectory(argc, argv, "vx_upkeep_bench add|edit|del|inorder DIR [one|kept|N]")) return 2;
  const std::string step = argv[1];
  if (step == "add") return add();
  if (step == "del") return del(argc > 3 ? argv[3] : "kept");
  if (step == "edit") return edit(argc > 3 ? argv[3] : "kept");
  if (step == "inorder") return inorder(argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 100000);
  std::fprintf(stderr, "vx_upkeep_bench: unknown step %s\n", step.c_str());
  return 2;
}
