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
    if (rec && rec->layout() == layout_ && k >= 1 && size_t(k) <= fields_.size() &&
        rec->size() == recordLength_ && !dEOF()) {
      const Place& f = fields_[size_t(k) - 1];
      std::string_view bytes = std::string_view(rec->bytes()).substr(f.offset, f.length);
      if (f.type == 'C') return bytes;
      if (f.type == 'D') return shown_ = DateDisplay(bytes);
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
    fields_.clear();
    recordLength_ = 0;
    if (!layout) return;
    recordLength_ = layout->recordLength();
    for (int k = 1; k <= layout->fieldCount(); ++k) {
      const FieldInfo& f = layout->field(k);
      fields_.push_back({f.type, size_t(f.offset), size_t(f.length)});
    }
  }

  // Where each field of the layout lies in the record.
  struct Place {
    char type;
    size_t offset, length;
  };
  bool failed_ = false;
  std::shared_ptr<const TableLayout> layout_;
  size_t recordLength_ = 0;
  std::vector<Place> fields_;
  std::string shown_;
};

}  // namespace

ReportSource& CurrentTableSource() {
  static AreaRows area;
  area = AreaRows();
  // A report runs through the filter from its first record too: opening
  // an index or a GO leaves the table on a record the filter may reject
  // (another sales person's customer, first in the new order).
  if (TableOpen() && !dEOF() && !RecordVisible()) SKIP(1);
  return area;
}

}  // namespace vx
