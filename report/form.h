// The report form file (.rpt): one columnar report over a table.
//
// Every field is a single byte or a length-prefixed string; there are no
// multi-byte integers. A string of capacity n takes n + 1 bytes: a length
// byte L (0..n) and n character bytes of which the first L count. A flag
// byte is false when 0. The file is three parts back to back:
//
//   Offset                 Size   Content
//   0                      114    signature block: a string equal to
//                                 "DBKIT RPT V2.80" or "DBKIT RPT V2.50";
//                                 the rest of the block is not read
//   114                    1848   form definition
//   1962 + (i-1) * 393     393    column record i, i = 1 .. ColumnCount
//
// Form definition (offsets from its start):
//
//   0     256  Heading          string(255), ';' separates centred lines
//   256   256  PageTopCodes     string(255), printer codes at page top
//   512   256  HeadingEndCodes  string(255), printer codes after heading
//   768   1    PageWidth        used only to centre heading lines
//   769   1    MarginLeft       blanks before every line
//   770   1    MarginRight      used only to centre heading lines
//   771   1    TopLines         blank lines at the top of every page
//   772   1    BottomLines      lines left blank at the bottom of a page
//   773   1    PageLength       lines per page, 0 = one endless page
//   774   1    DoubleSpace      flag
//   775   1    EjectBefore      flag: form feed before the report
//   776   1    EjectAfter       flag: form feed after the report
//   777   1    NoPageNumber     flag: no page-number and date lines
//   778   1    ColumnCount      column records that follow, 0..128
//   779   1    -                not read
//   780   1    UnderlineChar    repeated under each column heading
//   781   19   -                not read
//   800   11   GroupField       string(10), empty = no groups
//   811   256  GroupLabel       string(255)
//   1067  1    SummaryOnly      flag: no detail lines
//   1068  1    EjectPerGroup    flag: each later group on a new page
//   1069  11   SubgroupField    string(10), empty = no subgroups
//   1080  256  SubgroupLabel    string(255)
//   1336  512  -                not read
//
// Column record:
//
//   0     1    FieldRef       0 = no field (blank column), else bound by
//                             FieldName; after loading the field number
//                             1..128, 0, or FieldMissing
//   1     11   FieldName      string(10), the field's name (any case)
//   12    133  ColumnHeading  string(132), ';' separates up to 3 lines
//   145   81   CodesBefore    string(80), printer codes before the text
//   226   81   CodesAfter     string(80), printer codes after text and gap
//   307   1    Width
//   308   1    Decimals
//   309   1    Thousands      flag
//   310   1    BlankZero      flag
//   311   1    Gap            blanks between this column and the next
//   312   80   -              not read
//   392   1    Total          flag
//
// A string whose length byte exceeds its capacity is a broken file (the
// engine never reads past a field). A form declaring more than 128 columns
// is refused: the engine's tables hold 128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::rpt {

constexpr size_t SignatureSize = 114;
constexpr size_t DefinitionSize = 1848;
constexpr size_t ColumnSize = 393;
constexpr size_t DefinitionOffset = SignatureSize;
constexpr size_t FirstColumnOffset = SignatureSize + DefinitionSize;  // 1962
constexpr size_t MaxColumns = 128;
constexpr std::string_view SignatureV280 = "DBKIT RPT V2.80";
constexpr std::string_view SignatureV250 = "DBKIT RPT V2.50";

// A string field: offset and capacity.
struct StringField {
  size_t offset;
  size_t capacity;
  size_t size() const { return capacity + 1; }
};

namespace Def {
constexpr StringField Heading{0, 255};
constexpr StringField PageTopCodes{256, 255};
constexpr StringField HeadingEndCodes{512, 255};
constexpr size_t PageWidth = 768;
constexpr size_t MarginLeft = 769;
constexpr size_t MarginRight = 770;
constexpr size_t TopLines = 771;
constexpr size_t BottomLines = 772;
constexpr size_t PageLength = 773;
constexpr size_t DoubleSpace = 774;
constexpr size_t EjectBefore = 775;
constexpr size_t EjectAfter = 776;
constexpr size_t NoPageNumber = 777;
constexpr size_t ColumnCount = 778;
constexpr size_t UnderlineChar = 780;
constexpr StringField GroupField{800, 10};
constexpr StringField GroupLabel{811, 255};
constexpr size_t SummaryOnly = 1067;
constexpr size_t EjectPerGroup = 1068;
constexpr StringField SubgroupField{1069, 10};
constexpr StringField SubgroupLabel{1080, 255};
}  // namespace Def

namespace Col {
constexpr size_t FieldRef = 0;
constexpr StringField FieldName{1, 10};
constexpr StringField ColumnHeading{12, 132};
constexpr StringField CodesBefore{145, 80};
constexpr StringField CodesAfter{226, 80};
constexpr size_t Width = 307;
constexpr size_t Decimals = 308;
constexpr size_t Thousands = 309;
constexpr size_t BlankZero = 310;
constexpr size_t Gap = 311;
constexpr size_t Total = 392;
}  // namespace Col

// FieldRef of a column whose named field the table does not have.
constexpr uint8_t FieldMissing = 255;

struct FormDefinition {
  std::string Heading, PageTopCodes, HeadingEndCodes;
  uint8_t PageWidth = 80, MarginLeft = 0, MarginRight = 0;
  uint8_t TopLines = 0, BottomLines = 0, PageLength = 66;
  bool DoubleSpace = false, EjectBefore = false, EjectAfter = false, NoPageNumber = false;
  uint8_t ColumnCount = 0;
  uint8_t UnderlineChar = '-';
  std::string GroupField, GroupLabel;
  bool SummaryOnly = false, EjectPerGroup = false;
  std::string SubgroupField, SubgroupLabel;
};

struct FormColumn {
  uint8_t FieldRef = 0;
  std::string FieldName, ColumnHeading, CodesBefore, CodesAfter;
  uint8_t Width = 10, Decimals = 0;
  bool Thousands = false, BlankZero = false;
  uint8_t Gap = 1;
  bool Total = false;
};

// The signature of a 114-byte block, or nothing when its length byte is
// out of range. Compare the result with SignatureV280 / SignatureV250.
std::string SignatureOf(std::string_view block);

// Decoders of one record's bytes. Pre: bytes holds DefinitionSize /
// ColumnSize bytes. Nothing when a string's length byte exceeds its
// capacity.
std::optional<FormDefinition> DecodeDefinition(std::string_view bytes);
std::optional<FormColumn> DecodeColumn(std::string_view bytes);

// The whole file as the loader would see it, for tools: nothing and a
// reason when the bytes do not make a form.
struct DecodedForm {
  std::string signature;
  FormDefinition definition;
  std::vector<FormColumn> columns;
};
std::optional<DecodedForm> DecodeForm(std::string_view file, std::string* why = nullptr);

// The file bytes of a form (the program never writes forms; the form
// compiler does). Texts longer than their capacity are cut; ColumnCount
// is taken from columns.size(), at most MaxColumns.
std::string EncodeForm(const FormDefinition& def, const std::vector<FormColumn>& columns,
                       std::string_view signature = SignatureV280);

}  // namespace vx::rpt
