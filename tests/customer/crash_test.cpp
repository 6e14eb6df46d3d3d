// The program killed at a random moment: a seeded run of adds, edits,
// memo saves and deletes (each delete packs the table, each add is
// re-indexed, the first Edit-Srch after it re-indexes again), SIGKILL
// while one of them, or the start-up, is under way. After every kill:
// the lock is free, the table opens, every customer the screen had
// confirmed is there exactly once with its fields and memo, no record
// is there twice, VENDALUX.IND checks clean or is one the next start-up
// rebuilds, and the restart comes up with no work file left.
//
// VENDALUX_CRASH_SEED repeats a run (the seed is printed);
// VENDALUX_CRASH_TRIALS sets the number of kills (30 by default).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <cstdio>
#include <string>
#include <thread>

#include "customer/index_set.h"
#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/table.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/scratch_dir.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int WaitMs = 30000;  // every wait is bounded by this (generous: suites may run side by side)

struct Customer {
  std::string city, memo;
};
using Customers = std::map<std::string, Customer>;  // by name

using Names = std::set<std::string>;

// An operation whose outcome the kill left open: the table may hold the
// customers as they were before it or after it.
struct Pending {
  Customers after;
  Names mayBeMarked;  // a delete may leave its record marked, not packed
};

std::string pad3(size_t n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 3 ? 3 - s.size() : 0, ' ') + s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The memo's text without the line ends the editor puts in.
std::string flat(const std::string& memo) {
  std::string out;
  for (char c : memo)
    if (c != '\r' && c != '\n' && c != '\x8d') out += c;
  return out;
}

class Crash {
 public:
  Crash(const std::string& dir, uint32_t seed) : dir_(dir), rng_(seed) {}

  // One trial: start, a few confirmed operations, then the kill while
  // the next one (or the start-up) runs. False with a message on failure.
  void trial(int t) {
    TmuxOptions o;
    o.workDir = dir_;
    o.timeoutMs = WaitMs;
    TmuxSession s(TmuxSession::Program(), o);
    s_ = &s;
    if (chance(6)) {
      pause(30);  // the kill lands in the start-up: recovery, index builds
      killNow(t);
      return;
    }
    startUp();
    if (::testing::Test::HasFatalFailure()) return;
    const int confirmed = int(rng_() % 4);
    for (int i = 0; i < confirmed && !::testing::Test::HasFatalFailure(); ++i) operation(false);
    if (::testing::Test::HasFatalFailure()) return;
    operation(true);
    if (::testing::Test::HasFatalFailure()) return;
    killNow(t);
  }

  // The checks on what a kill left, on a copy of the directory so that
  // the program's own start-up meets the files as the kill left them.
  void check(int t) {
    SCOPED_TRACE("after kill " + std::to_string(t));
    {
      int fd = ::open((dir_ + "/VENDALUX.DBF").c_str(), O_RDONLY);
      if (fd >= 0) {
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is not free";
        ::close(fd);
      }
    }
    if (!fs::exists(dir_ + "/VENDALUX.DBF")) {
      ASSERT_TRUE(model_.empty());
      return;
    }
    vxtest::ScratchDir copy("vx_crash_copy");
    for (const auto& e : fs::directory_iterator(dir_)) fs::copy(e.path(), copy.path() / e.path().filename());
    ClearError();
    Record rec;
    Select(1);
    USE("VENDALUX", rec);
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    ASSERT_TRUE(TableOpen());
    EXPECT_FALSE(TableReadOnly());
    Customers found;
    Names marked;
    for (uint32_t r = 1; r <= RecCount(); ++r) {
      GO(r);
      const std::string name = trimmed(rec.text("CUSTOMER"));
      EXPECT_EQ(found.count(name), 0u) << name << " is there twice";
      if (rec.deleted()) marked.insert(name);
      found[name] = {trimmed(rec.text("CITY")), flat(ReadMemoText(rec.memo("MEMO")))};
    }
    const bool before = same(found, model_, marked), after = pending_ && same(found, pending_->after, marked);
    EXPECT_TRUE(before || after) << describe(found) << " is neither " << describe(model_)
                                 << (pending_ ? " nor " + describe(pending_->after) : std::string());
    // A kill between the mark and the pack leaves the record marked: it
    // is still in the table, counted and shown, and the next pack takes
    // it away with the record deleted then.
    for (const std::string& name : marked)
      EXPECT_TRUE(marked_.count(name) || (pending_ && pending_->mayBeMarked.count(name)))
          << name << " is marked deleted";
    // The open index checks clean, or is one the start-up rebuilds.
    if (FileExists("VENDALUX.IND")) {
      int opened;
      {
        QuietErrors quiet;
        Set_Index_To("VENDALUX.IND", customer::KeyCustomer, 1);
        opened = ErrorCode();
        ClearError();
        CloseIndexes();
      }
      if (opened == 0) {
        auto findings = CheckIndexFile("VENDALUX.IND", customer::KeyCustomer);
        EXPECT_TRUE(findings.empty()) << findings.front();
      } else {
        EXPECT_GT(opened, 200) << "VENDALUX.IND fails to open in a way the start-up does not mend";
      }
    }
    CloseDatabases();
    model_ = found;
    marked_ = marked;
    pending_.reset();
  }

