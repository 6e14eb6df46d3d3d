// Fuzzes the index engine's reading of an index file: the input is the
// file, opened with Set_Index_To over a small table whose record count
// and key length follow the file's header (so that a file can get past
// the count check), then walked both ways, searched, checked, and kept
// up to date through a replace, an append and a delete.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common.h"
#include "index/engine.h"
#include "index/format.h"
#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/table/table.h"

namespace {

constexpr int32_t MaxTableRecords = 64;

int keyLen = 10;
std::string options;  // option words of the index specification

vx::KeyMaker NameKey() {
  return [] {
    std::string k = vx::CurrentRecord()->text("NAME");
    k.resize(size_t(keyLen), ' ');
    return k;
  };
}

std::string NameOf(int i) {
  static const char* const names[] = {"B", "A", "C", "E", "D", "MILLER", "ADAMS", "A"};
  return std::string(names[i % 8]) + (i >= 8 ? std::to_string(i) : "");
}

void MakeTable(int32_t records, vx::Record& rec) {
  vx::CreateDbf("NAMES", {{"NAME", 'C', 10, 0}});
  vx::USE("NAMES", rec);
  for (int32_t i = 0; i < records; ++i) {
    vx::ClearRecord();
    rec.setText("NAME", NameOf(i));
    vx::Append();
  }
  vx::GoTop();
}

void Walk() {
  int32_t bound = int32_t(vx::RecCount()) + 4;
  int steps = 0;
  for (vx::GoTop(); !vx::dEOF() && vx::ErrorCode() == 0 && steps < bound; vx::SKIP(1)) ++steps;
  vx::ClearError();
  steps = 0;
  for (vx::GoBottom(); !vx::dBOF() && vx::ErrorCode() == 0 && steps < bound; vx::SKIP(-1)) ++steps;
  vx::ClearError();
}

void Search() {
  for (const char* k : {"A", "C", "MILLER", "Q", ""}) {
    vx::FIND(k);
    vx::ClearError();
    vx::SeekNearest(k);
    vx::ClearError();
  }
}

// Every key changed (each a removal and an insertion in the damaged
// tree), then an append and a deletion.
void Maintain(vx::Record& rec) {
  for (uint32_t r = 1; r <= vx::RecCount() && r <= 8; ++r) {
    vx::GO(r);
    rec.setText("NAME", r % 2 ? "F" + std::to_string(r) : "A");
    vx::Replace();
    vx::ClearError();
  }
  vx::ClearRecord();
  rec.setText("NAME", "ZED");
  vx::Append();
  vx::ClearError();
  vx::GO(2);
  vx::DeleteRec();
  vx::ClearError();
}

// Index files built by the engine over the table the target makes for
// them: empty, one entry, a few with equal keys, several key lengths.
void MakeSeeds(const char* dir) {
  vx::QuietErrors quiet;
  const struct {
    int records, keyLength;
    uint8_t pick;
  } seeds[] = {{0, 10, 0}, {1, 10, 0}, {5, 10, 0}, {8, 10, 0}, {8, 4, 0}, {12, 15, 0}, {8, 10, 1}, {8, 6, 2}};
  for (const auto& seed : seeds) {
    vx::Record rec;
    keyLen = seed.keyLength;
    MakeTable(seed.records, rec);
    std::string spec = "NAMES";
    if (seed.pick & 1) spec += " DESCENDING";
    if (seed.pick & 2) spec += " SOUNDEX";
    vx::MakeIndex(spec, NameKey());
    vx::CloseDatabases();
    std::string file = vxfuzz::ReadFile("NAMES.IND");
    if (file.size() > 11) file[11] = char(seed.pick);
    vxfuzz::WriteSeed(dir, "n" + std::to_string(seed.records) + "k" + std::to_string(seed.keyLength) + "o" +
                               std::to_string(seed.pick), file);
  }
}

}  // namespace

const vxfuzz::Target IndexTarget{[] { vx::InitIndexEngine(); }, MakeSeeds};

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(IndexTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  int32_t records = 5;
  keyLen = 10;
  if (size >= vx::ind::HeaderInfoSize) {
    auto h = vx::ind::Header::decode(data);
    if (h.entryCount >= 0 && h.entryCount <= MaxTableRecords) records = h.entryCount;
    if (h.keyLen >= 1 && h.keyLen <= vx::ind::MaxKeyLen) keyLen = h.keyLen;
  }
  // The header's unused bytes 11 and 12 (ignored on reading) choose the
  // options the file is opened with.
  options.clear();
  uint8_t pick = size > 11 ? data[11] : 0;
  if (pick & 1) options += " DESCENDING";
  if (pick & 2) options += " SOUNDEX";
  if (pick & 4) options += " NOCACHE";

  vx::Record rec;
  vxfuzz::RunInput(IndexTarget, [&] {
    MakeTable(records, rec);
    vxfuzz::WriteFile("NAMES.IND", file);
    vx::IndexFileOptions fileOptions;
    fileOptions.descending = options.find("DESC") != std::string::npos;
    fileOptions.soundex = options.find("SOUNDEX") != std::string::npos;
    (void)vx::CheckIndexFile("NAMES.IND", NameKey(), fileOptions);
    vx::ClearError();
    vx::Set_Index_To("NAMES" + options, NameKey(), 1);
    if (vx::ErrorCode() == 0) {
      Walk();
      Search();
      (void)vx::CheckIndex(1);
      vx::ClearError();
      Maintain(rec);
      Walk();
    }
  });
  // Nothing of the engine's working state may outlive an operation that
  // was abandoned: the next file would inherit it.
  const vx::ind::Engine& e = vx::ind::engine();
  if (e.engineMoves != 0 || e.recycledNode != 0) {
    std::fprintf(stderr, "index engine state left over: moves %d recycled %d\n", e.engineMoves,
                 int(e.recycledNode));
    std::abort();
  }
  return 0;
}
