/*
 * Converts a report form between its file bytes and the structures that hold it. Two tables of
 * rows pair a byte offset with a structure member, and decoding and encoding walk the same tables
 * in opposite directions. Decoding a file checks the signature first, then the definition, then
 * one column record after another, and tests the size before it slices a part, since the byte
 * readers test no bounds. Encoding fills zeroed buffers of fixed size and copies them to their
 * offsets.
 */
#include "report/form.h"

#include <algorithm>

namespace vx::rpt {

namespace {

// The cast keeps bytes above 127 positive where char is signed, so a length byte of 200 reads as
// 200 and not as -56. No bounds are tested: the caller must have checked the size of b.
uint8_t byteAt(std::string_view b, size_t off) { return uint8_t(b[off]); }

// The text of a string field, or nothing when its length byte is beyond
// its capacity.
std::optional<std::string> stringAt(std::string_view b, StringField f) {
  size_t len = byteAt(b, f.offset);
  if (len > f.capacity) return std::nullopt;
  return std::string(b.substr(f.offset + 1, len));
}

void putString(std::string& b, StringField f, std::string_view text) {
  // A text of 12 characters in a field of capacity 10 is cut to 10. The replace swaps len bytes
  // for len bytes, so b keeps its size and later offsets stay right.
  size_t len = std::min(text.size(), f.capacity);
  b[f.offset] = char(len);
  b.replace(f.offset + 1, len, text.substr(0, len));
}

// One field of a record: where its bytes are and which member holds it.
// The same rows drive decoding and encoding, so the two cannot disagree.
template <class Record>
struct FieldRow {
  // Says which one of the three member pointers is set; the other two are null and must not be
  // followed.
  enum Kind { Text, Byte, Flag } kind;
  StringField where;  // a byte or flag field uses only the offset
  std::string Record::*text = nullptr;
  uint8_t Record::*byte = nullptr;
  bool Record::*flag = nullptr;
};

template <class R>
constexpr FieldRow<R> text(StringField f, std::string R::*m) {
  return {FieldRow<R>::Text, f, m, nullptr, nullptr};
}
template <class R>
constexpr FieldRow<R> byte(size_t offset, uint8_t R::*m) {
  return {FieldRow<R>::Byte, {offset, 0}, nullptr, m, nullptr};
}
template <class R>
constexpr FieldRow<R> flag(size_t offset, bool R::*m) {
  return {FieldRow<R>::Flag, {offset, 0}, nullptr, nullptr, m};
}

using D = FormDefinition;
// Each row carries its own offset, so the order of rows does not matter, but a member without a
// row would be neither read nor written.
constexpr FieldRow<D> DefinitionFields[] = {
    text(Def::Heading, &D::Heading),
    text(Def::PageTopCodes, &D::PageTopCodes),
    text(Def::HeadingEndCodes, &D::HeadingEndCodes),
    byte(Def::PageWidth, &D::PageWidth),
    byte(Def::MarginLeft, &D::MarginLeft),
    byte(Def::MarginRight, &D::MarginRight),
    byte(Def::TopLines, &D::TopLines),
    byte(Def::BottomLines, &D::BottomLines),
    byte(Def::PageLength, &D::PageLength),
    flag(Def::DoubleSpace, &D::DoubleSpace),
    flag(Def::EjectBefore, &D::EjectBefore),
    flag(Def::EjectAfter, &D::EjectAfter),
    flag(Def::NoPageNumber, &D::NoPageNumber),
    byte(Def::ColumnCount, &D::ColumnCount),
    byte(Def::UnderlineChar, &D::UnderlineChar),
    text(Def::GroupField, &D::GroupField),
    text(Def::GroupLabel, &D::GroupLabel),
    flag(Def::SummaryOnly, &D::SummaryOnly),
    flag(Def::EjectPerGroup, &D::EjectPerGroup),
    text(Def::SubgroupField, &D::SubgroupField),
    text(Def::SubgroupLabel, &D::SubgroupLabel),
};

using C = FormColumn;
constexpr FieldRow<C> ColumnFields[] = {
    byte(Col::FieldRef, &C::FieldRef),
    text(Col::FieldName, &C::FieldName),
    text(Col::ColumnHeading, &C::ColumnHeading),
    text(Col::CodesBefore, &C::CodesBefore),
    text(Col::CodesAfter, &C::CodesAfter),
    byte(Col::Width, &C::Width),
    byte(Col::Decimals, &C::Decimals),
    flag(Col::Thousands, &C::Thousands),
    flag(Col::BlankZero, &C::BlankZero),
    byte(Col::Gap, &C::Gap),
    flag(Col::Total, &C::Total),
};

// Nothing when a text's length byte is beyond its capacity.
template <class R, size_t N>
std::optional<R> decode(std::string_view b, const FieldRow<R> (&rows)[N]) {
  R r;
  for (const FieldRow<R>& f : rows) {
    switch (f.kind) {
      case FieldRow<R>::Text: {
        auto t = stringAt(b, f.where);
        if (!t) return std::nullopt;
        r.*f.text = *t;
        break;
      }
      case FieldRow<R>::Byte: r.*f.byte = byteAt(b, f.where.offset); break;
      // Any nonzero byte is true and encode writes true as 1, so a flag byte of 89 comes back as 1
      // after a round trip.
      case FieldRow<R>::Flag: r.*f.flag = byteAt(b, f.where.offset) != 0; break;
    }
  }
  return r;
}

template <class R, size_t N>
void encode(const R& r, const FieldRow<R> (&rows)[N], std::string& b) {
  for (const FieldRow<R>& f : rows) {
    switch (f.kind) {
      case FieldRow<R>::Text: putString(b, f.where, r.*f.text); break;
      case FieldRow<R>::Byte: b[f.where.offset] = char(r.*f.byte); break;
      case FieldRow<R>::Flag: b[f.where.offset] = char(r.*f.flag); break;
    }
  }
}

}  // namespace

std::string SignatureOf(std::string_view block) {
  if (block.empty()) return {};
  size_t len = uint8_t(block[0]);
  // A 114-byte block can hold a text of at most 113 characters, as the length byte takes one; a
  // length of 114 or more gives an empty result.
  if (len >= block.size()) return {};
  return std::string(block.substr(1, len));
}

std::optional<FormDefinition> DecodeDefinition(std::string_view b) {
  // A longer input is accepted and its tail ignored; a shorter one would make the row reads run
  // past the end.
  if (b.size() < DefinitionSize) return std::nullopt;
  return decode(b, DefinitionFields);
}

std::optional<FormColumn> DecodeColumn(std::string_view b) {
  if (b.size() < ColumnSize) return std::nullopt;
  return decode(b, ColumnFields);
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
  // The count is a byte and can claim up to 255, so 128 passes and 129 is refused before any
  // record is read.
  if (def->ColumnCount > MaxColumns) return fail("more than 128 columns");
  f.definition = *def;
  for (size_t i = 0; i < def->ColumnCount; ++i) {
    size_t off = FirstColumnOffset + i * ColumnSize;
    // Two columns need 1962 + 2 * 393 = 2748 bytes. Bytes after the last record are ignored.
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

  // Zero-filled, so offsets that no row covers, and the unused tail of each string, are written as
  // zeros.
  std::string b(DefinitionSize, '\0');
  encode(d, DefinitionFields, b);
  b[Def::ColumnCount] = char(count);  // the records written, not the count claimed
  out.replace(DefinitionOffset, DefinitionSize, b);

  for (size_t i = 0; i < count; ++i) {
    // A fresh buffer for each record keeps the text of one column out of the unused bytes of the
    // next.
    std::string r(ColumnSize, '\0');
    encode(columns[i], ColumnFields, r);
    out.replace(FirstColumnOffset + i * ColumnSize, ColumnSize, r);
  }
  return out;
}

}  // namespace vx::rpt