  // The last start: it comes up on the files the last kill left and
  // quits cleanly.
  void finish() {
    TmuxOptions o;
    o.workDir = dir_;
    o.timeoutMs = WaitMs;
    TmuxSession s(TmuxSession::Program(), o);
    s_ = &s;
    startUp();
    if (::testing::Test::HasFatalFailure()) return;
    if (model_.empty()) s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile")) << s.screenText();
    s.sendText("Q");
    int status = -1;
    ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
    EXPECT_EQ(status, 0);
  }

 private:
  bool chance(int oneIn) { return rng_() % uint32_t(oneIn) == 0; }
  void pause(int maxMs) { std::this_thread::sleep_for(std::chrono::microseconds(rng_() % uint32_t(maxMs * 1000))); }

  void killNow(int t) {
    const int pid = s_->pid();
    ASSERT_GT(pid, 1);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = -1;
    ASSERT_TRUE(s_->waitForExit(&status, WaitMs)) << "kill " << t;
  }

  bool cursorShown() { return trimmed(s_->tmux({"display-message", "-p", "#{cursor_flag}"})).find('1') == 0; }
  bool waitCursor(bool shown) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (cursorShown() == shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Up to the main screen (the add form on an empty table), each box of
  // what the open mended answered; no work file is left by then.
  void startUp() {
    for (int boxes = 0;; ++boxes) {
      ASSERT_LT(boxes, 5) << s_->screenText();
      bool ready = s_->waitUntil([](const std::vector<std::string>& rows) {
        const std::string& status = rows[23];
        bool form = status.compare(1, 10, "Record # :") == 0;
        for (const auto& r : rows)
          if (r.find("Press any key...") != std::string::npos) return true;
        return form && (rows[0].find("TopFile") != std::string::npos || status.compare(17, 3, "  0") == 0);
      });
      ASSERT_TRUE(ready) << s_->screenText();
      if (s_->screenText().find("Press any key...") == std::string::npos) break;
      s_->sendText("x");
      ASSERT_TRUE(s_->waitUntil([](const std::vector<std::string>& rows) {
        for (const auto& r : rows)
          if (r.find("Press any key...") != std::string::npos) return false;
        return true;
      })) << s_->screenText();
    }
    ASSERT_TRUE(s_->waitForAt(18, 24, pad3(model_.size()))) << s_->screenText();
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      EXPECT_FALSE(n.ends_with(".$$$") || n.ends_with("$")) << n << " is left after the start-up";
    }
  }

