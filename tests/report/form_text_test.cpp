// The form compiler's text: round trips through the .rpt bytes and the
// errors a form writer meets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "report/form.h"
#include "tools/form/form_text.h"

namespace vx::formtext {
namespace {

// Takes form text to .rpt bytes and back, and compares bytes, so anything lost on the way shows up
// as a difference. Compile is the step the round trips share: ParseFormText fills a Form and
// EncodeForm lays it out. A text that does not parse is recorded as a failure with its message,
// and the function still returns bytes, so the calling test goes on. The error table calls
// ParseFormText directly, because there a refusal is the expected result.
std::string Compile(const std::string& text) {
  Form f;
  std::string error;
  EXPECT_TRUE(ParseFormText(text, f, error)) << error;
  return rpt::EncodeForm(f.def, f.columns, f.signature);
}

TEST(FormText, PrintedTextCompilesToTheSameBytes) {
  for (const char* name : {"REPORT1", "REPORT2", "REPORT3", "Item", "Purchase", "Invoice"}) {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/forms/" + name + ".form");
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = Compile(s.str());
    auto decoded = rpt::DecodeForm(bytes);
    ASSERT_TRUE(decoded) << name;
    std::string printed = PrintFormText({decoded->signature, decoded->definition, decoded->columns});
    // Bytes and not texts are compared, since the printed text need not repeat the comments and
    // layout of the source form.
    EXPECT_EQ(Compile(printed), bytes) << name;
  }
}

TEST(FormText, EveryFieldAndEscapeSurvives) {
  std::string text =
      "Signature \"DBKIT RPT V2.50\"\n"
      "Heading \"A \\\"Q\\\" \\\\ \\xB3;B\"  # comment after a text\n"
      "PageTopCodes \"<27>E\"\n"
      "PageWidth 132\nMarginLeft 3\nMarginRight 4\nTopLines 5\nBottomLines 6\nPageLength 0\n"
      "DoubleSpace yes\nEjectBefore yes\nEjectAfter yes\nNoPageNumber yes\nUnderlineChar \"=\"\n"
      "GroupField \"CUSTOMER\"\nGroupLabel \"G\"\nSummaryOnly yes\nEjectPerGroup yes\n"
      "SubgroupField \"INVOICE\"\nSubgroupLabel \"S\"\n"
      "Column\n FieldRef 0\n Width 7 # blank column\nEnd\n"
      "Column\n FieldRef 1\n FieldName \"AMOUNT\"\n ColumnHeading \"Amt;USD\"\n CodesBefore \"<15>\"\n"
      " CodesAfter \"<18>\"\n Width 12\n Decimals 2\n Thousands yes\n BlankZero yes\n Gap 0\n Total yes\nEnd\n";
  Form f;
  std::string error;
  ASSERT_TRUE(ParseFormText(text, f, error)) << error;
  EXPECT_EQ(f.def.Heading, "A \"Q\" \\ \xB3;B");
  // No line of the text gives this number; it comes from counting the Column blocks.
  EXPECT_EQ(f.def.ColumnCount, 2);
  EXPECT_EQ(f.columns[1].Width, 12);
  EXPECT_TRUE(f.columns[1].Total);
  std::string bytes = rpt::EncodeForm(f.def, f.columns, f.signature);
  auto d = rpt::DecodeForm(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->signature, "DBKIT RPT V2.50");
  EXPECT_EQ(Compile(PrintFormText({d->signature, d->definition, d->columns})), bytes);
  // A round trip cannot notice an encoder and a decoder that agree on a wrong place, so one byte
  // is checked at its offset. The cast is needed because 132 does not fit a signed char.
  EXPECT_EQ(uint8_t(bytes[rpt::DefinitionOffset + rpt::Def::PageWidth]), 132);
  EXPECT_EQ(bytes.size(), rpt::FirstColumnOffset + 2 * rpt::ColumnSize);
}

TEST(FormText, ErrorsNameTheLine) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"Width 3\n", "line 1: unknown field Width"},
      {"\nPageWidth 256\n", "line 2: PageWidth is a number from 0 to 255"},
      {"DoubleSpace maybe\n", "line 1: DoubleSpace is yes or no"},
      {"Heading plain\n", "line 1: a text must be in double quotes"},
      {"Heading \"open\n", "line 1: the text has no closing quote"},
      {"Heading \"\\q\"\n", "line 1: unknown escape \\q"},
      {"Heading \"\\x4\"\n", "line 1: \\x needs two hex digits"},
      {"GroupField \"ABCDEFGHIJK\"\n", "line 1: GroupField holds at most 10 characters"},
      {"UnderlineChar \"--\"\n", "line 1: UnderlineChar is one character"},
      {"Signature \"DBKIT RPT V3.00\"\n", "line 1: Signature is \"DBKIT RPT V2.80\" or \"DBKIT RPT V2.50\""},
      {"Column\nWidth 3\n", "line 2: the last Column has no End"},
      {"End\n", "line 1: End without Column"},
      {"Column\nColumn\n", "line 2: Column inside a Column (missing End)"},
  };
  for (const auto& c : cases) {
    Form f;
    std::string error;
    EXPECT_FALSE(ParseFormText(c.text, f, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace vx::formtext
