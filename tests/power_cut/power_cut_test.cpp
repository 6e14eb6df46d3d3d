// Power cuts. The file layer tells every change it makes (FileEvents);
// each operation runs once for real while they are recorded, then the
// disk a power cut would leave is rebuilt for cuts after every change:
// the changes before the cut, less a random choice of the writes no flush
// had yet put on the disk (metadata - creating, renaming, removing - kept
// in order, as a journaling file system keeps it). On each rebuilt disk
// the tables open, nothing the operation had confirmed is lost, no
// invoice number goes back, and an index checks clean or is missing (and
// is built at the next start).
//
// The seed is printed; VENDALUX_POWERCUT_SEED=N repeats a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/table.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Change {
  enum Kind { Open, Write, Truncate, Flush, Rename, Remove } kind;
  int file = 0;
  std::string path, to;
  uint64_t at = 0;
  std::string bytes;
  bool created = false;
};

class Recorder : public vx::FileEvents {
 public:
  void opened(int file, const std::string& path, bool created) override {
    log.push_back({Change::Open, file, path, {}, 0, {}, created});
  }
  void wrote(int file, uint64_t offset, std::string_view bytes) override {
    log.push_back({Change::Write, file, {}, {}, offset, std::string(bytes), false});
  }
  void truncated(int file, uint64_t size) override { log.push_back({Change::Truncate, file, {}, {}, size, {}, false}); }
  void flushed(int file) override { log.push_back({Change::Flush, file, {}, {}, 0, {}, false}); }
  void renamed(const std::string& from, const std::string& to) override {
    log.push_back({Change::Rename, 0, from, to, 0, {}, false});
  }
  void removed(const std::string& path) override { log.push_back({Change::Remove, 0, path, {}, 0, {}, false}); }

  std::vector<Change> log;
};

using Disk = std::map<std::string, std::string>;  // absolute name -> bytes

Disk readDisk(const fs::path& dir) {
  Disk d;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) d[fs::absolute(e.path()).lexically_normal().string()] = vxtest::ReadFile(e.path());
  return d;
}

// The disk a power cut after the first `cut` changes leaves, when each
// write not yet flushed is lost with probability one half.
Disk diskAfterCut(const Disk& before, const std::vector<Change>& log, size_t cut, std::mt19937& rng) {
  // The names and files (inodes) as the metadata changes leave them, and
  // the file each write and flush lands on (0: outside the directory).
  std::map<std::string, int> names;
  std::map<int, std::string> contents;
  int inodes = 0;
  for (const auto& [name, bytes] : before) {
    names[name] = ++inodes;
    contents[inodes] = bytes;
  }
  std::map<int, int> inodeOf;
  std::vector<int> inodeAt(cut, 0);
  for (size_t i = 0; i < cut; ++i) {
    const Change& c = log[i];
    if (c.kind == Change::Open) {
      if (c.created) names[c.path] = ++inodes;
      inodeOf[c.file] = names.count(c.path) ? names[c.path] : 0;
    } else if (c.kind == Change::Rename) {
      if (names.count(c.path)) {
        names[c.to] = names[c.path];
        names.erase(c.path);
      }
    } else if (c.kind == Change::Remove) {
      names.erase(c.path);
    } else {
      inodeAt[i] = inodeOf[c.file];
    }
  }
  // Which writes reached the disk: those a later flush of the same file
  // covers, and of the others a random half; then the kept ones in order.
  std::set<int> flushedAfter;
  std::vector<bool> kept(cut, true);
  for (size_t i = cut; i-- > 0;) {
    const Change& c = log[i];
    if (c.kind == Change::Flush) flushedAfter.insert(inodeAt[i]);
    if ((c.kind == Change::Write || c.kind == Change::Truncate) && !flushedAfter.count(inodeAt[i]))
      kept[i] = rng() % 2 == 0;
  }
  for (size_t i = 0; i < cut; ++i) {
    const Change& c = log[i];
    if (!kept[i] || inodeAt[i] == 0) continue;
    std::string& b = contents[inodeAt[i]];
    if (c.kind == Change::Write) {
      if (b.size() < c.at + c.bytes.size()) b.resize(c.at + c.bytes.size(), '\0');
      b.replace(c.at, c.bytes.size(), c.bytes);
    } else if (c.kind == Change::Truncate) {
      b.resize(c.at, '\0');
    }
  }
  Disk out;
  for (const auto& [name, inode] : names) out[name] = contents[inode];
  return out;
}

unsigned seedOfRun() {
  if (const char* s = std::getenv("VENDALUX_POWERCUT_SEED")) return unsigned(std::strtoul(s, nullptr, 10));
  return std::random_device{}();
}

vx::KeyMaker nameKey() {
  return [] { return vx::CurrentRecord()->text("NAME"); };
}

// The names of the live records in record order, and whether the table
// opened; the table is closed again.
struct Opened {
  bool ok = false;
  std::string why;
  std::vector<std::string> names;
  std::vector<std::string> memos;
};

