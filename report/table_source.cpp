// The current work area of the table layer, as the rows of a report.
#include <memory>
#include <vector>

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
  // A character or date field straight from the record variable; other
  // types and any doubt about the row go the long way, with its checks.
  std::string_view textView(int k) override {
    const Record* rec = CurrentRecord();
    if (rec && !dEOF() && rec->layout() == layout_ && k >= 1 && size_t(k) <= fieldType_.size()) {
      if (fieldType_[size_t(k) - 1] == 'C') return rec->rawView(k);
      if (fieldType_[size_t(k) - 1] == 'D') return shown_ = DateDisplay(rec->rawView(k));
    }
    if (rec && rec->layout() != layout_) learnLayout(rec->layout());
    return ReportSource::textView(k);
  }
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
  void learnLayout(std::shared_ptr<const TableLayout> layout) {
    layout_ = layout;
    fieldType_.clear();
    if (!layout) return;
    for (int k = 1; k <= layout->fieldCount(); ++k) fieldType_.push_back(layout->field(k).type);
  }

  bool failed_ = false;
  std::shared_ptr<const TableLayout> layout_;
  std::vector<char> fieldType_;
  std::string shown_;
};

}  // namespace

ReportSource& CurrentTableSource() {
  static AreaRows area;
  area = AreaRows();
  return area;
}

}  // namespace vx