  // One operation from the main screen. Confirmed: waited for until the
  // screen shows it done. The last: the kill follows its final key.
  void operation(bool last) {
    const size_t n = model_.size();
    if (n > 0) {
      ASSERT_TRUE(s_->waitForCommandBar()) << s_->screenText();
    }
    int kind = n == 0 ? 0 : int(rng_() % 4);
    Customers after = model_;
    Names mayBeMarked = marked_;
    const std::string current = n ? trimmed(s_->text(18, 5, 20)) : "";
    const std::string tag = std::to_string(1000 + counter_++ % 9000);
    switch (kind) {
      case 0: {  // add
        if (n > 0) {
          s_->sendText("A");
          ASSERT_TRUE(s_->waitForAt(18, 5, std::string(20, ' '))) << s_->screenText();
        }
        ASSERT_TRUE(waitCursor(true)) << s_->screenText();
        const std::string name = "C" + tag;
        s_->sendText(name);
        s_->sendKeys({"Enter", "Enter"});
        s_->sendText("CITY" + tag);
        after[name] = {"CITY" + tag, ""};
        s_->sendKeys({"C-End"});
        // From the bar the next pass shows the new count; the add form an
        // empty table opens by itself keeps the old status line, and the
        // cursor hidden again says the entry, and the append, are done.
        if (!last && n > 0) {
          ASSERT_TRUE(s_->waitForAt(18, 24, pad3(n + 1))) << s_->screenText();
        }
        if (!last && n == 0) {
          ASSERT_TRUE(waitCursor(false)) << s_->screenText();
        }
        break;
      }
      case 1:    // edit the city
      case 2: {  // save a memo
        s_->sendText("E");
        ASSERT_TRUE(s_->waitFor("Edit current record")) << s_->screenText();
        if (kind == 1) {
          s_->sendText("E");
          ASSERT_TRUE(waitCursor(true)) << s_->screenText();
          s_->sendKeys({"Enter", "Enter"});
          s_->sendText("TOWN" + tag);
          after[current].city = "TOWN" + tag;
          s_->sendKeys({"C-End"});
          if (!last) {
            ASSERT_TRUE(waitCursor(false)) << s_->screenText();
            ASSERT_TRUE(s_->waitForAt(18, 7, "TOWN" + tag)) << s_->screenText();
          }
        } else {
          s_->sendText("M");
          ASSERT_TRUE(s_->waitFor(">> MEMO <<")) << s_->screenText();
          s_->sendKeys({"C-y"});
          s_->sendText("MEMO" + tag);
          after[current].memo = "MEMO" + tag;
          s_->sendKeys({"C-End"});
          if (!last) {
            ASSERT_TRUE(s_->waitForAt(46, 15, "MEMO" + tag)) << s_->screenText();
          }
        }
        break;
      }
      default: {  // delete and pack
        s_->sendText("D");
        ASSERT_TRUE(s_->waitFor("Do you really want to delete this record?")) << s_->screenText();
        after.erase(current);
        for (const std::string& name : marked_) after.erase(name);  // the pack takes them too
        mayBeMarked.insert(current);
        s_->sendText("y");
        if (!last) {
          ASSERT_TRUE(s_->waitForAt(18, 24, pad3(after.size()))) << s_->screenText();
        }
        break;
      }
    }
    if (last) {
      pending_ = Pending{after, mayBeMarked};
      pause(kind == 3 ? 40 : 25);
    } else {
      if (kind == 3) marked_.clear();
      model_ = after;
    }
  }

  // Marked records are left out of both sides: whether a kill left one
  // marked is checked on its own.
  static bool same(const Customers& found, Customers want, const Names& marked) {
    Customers f = found;
    for (const std::string& name : marked) {
      f.erase(name);
      want.erase(name);
    }
    if (f.size() != want.size()) return false;
    for (const auto& [name, c] : want) {
      auto it = f.find(name);
      if (it == f.end() || it->second.city != c.city || it->second.memo != c.memo) return false;
    }
    return true;
  }
  static std::string describe(const Customers& cs) {
    std::string s = "{";
    for (const auto& [name, c] : cs) s += " " + name + "/" + c.city + "/" + c.memo;
    return s + " }";
  }

  std::string dir_;
  std::mt19937 rng_;
  TmuxSession* s_ = nullptr;
  Customers model_;
  std::optional<Pending> pending_;
  Names marked_;  // customers the table holds marked deleted
  int counter_ = 0;
};

int envNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

TEST(CrashTest, KillAtARandomMomentLosesNothingTheScreenConfirmed) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const uint32_t seed = uint32_t(envNumber("VENDALUX_CRASH_SEED", int(std::random_device{}() & 0x7FFFFFFF)));
  const int trials = envNumber("VENDALUX_CRASH_TRIALS", 30);
  // On standard error, unbuffered: shown also when the run is killed or
  // stopped by a sanitizer, and in every failure message.
  const std::string repeat = "VENDALUX_CRASH_SEED=" + std::to_string(seed) +
                             " VENDALUX_CRASH_TRIALS=" + std::to_string(trials);
  std::fprintf(stderr, "crash test: %s (%d kills)\n", repeat.c_str(), trials);
  RecordProperty("seed", std::to_string(seed));
  SCOPED_TRACE("to repeat this run: " + repeat + " " + VX_BINARY_DIR + "/tests/customer/customer_crash_test");
  InitIndexEngine();
  vxtest::ScratchDir work("vx_crash", vxtest::ScratchDir::Enter::No);
  Crash crash(work.path().string(), seed);
  for (int t = 1; t <= trials; ++t) {
    crash.trial(t);
    if (::testing::Test::HasFatalFailure()) return;
    crash.check(t);
    if (::testing::Test::HasFatalFailure()) return;
  }
  crash.finish();
}

}  // namespace
}  // namespace vx::e2e
