// The table benchmark, one measured step per run:
//
//   vx_table_bench customers DIR N   VENDALUX.DBF with N customers in the
//                                    program's own layout, and
//                                    customers.tsv with the fields of the
//                                    address book report for the awk peer,
//                                    and customer_keys.txt with the keys
//                                    of VENDALUX.IND, one a line, for the
//                                    peers of the index benchmarks
//   vx_table_bench pack DIR          the first record deleted, then Pack
//                                    with write-through, as the program
//                                    packs; prints "pack seconds"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/table.h"
#include "schema/customer_fields.h"
#include "schema/customer_keys.h"

namespace {

using vx::bench::digits;
using vx::bench::seconds;

[[noreturn]] void fail(const char* what) { vx::bench::failStep("vx_table_bench", what); }

// parts syllables, the first letter a capital.
std::string word(std::mt19937& rng, int parts) {
  std::string s = vx::bench::syllables(rng, parts);
  s[0] = char(s[0] - 32);
  return s;
}

int customers(uint32_t n) {
  std::vector<vx::FieldSpec> specs;
  for (const auto& f : vx::customer::CustomerFieldDefs)
    specs.push_back({std::string(f.name).substr(0, 10), f.type, f.length, 0});
  vx::CreateDbf("VENDALUX", specs);
  vx::Record rec;
  vx::USE("VENDALUX", rec);
  if (vx::ErrorCode()) fail("USE");
  std::FILE* tsv = std::fopen("customers.tsv", "w");
  std::FILE* keys = std::fopen("customer_keys.txt", "w");
  if (!tsv || !keys) fail("customers.tsv");
  std::mt19937 rng(1991);
  static const char* states[] = {"CO", "NY", "CA", "TX", "MA", "WA"};
  for (uint32_t r = 1; r <= n; ++r) {
    vx::ClearRecord();
    rec.setText("CUSTOMER", word(rng, 2 + int(rng() % 3)) + " Inc");
    rec.setText("STREET", digits(rng, 3) + " " + word(rng, 2) + " St");
    rec.setText("CITY", word(rng, 2));
    rec.setText("STATE", states[rng() % 6]);
    rec.setText("ZIP", digits(rng, 5));
    rec.setText("MAINPHONE", "(" + digits(rng, 3) + ") " + digits(rng, 3) + "-" + digits(rng, 4));
    rec.setText("CONTACT1", word(rng, 2));
    rec.setText("SALESPERSO", word(rng, 2));
    rec.setDate("FIRSTCDATE", "0" + std::to_string(1 + rng() % 9) + "/1" + std::to_string(rng() % 10) + "/9" +
                                  std::to_string(rng() % 10));
    vx::Append();
    std::fprintf(tsv, "%s\t%s\t%s\t%s\t%s\t%s\n", rec.text("CUSTOMER").c_str(), rec.text("STREET").c_str(),
                 rec.text("CITY").c_str(), rec.text("STATE").c_str(), rec.text("ZIP").c_str(),
                 rec.date("FIRSTCDATE").c_str());
    std::fprintf(keys, "%s\n", vx::customer::KeyCustomer().c_str());
  }
  std::fclose(tsv);
  std::fclose(keys);
  if (vx::ErrorCode()) fail("customers");
  return 0;
}

int pack() {
  vx::Record rec;
  vx::USE("VENDALUX", rec);
  if (vx::ErrorCode()) fail("USE");
  vx::SetWriteThrough(true);
  vx::GO(1);
  // Losing record 1 shifts the number of every later record, so Pack has the whole table to move.
  // The deletion stays outside the timing, and each run leaves the table one record shorter.
  vx::DeleteRec();
  auto start = std::chrono::steady_clock::now();
  vx::Pack();
  double t = seconds(start);
  if (vx::ErrorCode()) fail("Pack");
  std::printf("pack %.3f\nrecords %u\n", t, vx::RecCount());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vx_table_bench customers|pack DIR [N]\n");
    return 2;
  }
  std::string step = argv[1];
  if (!vx::ChangeDirectory(argv[2])) {
    std::perror(argv[2]);
    return 1;
  }
  vx::SetErrorDisplay(false);
  int rc = 2;
  // Without N the table gets 100000 customers; text that is not a number converts to 0 and makes
  // an empty table.
  if (step == "customers") rc = customers(argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 100000);
  if (step == "pack") rc = pack();
  vx::CloseDatabases();
  return rc;
}
