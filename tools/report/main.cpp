// vendalux-report: one report command over a table, without the full
// screen, for scripts and scheduled jobs.
//
//   vendalux-report TABLE [--order INDEXFILE FIELD] "COMMAND"
//
// Opens TABLE, optionally in the order of INDEXFILE keyed on FIELD with
// the program's key makers (the index is opened, or built when it
// cannot be opened; dates follow COUNTRY and VENDALUX_CENTURY), and runs the report command from the first record.
// TO SCREEN writes to standard output without paging prompts. Errors go
// to standard error with their code as exit status (220 for bad
// arguments); a report abandoned (printer not ready, file not writable,
// a print job the print command refused) exits with 1.
#include <cstdio>
#include <iostream>
#include <string>

#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "report/command.h"
#include "report/report.h"
#include "tools/index/field_key.h"

namespace {

constexpr int ExitAbandoned = 1;
constexpr int ExitUsage = vx::Err::InvalidParameter;  // bad arguments, like a bad parameter

int usage() {
  std::cerr << "usage: vendalux-report TABLE [--order INDEXFILE FIELD] \"COMMAND\"\n"
               "  e.g. vendalux-report VENDALUX --order VENDALUX.IND CUSTOMER \"REPORT1 TO SCREEN\"\n";
  return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::string table, indexFile, field, command;
  if (argc == 3) {
    table = argv[1];
    command = argv[2];
  } else if (argc == 6 && std::string(argv[2]) == "--order") {
    table = argv[1];
    indexFile = argv[3];
    field = argv[4];
    command = argv[5];
  } else {
    return usage();
  }

  // No terminal: a console without keys, so nothing waits for one.
  vx::UseScriptedConsole();
  vx::InitDates();
  vx::InitIndexEngine();
  vx::SetIndexFlush();  // an index built here is written through, as the program writes it
  vx::Select(1);
  vx::Record record;
  vx::USE(table, record);

  if (!indexFile.empty()) {
    vx::KeyMaker keys = vx::FieldKeyMaker(field, indexFile);
    if (!keys) {
      vx::RaiseError(vx::Err::InvalidParameter,
                     "Field " + field + " not in table " + vx::TableName() + " [vendalux-report]");
      return vx::Err::InvalidParameter;
    }
    {
      vx::QuietErrors quiet;
      vx::ClearError();
      vx::Set_Index_To(indexFile, keys, 1);
    }
    if (vx::ErrorCode() != 0) {
      vx::ClearError();
      vx::Index_On(indexFile, keys);
    }
  }
  vx::GoTop();

  vx::ReportEnvironment env;
  env.decimalSeparator = vx::DecimalSeparator();
  env.thousandsSeparator = vx::ThousandsSeparator();
  env.screenOut = [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); };
  env.notice = [](std::string_view s) { std::cerr << "vendalux-report: " << s << "\n"; };
  vx::ReportOutcome outcome = vx::RunReport(command, vx::CurrentTableSource(), env);
  std::fflush(stdout);
  vx::CloseDatabases();
  return outcome == vx::ReportOutcome::Finished ? 0 : ExitAbandoned;
}
