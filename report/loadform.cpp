// Reading a form file for a run: the checks and messages of the loader,
// and binding the columns to the fields of the current table. The layout
// of the file is at the top of report/form.h.
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "report/run.h"

namespace vx::rpt {

namespace {

// A short read is the Pascal runtime's "Disk read error".
constexpr int ShortReadCode = Err::DiskRead;

// The form file read from the start, block by block.
class FormFile {
 public:
  int open(const std::string& name) { return file_.open(name, FileMode::Read); }
  // Reads exactly n bytes; 0 on success, else the I/O result code.
  int read(std::string& into, size_t n) {
    into.assign(n, '\0');
    size_t got = 0;
    if (int rc = file_.readAt(pos_, into.data(), n, &got)) return rc;
    if (got < n) return ShortReadCode;
    pos_ += n;
    return 0;
  }

 private:
  File file_;
  uint64_t pos_ = 0;
};

}  // namespace

bool ReportRun::loadForm(const std::string& formName) {
  std::string name = formName;
  if (name.find('.') == std::string::npos) name = std::string(TrimRight(name)) + ".rpt";
  formName_ = name;
  auto readError = [&](int code) {
    RaiseError(code, "Error reading report format file " + name + ". [ReportForm]");
    return false;
  };
  auto broken = [&](std::string_view what) {
    // A text whose length byte runs past its field, or too many columns.
    RaiseError(Err::InvalidFormat, name + " is a damaged report file (" + std::string(what) + "). [ReportForm]");
    return false;
  };
  if (!FileExists(name)) {
    RaiseError(Err::FileNotFound, "Report form not found (" + name + ").");
    return false;
  }
  FormFile file;
  if (int rc = file.open(name)) {
    RaiseError(rc, "Error opening report format file " + name + ". [ReportForm]");
    return false;
  }
  std::string block;
  if (int rc = file.read(block, SignatureSize)) return readError(rc);
  std::string signature = SignatureOf(block);
  if (signature != SignatureV280 && signature != SignatureV250) {
    RaiseError(Err::InvalidParameter, name + " not a DBKIT report file.");
    return false;
  }
  if (int rc = file.read(block, DefinitionSize)) return readError(rc);
  auto def = DecodeDefinition(block);
  if (!def) return broken("a text of the form definition is longer than its field");
  if (def->ColumnCount > MaxColumns) return broken("more than 128 columns");
  def_ = *def;
  // Forms of version 2.50 have no underline under their column headings.
  if (signature == SignatureV250) def_.UnderlineChar = ' ';
  if (opt_.ToScreen && !opt_.ToPrint && !opt_.ToFile) {
    def_.TopLines = 0;
    def_.BottomLines = 0;
  }
  for (int i = 0; i < def_.ColumnCount; ++i) {
    if (MemAvail() <= ColumnSize) {
      RaiseError(Err::NoMemory, "Insufficient Memory for Report Form (" + name + ").");
      return false;
    }
    held_.emplace_back(ColumnSize);
    if (int rc = file.read(block, ColumnSize)) return readError(rc);
    auto col = DecodeColumn(block);
    if (!col) return broken("a text of a column record is longer than its field");
    bindColumn(*col, i + 1);
    cols_.push_back(*col);
  }
  return true;
}

// The name matches the table's without regard to case, with no
// trimming. A column whose field the table lacks prints '?' characters;
// a run without a screen of its own says why.
void ReportRun::bindColumn(FormColumn& c, int number) {
  if (c.FieldRef == 0) return;
  int count = rows_.fieldCount();
  for (int k = 1; k <= count && k <= int(MaxColumns); ++k) {
    if (SameFieldName(rows_.fieldName(k), c.FieldName)) {
      c.FieldRef = uint8_t(k);
      return;
    }
  }
  c.FieldRef = FieldMissing;
  tell(formName_ + ": column " + std::to_string(number) + " shows the field \"" + c.FieldName +
       "\", which " + rows_.fileName() + " does not have");
}

}  // namespace vx::rpt
