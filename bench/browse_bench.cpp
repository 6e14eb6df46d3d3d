// The table browser's page moves on a table of N records with an open
// index: how long a PgDn, a PgUp and a jump to either end take. Run by
// bench/browse_bench.sh for a small and a large table; a page move must
// take about as long on both.
//
//   vx_browse_bench DIR N     makes DIR/BROWSE.DBF with N names and its
//                             index when missing, then prints
//                             "move milliseconds-per-key" lines
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_common.h"
#include "index/index.h"
#include "platform/browse/browse.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/scripted.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"
#include "schema/customer_keys.h"

namespace {

using vx::bench::makeName;

constexpr int KeysPerRun = 1000;
constexpr int PagesPerBrowse = 40;
constexpr const char* Table = "BROWSE";
constexpr const char* IndexFile = "BROWSE.IND";

vx::Record rec;

std::string key() { return vx::customer::IndexKey(rec.text("NAME"), vx::RecNo() % 1000000); }

void makeTable(uint32_t n) {
  vx::CreateDbf(Table, {{"NAME", 'C', 20, 0}, {"CITY", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}});
  vx::USE(Table, rec);
  std::mt19937 rng(7);
  for (uint32_t i = 0; i < n; ++i) {
    vx::ClearRecord();
    rec.setText("NAME", makeName(rng));
    rec.setText("CITY", makeName(rng));
    rec.setNumber("AMOUNT", double(rng() % 100000) / 100);
    vx::Append();
  }
  vx::MakeIndex(std::string(IndexFile) + " NOCACHE", key);
}

// KeysPerRun keys in browses of `perBrowse` keys each, every browse
// started from `position`: the page moves stay inside the small table
// (40 pages, 500 rows of 1,000 records), so that both tables time the same moves
// and neither the bell at its end.
double msPerKey(vx::ScriptedBackend& con, void (*position)(), const std::string& keyName, int perBrowse) {
  double s = 0;
  for (int done = 0; done < KeysPerRun; done += perBrowse) {
    position();
    std::string script;
    for (int i = 0; i < perBrowse; ++i) script += keyName;
    con.type(script + "<Esc>");
    const auto start = std::chrono::steady_clock::now();
    vx::BROWSE(" ");
    s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return s * 1000 / KeysPerRun;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vx_browse_bench DIR N\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  std::filesystem::current_path(argv[1]);
  const uint32_t n = uint32_t(std::strtoul(argv[2], nullptr, 10));
  vx::ScriptedBackend& con = vx::UseScriptedConsole();
  vx::InitToolkit();
  vx::InitIndexEngine();
  vx::Select(1);
  if (!vx::FileExists(std::string(Table) + ".DBF") || !vx::FileExists(IndexFile)) makeTable(n);
  vx::USE(Table, rec);
  vx::Set_Index_To(IndexFile, key, 1);
  if (vx::RecCount() != n) {
    std::fprintf(stderr, "vx_browse_bench: %s holds %u records, not %u\n", argv[1], vx::RecCount(), n);
    return 1;
  }
  std::printf("records %u\n", n);
  std::printf("pgdn %.4f\n", msPerKey(con, vx::GoTop, "<PgDn>", PagesPerBrowse));
  std::printf("pgup %.4f\n", msPerKey(con, vx::GoBottom, "<PgUp>", PagesPerBrowse));
  std::printf("down %.4f\n", msPerKey(con, vx::GoTop, "<Down>", KeysPerRun / 2));
  std::printf("ends %.4f\n", msPerKey(con, vx::GoTop, "<Ctrl-End><Ctrl-Home>", KeysPerRun));
  vx::CloseDatabases();
  return 0;
}