Opened openPeople() {
  Opened o;
  vx::Record rec;
  vx::ClearError();
  {
    vx::QuietErrors quiet;
    vx::USE("PEOPLE", rec);
    o.ok = vx::ErrorCode() == 0 && vx::TableOpen();
    o.why = vx::ErrorMessage();
    if (o.ok)
      for (uint32_t r = 1; r <= vx::RecCount() && vx::ErrorCode() == 0; ++r) {
        vx::GO(r);
        if (rec.deleted()) continue;
        std::string name = rec.text("NAME");
        while (!name.empty() && name.back() == ' ') name.pop_back();
        o.names.push_back(name);
        o.memos.push_back(vx::ReadMemoText(rec.memo("NOTE")));
      }
    if (vx::ErrorCode() != 0) {
      o.ok = false;
      o.why = vx::ErrorMessage();
    }
  }
  vx::CloseDatabases();
  vx::ClearError();
  return o;
}

class PowerCut : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::InitIndexEngine();
    vx::SetErrorDisplay(false);
    vx::SetWriteThrough(true);
    vx::CreateDbf("PEOPLE", {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}});
    vx::Record rec;
    vx::USE("PEOPLE", rec);
    for (const char* n : {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX"}) {
      vx::ClearRecord();
      rec.setText("NAME", n);
      vx::Append();
    }
    vx::MakeIndex("PEOPLE.IND", nameKey());
    vx::CloseDatabases();
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
    vxtest::WriteFile("LASTINV.DAT", "     1\r\n");
    vxtest::WriteFile("SMITH.REG", "Dear Mr Smith,\r\n");
  }
  void TearDown() override {
    vx::SetFileEvents(nullptr);
    vx::CloseDatabases();
    vx::SetErrorDisplay(true);
  }

  // Runs the operation with the changes recorded; confirm() inside it
  // marks the point after which its effect must survive a cut.
  void record(const std::function<void()>& operation) {
    before_ = readDisk(dir_.path());
    recorder_.log.clear();
    confirmedAt_ = SIZE_MAX;
    vx::SetFileEvents(&recorder_);
    operation();
    vx::SetFileEvents(nullptr);
    vx::CloseDatabases();
    ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  }
  void confirm() { confirmedAt_ = recorder_.log.size(); }

  // For a cut after every change, a few random choices of lost writes:
  // the rebuilt disk in a directory of its own, checked by `holds`
  // (confirmed: the cut came after the operation confirmed).
  void cutEverywhere(const std::function<void(bool confirmed)>& holds) {
    static const unsigned seed = seedOfRun();
    std::mt19937 rng(seed);
    const size_t changes = recorder_.log.size();
    ASSERT_GT(changes, 0u);
    for (size_t cut = 0; cut <= changes; ++cut)
      for (int choice = 0; choice < 3; ++choice) {
        SCOPED_TRACE("VENDALUX_POWERCUT_SEED=" + std::to_string(seed) + ", a cut after change " +
                     std::to_string(cut) + " of " + std::to_string(changes));
        const Disk disk = diskAfterCut(before_, recorder_.log, cut, rng);
        vxtest::ScratchDir after("vx_power_cut");
        for (const auto& [name, bytes] : disk) vxtest::WriteFile(fs::path(name).filename(), bytes);
        holds(cut >= confirmedAt_);
        vx::CloseDatabases();
        if (HasFatalFailure() || HasFailure()) return;  // one cut's report is enough
      }
  }

  // The index checks clean against the table, or is missing or refused
  // when it is opened (the next start builds it again).
  static void expectIndexCleanOrRebuilt() {
    if (!fs::exists("PEOPLE.IND")) return;
    vx::Record rec;
    vx::USE("PEOPLE", rec);
    bool opens = false;
    {
      vx::QuietErrors quiet;
      vx::Set_Index_To("PEOPLE.IND", nameKey(), 1);
      opens = vx::ErrorCode() == 0;
      vx::ClearError();
    }
    vx::CloseDatabases();
    if (!opens) return;
    vx::USE("PEOPLE", rec);
    EXPECT_EQ(vx::CheckIndexFile("PEOPLE.IND", nameKey()), std::vector<std::string>{});
    vx::CloseDatabases();
  }

  vxtest::ScratchDir dir_{"vx_power_cut_run"};
  Recorder recorder_;
  Disk before_;
  size_t confirmedAt_ = SIZE_MAX;
};

const std::vector<std::string> Six = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX"};

TEST_F(PowerCut, AddKeepsEveryCustomerAndTheConfirmedOne) {
  record([&] {
    vx::Record rec;
    vx::USE("PEOPLE", rec);
    vx::ClearRecord();
    rec.setText("NAME", "GREEN");
    vx::Append();
    if (vx::ErrorCode() == 0) confirm();
  });
  cutEverywhere([](bool confirmed) {
    Opened o = openPeople();
    ASSERT_TRUE(o.ok) << o.why;
    std::vector<std::string> want = Six;
    if (confirmed) want.push_back("GREEN");
    if (!confirmed && o.names.size() == 7) want.push_back("GREEN");  // written, not yet told
    EXPECT_EQ(o.names, want);
  });
}

