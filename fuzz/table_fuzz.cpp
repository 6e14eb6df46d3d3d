// Fuzzes the table layer's reading of a dBase III table and its memo
// file: the input is both files (see SplitInput), opened with USE and
// read through every kind of field, memo and movement, then written to
// as a user would (replace, a new memo, append, delete, pack).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/common.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/table/table.h"
#include "report/form.h"
#include "report/report.h"

namespace {

void ReadField(vx::Record& rec, int k) {
  vx::FieldValue v = vx::FieldAddress(k);
  switch (vx::FieldType(k)) {
    case 'D':
      (void)rec.date(k);
      (void)vx::DateDisplay(rec.dateStored(k));
      break;
    case 'N':
    case 'F': (void)rec.number(k); (void)rec.integer(k); break;
    case 'L': (void)rec.logical(k); break;
    case 'M': {
      uint32_t block = rec.memo(k);
      (void)vx::ReadMemoLines(block, 64);
      (void)vx::ReadMemoText(block);
      for (uint64_t p = uint64_t(block) * 512, i = 0; i < 600; ++i, ++p)
        if (vx::MemoReadByte(p) < 0) break;
      break;
    }
    default: (void)rec.text(k); break;
  }
  (void)v;
}

void ReadRecords(vx::Record& rec) {
  int fields = vx::FieldCount();
  int seen = 0;
  for (vx::GoTop(); !vx::dEOF() && seen < 32 && vx::ErrorCode() == 0; vx::SKIP(1), ++seen) {
    for (int k = 1; k <= fields; ++k) {
      ReadField(rec, k);
      (void)vx::Peek(k, vx::RecNo());
    }
  }
  vx::ClearError();
  seen = 0;
  for (vx::GoBottom(); !vx::dEOF() && !vx::dBOF() && seen < 8; vx::SKIP(-1), ++seen) {}
  vx::ClearError();
  vx::GO(vx::RecCount() + 1);
  vx::ClearError();
  (void)vx::Search("a", true);
  vx::ClearError();
  // Deleted records hidden and a filter that reads a field: movement
  // passes over what the filter rejects.
  vx::SetDeletedHidden(true);
  vx::Set_Filter_To([&rec, fields] { return fields > 0 && rec.raw(1).find('e') == std::string::npos; });
  seen = 0;
  for (vx::GoBottom(); !vx::dEOF() && !vx::dBOF() && seen < 8; vx::SKIP(-1), ++seen) {}
  vx::ClearError();
  for (vx::GoTop(); !vx::dEOF() && seen < 16; vx::SKIP(1), ++seen) {}
  vx::ClearError();
  vx::Set_Filter_To();
  vx::SetDeletedHidden(false);
}

// A report with a column per field (its width and decimals as the table
// declares them, totals for numbers) over the table: the report engine
// reads every field and memo as the damaged file gives them.
void ReportRecords() {
  vx::rpt::FormDefinition def;
  def.Heading = "ALL FIELDS";
  def.PageLength = 20;
  std::vector<vx::rpt::FormColumn> cols;
  for (int k = 1; k <= vx::FieldCount() && k <= 16; ++k) {
    vx::rpt::FormColumn c;
    c.FieldRef = 1;
    c.FieldName = vx::Field(k);
    c.ColumnHeading = c.FieldName;
    c.Width = uint8_t(std::min(vx::FieldLen(k), 40));
    c.Decimals = uint8_t(vx::FieldDec(k));
    c.Total = vx::FieldType(k) == 'N';
    c.Thousands = true;
    cols.push_back(c);
  }
  if (vx::FieldCount() > 0) def.GroupField = vx::Field(1);
  vxfuzz::WriteFile("R.rpt", vx::rpt::EncodeForm(def, cols));
  vx::ReportEnvironment env;
  size_t shown = 0;
  env.screenOut = [&](std::string_view s) { shown += s.size(); };
  env.notice = [](std::string_view) {};
  vx::GoTop();
  (void)vx::RunReport("R TO SCREEN", vx::CurrentTableSource(), env);
  vx::ClearError();
}

void WriteRecords(vx::Record& rec) {
  vx::GO(1);
  if (vx::ErrorCode()) return;
  vx::Replace();
  int fields = vx::FieldCount();
  for (int k = 1; k <= fields; ++k)
    if (vx::FieldType(k) == 'M') rec.setMemo(k, vx::WriteMemoLines({"one", "two"}));
  vx::Append();
  vx::DeleteRec();
  vx::Pack();
}

// Tables as the program writes them: a plain one, one with memos of one
// and several blocks, an empty one.
void MakeSeeds(const char* dir) {
  vx::QuietErrors quiet;
  struct Seed {
    const char* name;
    std::vector<vx::FieldSpec> fields;
    int records;
  };
  const Seed seeds[] = {
      {"plain", {{"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 9, 2}, {"QTY", 'N', 4, 0}}, 3},
      {"memo",
       {{"NAME", 'C', 8, 0}, {"WHEN", 'D', 8, 0}, {"PAID", 'L', 1, 0}, {"NOTES", 'M', 10, 0}},
       3},
      {"empty", {{"NAME", 'C', 5, 0}, {"NOTES", 'M', 10, 0}}, 0},
  };
  for (const Seed& seed : seeds) {
    vx::CreateDbf("T", seed.fields);
    vx::Record rec;
    vx::USE("T", rec);
    for (int i = 0; i < seed.records; ++i) {
      vx::ClearRecord();
      rec.setText(1, "Name " + std::to_string(i));
      for (int k = 2; k <= vx::FieldCount(); ++k) {
        switch (vx::FieldType(k)) {
          case 'N': rec.setNumber(k, 12.5 * i - 3); break;
          case 'D': rec.setDate(k, i ? "12/25/91" : "  /  /  "); break;
          case 'L': rec.setLogical(k, i % 2); break;
          case 'M':
            if (i) rec.setMemo(k, vx::WriteMemoText(std::string(size_t(200 * i * i), 'm') + "\r\nend\x8d\nsoft"));
            break;
        }
      }
      vx::Append();
      if (i == 1) vx::DeleteRec();
    }
    vx::CloseDatabases();
    vxfuzz::WriteSeed(dir, seed.name, vxfuzz::JoinFiles(vxfuzz::ReadFile("T.DBF"), vxfuzz::ReadFile("T.DBT")));
    std::remove("T.DBT");
  }
  // The same memo table as dBase IV writes it: version 0x8B, memos
  // headed FF FF 08 00 and their length.
  vx::CreateDbf("T", seeds[1].fields);
  vx::Record rec;
  vx::USE("T", rec);
  vx::ClearRecord();
  rec.setText(1, "Four");
  rec.setMemo(4, 1);
  vx::Append();
  vx::CloseDatabases();
  std::string dbf = vxfuzz::ReadFile("T.DBF");
  dbf[0] = char(0x8B);
  std::string text = "dBase IV memo\r\nsecond line";
  std::string memo(512, '\0');
  memo[0] = 2;
  memo += std::string("\xff\xff\x08\x00", 4);
  uint32_t len = uint32_t(text.size() + 8);
  for (int i = 0; i < 4; ++i) memo += char(len >> (8 * i) & 0xFF);
  memo += text;
  memo.resize(1024, '\0');
  vxfuzz::WriteSeed(dir, "dbase4", vxfuzz::JoinFiles(dbf, memo));
}

}  // namespace

const vxfuzz::Target TableTarget{nullptr, MakeSeeds};

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(TableTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::Record rec;
  vxfuzz::RunInput(TableTarget, [&] {
    vxfuzz::TwoFiles in = vxfuzz::SplitInput(data, size);
    vxfuzz::WriteFile("T.DBF", in.first);
    vxfuzz::WriteFile("T.DBT", in.second);
    vx::USE("T", rec);
    if (vx::ErrorCode() == 0) {
      ReadRecords(rec);
      ReportRecords();
      WriteRecords(rec);
    }
  });
  return 0;
}
