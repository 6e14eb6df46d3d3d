// vendalux-report: one report command over a table, without the full
// screen, for scripts and scheduled jobs.
//
//   vendalux-report [--raw] TABLE [--order INDEXFILE FIELD] "COMMAND"
//
// Opens TABLE, optionally in the order of INDEXFILE keyed on FIELD with
// the program's key makers (the index is opened, or built when it is
// missing; a file that is no index is refused; dates follow COUNTRY and VENDALUX_CENTURY), and runs
// the report command from the first record.
// TO SCREEN writes to standard output without paging prompts, in UTF-8
// when the locale's character set is UTF-8 (accents, line-drawing
// characters and the glyphs of control bytes then show as they do on the
// PC's screen: a name holding ESC never retitles or clears the terminal),
// otherwise the table's CP437 bytes with control bytes as '?'; --raw
// writes the table's own bytes as they are. TO FILE gets CP437; printers
// get what their kind takes (UTF-8 for lp). A form
// column whose field the table lacks is named on standard error. Errors
// go to standard error with their code as exit status; a report
// abandoned (printer not ready, file not writable, a print job the print
// command refused) exits with 1; wrong arguments get the usage and 2.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "index/index.h"
#include "platform/core/cli.h"
#include "platform/core/files.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "platform/terminal/cp437.h"
#include "report/command.h"
#include "report/report.h"
#include "tools/index/field_key.h"

namespace {

constexpr int ExitAbandoned = 1;
constexpr std::string_view Usage =
    "usage: vendalux-report [--raw] TABLE [--order INDEXFILE FIELD] \"COMMAND\"\n"
    "  e.g. vendalux-report VENDALUX --order VENDALUX.IND CUSTOMER \"REPORT1 TO SCREEN\"\n";
constexpr std::string_view Help =
    "usage: vendalux-report [--raw] TABLE [--order INDEXFILE FIELD] \"COMMAND\"\n"
    "Runs one report command over TABLE from its first record, in the order of\n"
    "INDEXFILE keyed on FIELD (built when it cannot be opened).\n"
    "  e.g. vendalux-report VENDALUX --order VENDALUX.IND CUSTOMER \"REPORT1 TO SCREEN\"\n"
    "  --raw      TO SCREEN writes the table's own CP437 bytes, not UTF-8\n"
    "  --help     this text\n"
    "  --version  the release\n"
    "Exit status: 0 done, 1 the report was abandoned (printer not ready, file not\n"
    "writable, print job refused), 2 a wrong argument, otherwise the error code.\n";

int usage() { return vx::cli::UsageError("vendalux-report", Usage); }

}  // namespace

int main(int argc, char** argv) {
  vx::KeepRunningPastFileSizeLimit();
  if (vx::cli::AnsweredHelpOrVersion(argc, argv, "vendalux-report", Help)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  bool raw = !args.empty() && args[0] == "--raw";
  if (raw) args.erase(args.begin());
  std::string table, indexFile, field, command;
  if (args.size() == 2) {
    table = args[0];
    command = args[1];
  } else if (args.size() == 5 && args[1] == "--order") {
    table = args[0];
    indexFile = args[2];
    field = args[3];
    command = args[4];
  } else {
    return usage();
  }

  // No terminal: a console without keys, so nothing waits for one.
  vx::UseScriptedConsole();
  vx::InitDates();
  vx::InitIndexEngine();
  vx::SetWriteThrough(true);  // an index built here is written through, as the program writes it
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
    // An existing file that is no index (a report form, a letter) is
    // never written over; a missing index is built.
    vx::ClearError();
    if (vx::FileExists(indexFile))
      vx::Set_Index_To(indexFile, keys, 1);
    else
      vx::Index_On(indexFile, keys);
    if (vx::ErrorCode() != 0) return vx::ErrorCode();
  }
  vx::GoTop();

  vx::ReportEnvironment env;
  env.decimalSeparator = vx::DecimalSeparator();
  env.thousandsSeparator = vx::ThousandsSeparator();
  bool utf8 = !raw && vx::LocaleIsUtf8();
  env.screenOut = [raw, utf8](std::string_view s) {
    std::string shown = raw ? std::string(s) : utf8 ? vx::Cp437TextToUtf8(s) : vx::Cp437TextWithoutControls(s);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
  };
  env.notice = [](std::string_view s) { std::cerr << "vendalux-report: " << s << "\n"; };
  vx::ReportOutcome outcome = vx::RunReport(command, vx::CurrentTableSource(), env);
  vx::CloseDatabases();
  return vx::cli::FinishStandardOutput("vendalux-report", outcome == vx::ReportOutcome::Finished ? 0 : ExitAbandoned);
}
