// The current work area of the table layer, as the rows of a report.
#include "platform/table/table.h"
#include "report/report.h"

namespace vx {

namespace {

class AreaRows : public ReportSource {
 public:
  bool eof() override { return dEOF(); }
  // SKIP forward always moves or reaches the end, unless a record
  // cannot be read (a table cut short): then it stays where it was.
  void skip() override {
    uint32_t from = RecNo();
    SKIP(1);
    failed_ = !dEOF() && RecNo() == from;
  }
  bool failed() override { return failed_; }
  bool deleted() override { return Deleted(); }
  int fieldCount() override { return FieldCount(); }
  std::string fieldName(int k) override { return Field(k); }
  char fieldType(int k) override { return FieldType(k); }
  int fieldLength(int k) override { return FieldLen(k); }
  int fieldDecimals(int k) override { return FieldDec(k); }
  std::string text(int k) override { return FieldAddress(k).text; }
  double number(int k) override {
    FieldValue v = FieldAddress(k);
    return FieldDec(k) == 0 ? double(v.integer) : v.real;
  }
  bool logical(int k) override { return FieldAddress(k).logical; }
  uint32_t memoBlock(int k) override { return FieldAddress(k).memo; }
  int memoByte(uint64_t pos) override { return MemoReadByte(pos); }
  std::string fileName() override {
    std::string path = TableFileName();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

 private:
  bool failed_ = false;
};

}  // namespace

ReportSource& CurrentTableSource() {
  static AreaRows area;
  area = AreaRows();
  return area;
}

}  // namespace vx
