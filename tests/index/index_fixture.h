// A fresh working directory per test with the index engine registered,
// errors recorded instead of ending the program, a small table of names
// and helpers that read an index file as it is on disk.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "index/format.h"
#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/table/index_hooks.h"
#include "platform/table/table.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/walk.h"

namespace vxtest {

// An index file decoded without the engine.
struct IndexFile {
  vx::ind::Header header;
  std::vector<vx::ind::Node> nodes;  // nodes[n] is node n; nodes[0] unused
  size_t size = 0;

  static IndexFile Read(const std::string& name) {
    IndexFile f;
    std::string b = ReadFile(name);
    f.size = b.size();
    auto* p = reinterpret_cast<const uint8_t*>(b.data());
    f.header = vx::ind::Header::decode(p);
    size_t rec = size_t(f.header.keyLen) + vx::ind::NodeOverhead;
    f.nodes.resize(b.size() / rec);
    for (size_t n = 1; n < f.nodes.size(); ++n) f.nodes[n] = vx::ind::Node::decode(p + n * rec, f.header.keyLen);
    return f;
  }
  std::string key(int n) const {
    return std::string(reinterpret_cast<const char*>(nodes[size_t(n)].key), size_t(header.keyLen));
  }
  // (key, record) in key order, walked without recursion.
  std::vector<std::pair<std::string, uint32_t>> InOrder() const {
    std::vector<std::pair<std::string, uint32_t>> out;
    // Nodes reach the file at once, the header only at close: the
    // placeholder, not the count, tells an empty tree.
    if (nodes.size() < 2 || nodes[1].recordNo == 0) return out;
    std::vector<int> stack;
    int n = 1;
    while (n != 0 || !stack.empty()) {
      while (n != 0) {
        stack.push_back(n);
        n = nodes[size_t(n)].left;
      }
      n = stack.back();
      stack.pop_back();
      out.emplace_back(key(n), uint32_t(nodes[size_t(n)].recordNo));
      n = nodes[size_t(n)].right;
    }
    return out;
  }
};

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::SetErrorDisplay(false);
    vx::ClearError();
    vx::SetMemoryBudget(size_t(64) << 20);
    vx::InitIndexEngine();
  }
  void TearDown() override {
    vx::CloseDatabases();
    vx::SetDeletedHidden(false);
    vx::ClearError();
    vx::ResetMemoryBudget();
  }

  // NAMES.DBF with NAME C10 and CITY C8, one record per name.
  void MakeNames(const std::vector<std::string>& names, const std::string& file = "NAMES") {
    vx::CreateDbf(file, {{"NAME", 'C', 10, 0}, {"CITY", 'C', 8, 0}});
    vx::USE(file, rec);
    for (const auto& n : names) AppendName(n);
  }
  void AppendName(const std::string& name, const std::string& city = "") {
    vx::ClearRecord();
    rec.setText("NAME", name);
    rec.setText("CITY", city);
    vx::Append();
  }
  void SetName(uint32_t recNo, const std::string& name) {
    vx::GO(recNo);
    rec.setText("NAME", name);
    vx::Replace();
  }

  static vx::KeyMaker NameKey() {
    return [] { return vx::CurrentRecord()->text("NAME"); };
  }
  static vx::KeyMaker CityKey() {
    return [] { return vx::CurrentRecord()->text("CITY"); };
  }
  // The application's kind of key: the field cut or padded to 13, then
  // the record number right-aligned in 6, upper-cased.
  static vx::KeyMaker AppKey() {
    return [] {
      std::string t = vx::CurrentRecord()->text("NAME");
      t.resize(13, ' ');
      std::string n = std::to_string(vx::RecNo());
      std::string k = t + std::string(6 - std::min<size_t>(6, n.size()), ' ') + n;
      for (char& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
      return k;
    };
  }

  static std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  }

  vx::Record rec;
  ScratchDir scratch_{"vxindex"};
  const std::filesystem::path& dir_ = scratch_.path();
};

#define EXPECT_CLEAN(findings)                                         \
  do {                                                                 \
    auto f_ = (findings);                                              \
    EXPECT_TRUE(f_.empty()) << ::testing::PrintToString(f_);           \
  } while (0)

}  // namespace vxtest