TEST_F(PowerCut, EditAndAMemoSaveLeaveTheRecordOldOrNewAndTheConfirmedOneNew) {
  record([&] {
    vx::Record rec;
    vx::USE("PEOPLE", rec);
    vx::GO(2);
    rec.setText("NAME", "BROWN");
    rec.setMemo("NOTE", vx::WriteMemoText("called on Monday"));
    vx::Replace();
    if (vx::ErrorCode() == 0) confirm();
  });
  cutEverywhere([](bool confirmed) {
    Opened o = openPeople();
    ASSERT_TRUE(o.ok) << o.why;
    ASSERT_EQ(o.names.size(), 6u);
    const bool edited = o.names[1] == "BROWN";
    EXPECT_TRUE(edited || o.names[1] == "BAKER") << o.names[1];
    EXPECT_EQ(o.memos[1], edited ? "called on Monday" : "");
    if (confirmed) {
      EXPECT_TRUE(edited);
    }
  });
}

TEST_F(PowerCut, DelWithPackLosesOnlyTheDeletedCustomer) {
  record([&] {
    vx::Record rec;
    vx::USE("PEOPLE", rec);
    vx::Set_Index_To("PEOPLE.IND", nameKey(), 1);
    vx::GO(3);
    vx::DeleteRec();
    vx::Pack();
    if (vx::ErrorCode() == 0) confirm();
  });
  cutEverywhere([](bool confirmed) {
    Opened o = openPeople();
    ASSERT_TRUE(o.ok) << o.why;
    std::vector<std::string> without = Six;
    without.erase(without.begin() + 2);
    if (confirmed || o.names.size() == 5) {
      EXPECT_EQ(o.names, without);
    } else {
      EXPECT_EQ(o.names, Six);
    }
    expectIndexCleanOrRebuilt();
  });
}

TEST_F(PowerCut, AnIndexBuildLeavesTheOldIndexOrTheNewOne) {
  record([&] {
    vx::Record rec;
    vx::USE("PEOPLE", rec);
    vx::MakeIndex("PEOPLE.IND", nameKey());
    if (vx::ErrorCode() == 0) confirm();
  });
  cutEverywhere([](bool) {
    ASSERT_TRUE(openPeople().ok);
    expectIndexCleanOrRebuilt();
  });
}

// An import's writes: customers appended with their memos, then the
// index built again. Every customer there before stays; of the imported
// ones the table holds those appended before the cut, in order; once the
// import is told done, all of them.
TEST_F(PowerCut, AnImportKeepsTheOldCustomersAndAddsTheNewInOrder) {
  const std::vector<std::string> imported = {"HILL", "IRWIN", "JONES"};
  record([&] {
    vx::Record rec;
    vx::USE("PEOPLE", rec);
    for (const std::string& name : imported) {
      vx::ClearRecord();
      rec.setText("NAME", name);
      rec.setMemo("NOTE", vx::WriteMemoText("imported " + name));
      vx::Append();
    }
    vx::MakeIndex("PEOPLE.IND", nameKey());
    if (vx::ErrorCode() == 0) confirm();
  });
  cutEverywhere([&](bool confirmed) {
    Opened o = openPeople();
    ASSERT_TRUE(o.ok) << o.why;
    ASSERT_GE(o.names.size(), Six.size());
    EXPECT_EQ(std::vector<std::string>(o.names.begin(), o.names.begin() + 6), Six);
    const size_t added = o.names.size() - Six.size();
    ASSERT_LE(added, imported.size());
    for (size_t i = 0; i < added; ++i) {
      EXPECT_EQ(o.names[6 + i], imported[i]);
      EXPECT_EQ(o.memos[6 + i], "imported " + imported[i]);
    }
    if (confirmed) {
      EXPECT_EQ(added, imported.size());
    }
    expectIndexCleanOrRebuilt();
  });
}

// LASTINV.DAT and a letter are replaced whole: old or new, and a number
// handed out is never handed out again.
TEST_F(PowerCut, LastInvoiceAndALetterAreOldOrNewAndANumberNeverGoesBack) {
  record([&] {
    ASSERT_TRUE(vx::ReplaceFileContent("LASTINV.DAT", "     2\r\n"));
    confirm();
    vx::ReplaceFileContent("SMITH.REG", "Dear Mr Smith,\r\nThank you.\r\n");
  });
  cutEverywhere([](bool confirmed) {
    const std::string number = vxtest::ReadFile("LASTINV.DAT");
    EXPECT_TRUE(number == "     2\r\n" || (!confirmed && number == "     1\r\n")) << number;
    const std::string letter = vxtest::ReadFile("SMITH.REG");
    EXPECT_TRUE(letter == "Dear Mr Smith,\r\n" || letter == "Dear Mr Smith,\r\nThank you.\r\n") << letter;
  });
}

}  // namespace
