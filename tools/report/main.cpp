// vendalux-report: one report command over a table, without the full
// screen, for scripts and scheduled jobs.
//
//   vendalux-report TABLE [--order INDEXFILE FIELD] "COMMAND"
//
// Opens TABLE, optionally in the order of INDEXFILE keyed on FIELD with
// the application's key makers (the index is opened, or built when it
// cannot be opened), and runs the report command from the first record.
// TO SCREEN writes to standard output without paging prompts. Errors go
// to standard error with their code as exit status; a report abandoned
// (printer not ready, file not writable, a print job the print command
// refused) exits with 1; wrong arguments get the usage and 2.
#include <cstdio>
#include <iostream>
#include <string>

#include "index/index.h"
#include "platform/core/cli.h"
#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "report/command.h"
#include "report/report.h"
#include "tools/index/field_key.h"

namespace {

constexpr int ExitAbandoned = 1;
constexpr std::string_view Usage =
    "usage: vendalux-report TABLE [--order INDEXFILE FIELD] \"COMMAND\"\n"
    "  e.g. vendalux-report VENDALUX --order VENDALUX.IND CUSTOMER \"REPORT1 TO SCREEN\"\n";
constexpr std::string_view Help =
    "usage: vendalux-report TABLE [--order INDEXFILE FIELD] \"COMMAND\"\n"
    "Runs one report command over TABLE from its first record, in the order of\n"
    "INDEXFILE keyed on FIELD (built when it cannot be opened).\n"
    "  e.g. vendalux-report VENDALUX --order VENDALUX.IND CUSTOMER \"REPORT1 TO SCREEN\"\n"
    "  --help     this text\n"
    "  --version  the release\n"
    "Exit status: 0 done, 1 the report was abandoned (printer not ready, file not\n"
    "writable, print job refused), 2 a wrong argument, otherwise the error code.\n";

int usage() { return vx::cli::UsageError("vendalux-report", Usage); }

}  // namespace

int main(int argc, char** argv) {
  if (vx::cli::AnsweredHelpOrVersion(argc, argv, "vendalux-report", Help)) return 0;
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
  vx::Select(1);
  vx::Record record;
  vx::USE(table, record);

  if (!indexFile.empty()) {
    vx::KeyMaker keys = vx::FieldKeyMaker(field);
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
