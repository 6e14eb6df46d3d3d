#include "customer/form.h"

#include <array>
#include <string>

#include "customer/app_state.h"
#include "customer/customer_table.h"
#include "customer/form_layout.h"
#include "customer/index_set.h"
#include "platform/core/settings.h"
#include "platform/entry/entry.h"
#include "platform/table/table.h"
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
  if (Main().suppressAdd) return mode;
  if (mode == FormMode::Edit && RecCount() == 0) return FormMode::Add;
  if (RecNo() > RecCount()) return FormMode::Add;
  return mode;
}

void finishAdd(const Record& copy) {
  if (EntryAccepted() && copy != CustomerRecord) {
    CustomerRecord = copy;
    Append();
    ReindexAfterAdd();
  } else if (RecCount() > 0) {
    SKIP(0);
  } else {
    ClearRecord();
  }
}

}  // namespace

void CustomerForm(FormMode mode) {
  if (mode == FormMode::Add) ClearRecord();
  Record copy = CustomerRecord;
  mode = effectiveMode(mode);
  drawFrameTexts();

  FieldTexts texts(copy);
  defineFields(texts);
  if (mode == FormMode::Display) {
    ClearGets();
    return;
  }
  ReadGets();
  texts.writeBack(copy);
  if (mode == FormMode::Add) {
    finishAdd(copy);
  } else if (EntryAccepted()) {
    CustomerRecord = copy;
    Replace();
  }
}

}  // namespace vx::customer
