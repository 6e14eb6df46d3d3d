#include "report/form.h"

#include <algorithm>

namespace vx::rpt {

namespace {

uint8_t byteAt(std::string_view b, size_t off) { return uint8_t(b[off]); }

// The text of a string field, or nothing when its length byte is beyond
// its capacity.
std::optional<std::string> stringAt(std::string_view b, StringField f) {
  size_t len = byteAt(b, f.offset);
  if (len > f.capacity) return std::nullopt;
  return std::string(b.substr(f.offset + 1, len));
}

void putString(std::string& b, StringField f, std::string_view text) {
  size_t len = std::min(text.size(), f.capacity);
  b[f.offset] = char(len);
  b.replace(f.offset + 1, len, text.substr(0, len));
}

}  // namespace

std::string SignatureOf(std::string_view block) {
  if (block.empty()) return {};
  size_t len = uint8_t(block[0]);
  if (len >= block.size()) return {};
  return std::string(block.substr(1, len));
}

std::optional<FormDefinition> DecodeDefinition(std::string_view b) {
  if (b.size() < DefinitionSize) return std::nullopt;
  FormDefinition d;
  auto heading = stringAt(b, Def::Heading);
  auto top = stringAt(b, Def::PageTopCodes);
  auto end = stringAt(b, Def::HeadingEndCodes);
  auto group = stringAt(b, Def::GroupField);
  auto groupLabel = stringAt(b, Def::GroupLabel);
  auto sub = stringAt(b, Def::SubgroupField);
  auto subLabel = stringAt(b, Def::SubgroupLabel);
  if (!heading || !top || !end || !group || !groupLabel || !sub || !subLabel) return std::nullopt;
  d.Heading = *heading;
  d.PageTopCodes = *top;
  d.HeadingEndCodes = *end;
  d.PageWidth = byteAt(b, Def::PageWidth);
  d.MarginLeft = byteAt(b, Def::MarginLeft);
  d.MarginRight = byteAt(b, Def::MarginRight);
  d.TopLines = byteAt(b, Def::TopLines);
  d.BottomLines = byteAt(b, Def::BottomLines);
  d.PageLength = byteAt(b, Def::PageLength);
  d.DoubleSpace = byteAt(b, Def::DoubleSpace) != 0;
  d.EjectBefore = byteAt(b, Def::EjectBefore) != 0;
  d.EjectAfter = byteAt(b, Def::EjectAfter) != 0;
  d.NoPageNumber = byteAt(b, Def::NoPageNumber) != 0;
  d.ColumnCount = byteAt(b, Def::ColumnCount);
  d.UnderlineChar = byteAt(b, Def::UnderlineChar);
  d.GroupField = *group;
  d.GroupLabel = *groupLabel;
  d.SummaryOnly = byteAt(b, Def::SummaryOnly) != 0;
  d.EjectPerGroup = byteAt(b, Def::EjectPerGroup) != 0;
  d.SubgroupField = *sub;
  d.SubgroupLabel = *subLabel;
  return d;
}

std::optional<FormColumn> DecodeColumn(std::string_view b) {
  if (b.size() < ColumnSize) return std::nullopt;
  FormColumn c;
  auto name = stringAt(b, Col::FieldName);
  auto heading = stringAt(b, Col::ColumnHeading);
  auto before = stringAt(b, Col::CodesBefore);
  auto after = stringAt(b, Col::CodesAfter);
  if (!name || !heading || !before || !after) return std::nullopt;
  c.FieldRef = byteAt(b, Col::FieldRef);
  c.FieldName = *name;
  c.ColumnHeading = *heading;
  c.CodesBefore = *before;
  c.CodesAfter = *after;
  c.Width = byteAt(b, Col::Width);
  c.Decimals = byteAt(b, Col::Decimals);
  c.Thousands = byteAt(b, Col::Thousands) != 0;
  c.BlankZero = byteAt(b, Col::BlankZero) != 0;
  c.Gap = byteAt(b, Col::Gap);
  c.Total = byteAt(b, Col::Total) != 0;
  return c;
}

std::optional<DecodedForm> DecodeForm(std::string_view file, std::string* why) {
  auto fail = [&](const char* reason) -> std::optional<DecodedForm> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (file.size() < SignatureSize) return fail("file too short for the signature block");
  DecodedForm f;
  f.signature = SignatureOf(file.substr(0, SignatureSize));
  if (f.signature != SignatureV280 && f.signature != SignatureV250)
    return fail("not a DBKIT report file (wrong signature)");
  if (file.size() < FirstColumnOffset) return fail("file too short for the form definition");
  auto def = DecodeDefinition(file.substr(DefinitionOffset, DefinitionSize));
  if (!def) return fail("a text of the form definition is longer than its field");
  if (def->ColumnCount > MaxColumns) return fail("more than 128 columns");
  f.definition = *def;
  for (size_t i = 0; i < def->ColumnCount; ++i) {
    size_t off = FirstColumnOffset + i * ColumnSize;
    if (file.size() < off + ColumnSize) return fail("file too short for its column records");
    auto col = DecodeColumn(file.substr(off, ColumnSize));
    if (!col) return fail("a text of a column record is longer than its field");
    f.columns.push_back(*col);
  }
  return f;
}

std::string EncodeForm(const FormDefinition& d, const std::vector<FormColumn>& columns,
                       std::string_view signature) {
  size_t count = std::min(columns.size(), MaxColumns);
  std::string out(FirstColumnOffset + count * ColumnSize, '\0');
  std::string sig(SignatureSize, '\0');
  putString(sig, StringField{0, SignatureSize - 1}, signature);
  out.replace(0, SignatureSize, sig);

  std::string b(DefinitionSize, '\0');
  putString(b, Def::Heading, d.Heading);
  putString(b, Def::PageTopCodes, d.PageTopCodes);
  putString(b, Def::HeadingEndCodes, d.HeadingEndCodes);
  b[Def::PageWidth] = char(d.PageWidth);
  b[Def::MarginLeft] = char(d.MarginLeft);
  b[Def::MarginRight] = char(d.MarginRight);
  b[Def::TopLines] = char(d.TopLines);
  b[Def::BottomLines] = char(d.BottomLines);
  b[Def::PageLength] = char(d.PageLength);
  b[Def::DoubleSpace] = char(d.DoubleSpace);
  b[Def::EjectBefore] = char(d.EjectBefore);
  b[Def::EjectAfter] = char(d.EjectAfter);
  b[Def::NoPageNumber] = char(d.NoPageNumber);
  b[Def::ColumnCount] = char(count);
  b[Def::UnderlineChar] = char(d.UnderlineChar);
  putString(b, Def::GroupField, d.GroupField);
  putString(b, Def::GroupLabel, d.GroupLabel);
  b[Def::SummaryOnly] = char(d.SummaryOnly);
  b[Def::EjectPerGroup] = char(d.EjectPerGroup);
  putString(b, Def::SubgroupField, d.SubgroupField);
  putString(b, Def::SubgroupLabel, d.SubgroupLabel);
  out.replace(DefinitionOffset, DefinitionSize, b);

  for (size_t i = 0; i < count; ++i) {
    const FormColumn& c = columns[i];
    std::string r(ColumnSize, '\0');
    r[Col::FieldRef] = char(c.FieldRef);
    putString(r, Col::FieldName, c.FieldName);
    putString(r, Col::ColumnHeading, c.ColumnHeading);
    putString(r, Col::CodesBefore, c.CodesBefore);
    putString(r, Col::CodesAfter, c.CodesAfter);
    r[Col::Width] = char(c.Width);
    r[Col::Decimals] = char(c.Decimals);
    r[Col::Thousands] = char(c.Thousands);
    r[Col::BlankZero] = char(c.BlankZero);
    r[Col::Gap] = char(c.Gap);
    r[Col::Total] = char(c.Total);
    out.replace(FirstColumnOffset + i * ColumnSize, ColumnSize, r);
  }
  return out;
}

}  // namespace vx::rpt
