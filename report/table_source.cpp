// The current work area of the table layer, as the rows of a report.
#include "platform/core/error.h"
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
  // The field as stored: FieldAddress's integer is 32 bits wide.
  std::string numberText(int k) override { return FieldAddress(k).text; }
  bool logical(int k) override { return FieldAddress(k).logical; }
  // Through the table layer's reader, which knows the memo file's kind
  // (dBase III or IV) and block size.
  std::string memoText(int k) override {
    uint32_t block = FieldAddress(k).memo;
    if (block == 0) return {};
    ClearError();
    std::string text = ReadMemoText(block);
    if (ErrorCode() != 0) failed_ = true;
    return text;
  }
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
