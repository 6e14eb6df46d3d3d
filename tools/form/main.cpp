// vendalux-form: compiles the readable text of a report form into a .rpt
// file, and prints a .rpt file back as that text.
//
//   vendalux-form compile SOURCE OUTPUT.rpt
//   vendalux-form print FORM.rpt
#include <iostream>
#include <string>

#include "platform/core/cli.h"
#include "platform/core/files.h"
#include "report/form.h"
#include "tools/form/form_text.h"

namespace {

constexpr int ExitUsage = 2;
constexpr int ExitFailed = 1;

constexpr std::string_view Usage =
    "usage: vendalux-form compile SOURCE OUTPUT.rpt\n"
    "       vendalux-form print FORM.rpt\n";
constexpr std::string_view Help =
    "usage: vendalux-form compile SOURCE OUTPUT.rpt\n"
    "       vendalux-form print FORM.rpt\n"
    "Compiles a report form's text into a .rpt file, or prints a .rpt file as text.\n"
    "  --help     this text\n"
    "  --version  the release\n"
    "Exit status: 0 done, 1 a file that cannot be read, written or understood,\n"
    "2 a wrong argument.\n";

int usage() {
  std::cerr << Usage;
  return ExitUsage;
}

int compile(const std::string& source, const std::string& output) {
  std::string text;
  if (!vx::ReadWholeFile(source, text)) {
    std::cerr << "vendalux-form: cannot read " << source << " (" << vx::LastFileFailure().reason << ")\n";
    return ExitFailed;
  }
  vx::formtext::Form form;
  std::string error;
  if (!vx::formtext::ParseFormText(text, form, error)) {
    std::cerr << source << ": " << error << "\n";
    return ExitFailed;
  }
  std::string bytes = vx::rpt::EncodeForm(form.def, form.columns, form.signature);
  // Written beside the old form and put in its place when whole, under
  // the name the old one has (REPORT1.rpt for report1.RPT).
  if (!vx::ReplaceFileContent(output, bytes)) {
    std::cerr << "vendalux-form: cannot write " << vx::ResolveFileName(output) << " ("
              << vx::LastFileFailure().reason << "); the old form is as it was\n";
    return ExitFailed;
  }
  return 0;
}

int print(const std::string& path) {
  std::string bytes;
  if (!vx::ReadWholeFile(path, bytes)) {
    std::cerr << "vendalux-form: cannot read " << path << " (" << vx::LastFileFailure().reason << ")\n";
    return ExitFailed;
  }
  std::string why;
  auto decoded = vx::rpt::DecodeForm(bytes, &why);
  if (!decoded) {
    std::cerr << path << ": " << why << "\n";
    return ExitFailed;
  }
  vx::formtext::Form form{decoded->signature, decoded->definition, decoded->columns};
  std::cout << vx::formtext::PrintFormText(form);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vx::KeepRunningPastFileSizeLimit();
  if (vx::cli::AnsweredHelpOrVersion(argc, argv, "vendalux-form", Help)) return 0;
  if (argc == 4 && std::string(argv[1]) == "compile") return compile(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "print")
    return vx::cli::FinishStandardOutput("vendalux-form", print(argv[2]));
  return usage();
}
