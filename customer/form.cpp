#include "customer/form.h"
#include "customer/shared_edit.h"

#include <array>
#include <string>

#include "customer/app_state.h"
#include "customer/customer_table.h"
#include "customer/form_layout.h"
#include "customer/index_set.h"
#include "customer/safe_write.h"
#include "platform/core/settings.h"
#include "platform/entry/entry.h"
#include "platform/table/table.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/window.h"

namespace vx::customer {

namespace {

constexpr uint8_t FrameSayColour = Attr(0, 7);  // black on light grey
constexpr uint8_t FrameGetColour = Attr(15, 0);

// The form's fields as the entry fields edit them: one text per field,
// taken from the edit copy and put back only where the user changed it,
// so that an untouched field keeps its stored bytes exactly.
class FieldTexts {
 public:
  explicit FieldTexts(const Record& copy) {
    for (size_t i = 0; i < FormFields.size(); ++i) {
      shown_[i] = read(copy, FormFields[i]);
      texts_[i] = shown_[i];
    }
  }
  std::string& operator[](size_t i) { return texts_[i]; }
  void writeBack(Record& copy) const {
    for (size_t i = 0; i < FormFields.size(); ++i)
      if (texts_[i] != shown_[i]) write(copy, FormFields[i], texts_[i]);
  }

 private:
  static std::string read(const Record& r, const FormField& f) {
    return f.kind == FieldKind::Date ? r.date(f.field) : r.text(f.field);
  }
  static void write(Record& r, const FormField& f, const std::string& text) {
    if (f.kind == FieldKind::Date)
      r.setDate(f.field, text);
    else
      r.setText(f.field, text);
  }

  std::array<std::string, FormFieldCount> shown_, texts_;
};

void drawFrameTexts() {
  PushColors();
  SetColors(FrameSayColour, FrameGetColour, Colors().edit);
  MainState& state = Main();
  if (!state.firstForm) {
    SayAt(1, 1, std::string(ScreenCols, ' '));
    state.firstForm = true;
  }
  SayAt(StatusCol, StatusRow, StatusLine(RecNo(), RecCount(), TableName()));
  // Deleted records stay until a pack, which waits while other copies
  // have the table open: one they deleted says so.
  if (Deleted()) SayAt(StatusCol + DeletedOffset, StatusRow, "DELETED");
  SayAt(TitleCol, TitleRow, FormTitle);
  PopColors();
}

void defineFields(FieldTexts& texts) {
  for (size_t i = 0; i < FormFields.size(); ++i) {
    const FormField& f = FormFields[i];
    SayGet(f.col, f.row, f.label, texts[i], f.kind, f.width);
    if (f.picture) PICTURE(f.picture);
  }
}

FormMode effectiveMode(FormMode mode) {
  // A table that takes no record shows an empty screen, not an add form.
  if (Main().suppressAdd || TableReadOnly()) return mode;
  if (mode == FormMode::Edit && RecCount() == 0) return FormMode::Add;
  if (RecNo() > RecCount()) return FormMode::Add;
  return mode;
}

// The open index after the record appended: a failure is told and the
// new record stays current.
void reindexAfterAdd() {
  const uint32_t added = RecNo();
  ReindexShown(ReindexAfterAdd);
  if (RecNo() != added) GO(added);
}

// Appends the edit copy. A failed append has left the table as it was;
// a record that is in the table but whose index key could not be written
// is kept, and the re-index that follows puts the index right.
bool appended(const Record& copy) {
  CustomerRecord = copy;
  const uint32_t before = RecCount();
  if (WriteShown("record", Append)) return true;
  return RecCount() > before;
}

// Writes the edit copy over the current record. When the write failed
// but the record is on the disk (its index key could not be moved), the
// index is rebuilt.
bool replaced(const Record& copy) {
  CustomerRecord = copy;
  if (WriteShown("record", Replace)) return true;
  SKIP(0);
  if (CustomerRecord != copy) return false;
  ReindexShown(ReindexActive);
  return true;
}

// The form's entry, again after each failed write with what was typed,
// until the write succeeds or the user leaves.
void enterAndWrite(FormMode mode, Record& copy, FieldTexts& texts, CustomerChange& change) {
  const Record start = copy;
  for (;;) {
    ReadGets();
    texts.writeBack(copy);
    const bool accepted = EntryAccepted();
    if (mode == FormMode::Add && accepted && copy != start) {
      if (appended(copy)) return reindexAfterAdd();
    } else if (mode == FormMode::Edit && accepted) {
      if (!change.stillAsRead()) break;
      if (replaced(copy)) return;
    } else {
      break;
    }
    drawFrameTexts();
    defineFields(texts);
  }
  // Left, or nothing typed: the record that was current is read back.
  if (RecCount() > 0)
    SKIP(0);
  else
    ClearRecord();
}

}  // namespace

void CustomerForm(FormMode mode) {
  if (mode == FormMode::Add && RefuseAdd()) return;
  if (mode == FormMode::Edit && RefuseChange()) return;
  if (mode == FormMode::Add) ClearRecord();
  mode = effectiveMode(mode);
  CustomerChange change;
  if (mode == FormMode::Edit && !change.take()) return;
  Record copy = CustomerRecord;
  if (mode == FormMode::Add && RefuseAdd()) return;
  drawFrameTexts();

  FieldTexts texts(copy);
  defineFields(texts);
  if (mode == FormMode::Display) {
    ClearGets();
    return;
  }
  enterAndWrite(mode, copy, texts, change);
}

}  // namespace vx::customer
