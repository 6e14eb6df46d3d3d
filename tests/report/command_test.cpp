// The command language as a table: command text in, options out.
#include <gtest/gtest.h>

#include "report/command.h"

namespace vx {
namespace {

bool AnyName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; }

struct Case {
  const char* command;
  const char* form;
  bool print, screen, file;
  const char* outputFile = "";
  bool append = false;
  int port = 0;
  int firstPage = 1;
  const char* message = "";
  const char* heading = "";
};

class CommandTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandTable, Parses) {
  const Case& c = GetParam();
  ParsedCommand p = ParseReportCommand(c.command, AnyName);
  ASSERT_TRUE(p.options) << p.error.message;
  const ReportOptions& o = *p.options;
  EXPECT_EQ(o.FormName, c.form);
  EXPECT_EQ(o.ToPrint, c.print);
  EXPECT_EQ(o.ToScreen, c.screen);
  EXPECT_EQ(o.ToFile, c.file);
  EXPECT_EQ(o.OutputFile, c.outputFile);
  EXPECT_EQ(o.AppendFile, c.append);
  EXPECT_EQ(o.PortIndex, c.port);
  EXPECT_EQ(o.FirstPage, c.firstPage);
  EXPECT_EQ(o.Message, c.message);
  EXPECT_EQ(o.HeadingText, c.heading);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTable,
    ::testing::Values(
        Case{"REPORT1  TO PRINT  MESSAGE=\"ADDRESS REPORT NOW PRINTING\"", "REPORT1", true, false, false,
             "", false, 0, 1, "ADDRESS REPORT NOW PRINTING"},
        Case{"REPORT1  TO SCREEN MESSAGE=\"ADDRESS REPORT NOW PRINTING\"", "REPORT1", false, true, false,
             "", false, 0, 1, "ADDRESS REPORT NOW PRINTING"},
        Case{"Item TO PRINT HEADING=\"ITEMS <PRODUCTS> IN DATABASE\"", "ITEM", true, false, false, "",
             false, 0, 1, "", "ITEMS <PRODUCTS> IN DATABASE"},
        // lower case outside quotes is upper-cased, inside it is kept
        Case{"report1 to file out message=\"Mixed Case\"", "REPORT1", false, false, true, "OUT.TXT",
             false, 0, 1, "Mixed Case"},
        Case{"REPORT1 TO FILE SALES.LST APPEND", "REPORT1", false, false, true, "SALES.LST", true},
        // APPEND needs the blank before it
        Case{"REPORT1 APPEND TO FILE X", "REPORT1", false, false, true, "X.TXT", false},
        Case{"R PRINTER=LPT2 TO PRINT", "R", true, false, false, "", false, 1},
        Case{"R PRINTER=LPT4", "R", false, true, false, "", false, 3},
        Case{"R PRINTER=LPT7 TO PRINT", "R", true, false, false, "", false, 0},
        Case{"R PRINTER=PRN TO PRINT", "R", true, false, false, "", false, 0},
        Case{"R PAGE=5", "R", false, true, false, "", false, 0, 5},
        Case{"R PAGE=0 COPIES=3", "R", false, true, false, "", false, 0, 1},
        Case{"R PAGE = +12x", "R", false, true, false, "", false, 0, 12},
        // runs of blanks collapse inside quotes too; blanks around '=' go
        Case{"R   MESSAGE =  \"TWO  BLANKS\"  TO PRINT TO SCREEN", "R", true, true, false, "", false, 0, 1,
             "TWO BLANKS"},
        // an unclosed quote takes the rest of the command
        Case{"R HEADING=\"OPEN TO PRINT", "R", false, true, false, "", false, 0, 1, "", "OPEN TO PRINT "},
        // a command that begins with a blank has an empty form name
        Case{" R TO PRINT", "", true, false, false}));

TEST(Command, Errors) {
  ParsedCommand empty = ParseReportCommand("   ", AnyName);
  EXPECT_FALSE(empty.options);
  EXPECT_EQ(empty.error.code, 220);
  EXPECT_EQ(empty.error.message, "RPT file not specified. (ReportForm)");

  ParsedCommand bad = ParseReportCommand("R TO FILE A/B", AnyName);
  EXPECT_FALSE(bad.options);
  EXPECT_EQ(bad.error.code, 220);
  EXPECT_EQ(bad.error.message, "A/B.TXT not a valid DOS filename (ReportForm)");
}

TEST(Command, UpperCasesCodePageLetters) {
  // a-umlaut, e-acute, c-cedilla, ae outside quotes; kept inside
  EXPECT_EQ(UpperOutsideQuotes("x\x84\x82\x87\x91\"\x84\"\x94"), "X\x8e\x90\x80\x92\"\x84\"\x99");
}

TEST(PrinterCodes, Notation) {
  struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"<27>E", "\x1b" "E"},
      {"<27>E   ", "\x1b" "E"},          // trailing blanks go
      {"A< +65>B", "AAB"},             // blanks and '+' before the number
      {"<321>", "A"},                  // low 8 bits
      {"<99999>", std::string(1, '\xff')},  // clipped to 32767 = 0x7FFF
      {"<12x>", "\x0c"},               // reading stops at the first non-digit
      {"<>", std::string(1, '\0')},
      {"AB<27", "AB"},                 // no closing bracket: dropped with the rest
      {"ITEMS <PRODUCTS>", std::string("ITEMS ") + '\0'},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertCodes(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vx
