// The text search benchmark: one search of the customer table in DIR as
// F3 runs it, through the table layer's Search with the activity
// indicator turning and Esc watched.
//
//   vx_search_bench DIR TEXT    prints "search SECONDS", "found RECNO"
//                               (0 when no record holds TEXT) and
//                               "records N"
//
// The console is the scripted one (no terminal): the screen is drawn
// into the buffer as in the program, only not shown.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/scripted.h"
#include "platform/core/settings.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vx_search_bench DIR TEXT\n");
    return 2;
  }
  if (!vx::ChangeDirectory(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  vx::UseScriptedConsole();
  vx::InitToolkit();
  vx::InitDates();
  vx::Settings().escEndsEntry = true;
  vx::PlaceActivityIndicator(7, 3);
  vx::ActivityIndicatorOn();
  vx::SetErrorDisplay(false);
  vx::Record record;
  vx::Select(1);
  vx::USE("VENDALUX", record);
  if (vx::ErrorCode() != 0) {
    std::fprintf(stderr, "vx_search_bench: %s\n", vx::ErrorMessage().c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const bool found = vx::Search(argv[2], true);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (vx::ErrorCode() != 0) {
    std::fprintf(stderr, "vx_search_bench: %s\n", vx::ErrorMessage().c_str());
    return 1;
  }
  std::printf("search %.3f\nfound %u\nrecords %u\n", seconds, found ? vx::RecNo() : 0u, vx::RecCount());
  vx::CloseDatabases();
  return 0;
}
