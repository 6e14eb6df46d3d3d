// vendalux-form: compiles the readable text of a report form into a .rpt
// file, and prints a .rpt file back as that text.
//
//   vendalux-form compile SOURCE OUTPUT.rpt
//   vendalux-form print FORM.rpt
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/core/cli.h"
#include "report/form.h"
#include "tools/form/form_text.h"

namespace {

constexpr int ExitUsage = 2;
constexpr int ExitFailed = 1;

bool readAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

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
  if (!readAll(source, text)) {
    std::cerr << "vendalux-form: cannot read " << source << "\n";
    return ExitFailed;
  }
  vx::formtext::Form form;
  std::string error;
  if (!vx::formtext::ParseFormText(text, form, error)) {
    std::cerr << source << ": " << error << "\n";
    return ExitFailed;
  }
  std::string bytes = vx::rpt::EncodeForm(form.def, form.columns, form.signature);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "vendalux-form: cannot write " << output << "\n";
    return ExitFailed;
  }
  return 0;
}

int print(const std::string& path) {
  std::string bytes;
  if (!readAll(path, bytes)) {
    std::cerr << "vendalux-form: cannot read " << path << "\n";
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
  if (vx::cli::AnsweredHelpOrVersion(argc, argv, "vendalux-form", Help)) return 0;
  if (argc == 4 && std::string(argv[1]) == "compile") return compile(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "print")
    return vx::cli::FinishStandardOutput("vendalux-form", print(argv[2]));
  return usage();
}
