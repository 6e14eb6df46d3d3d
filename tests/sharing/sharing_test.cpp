// Several copies on one directory: forked children drive the table and
// index layers as the program does (record locks, appends, invoice
// numbers, walks) for a bounded number of operations each; one copy that
// holds a record lock is killed with SIGKILL in the middle. Afterwards
// every confirmed change is in the files exactly once.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/locks.h"
#include "platform/table/index_hooks.h"
#include "platform/table/table.h"
#include "purchases/invoice.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vxtest {
namespace {

using namespace vx;

// A child that hangs (a lock never let go) fails the test within a bound
// instead of holding the run until ctest's own time-out: it is killed and
// the wait reports it.
constexpr int ChildBoundMs = 120000;

bool waitChild(pid_t child, int* status) {
  for (int waited = 0; waited < ChildBoundMs; waited += 10) {
    const pid_t done = ::waitpid(child, status, WNOHANG);
    if (done == child) return true;
    if (done < 0) return false;
    ::usleep(10000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, status, 0);
  return false;
}

// One byte from a pipe within the bound; false when none came.
bool readByteWithin(int fd, char* c) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ChildBoundMs) != 1) return false;
  return ::read(fd, c, 1) == 1;
}

constexpr int Workers = 8;
constexpr int OpsPerWorker = 150;
constexpr uint32_t HotRecords = 3;
constexpr int LockAttempts = 20000;

Record rec;

std::string nameKey() { return rec.text("CUSTOMER"); }
std::string ownerKey() { return rec.raw("OWNER") + rec.raw("COUNT"); }

void openShared() {
  USE("VENDALUX", rec);
  Set_Index_To("NAME", nameKey, 1);
  Set_Index_To("OWNER", ownerKey, 2);
}

void makeFiles() {
  CreateDbf("VENDALUX", {{"CUSTOMER", 'C', 20, 0}, {"OWNER", 'N', 3, 0}, {"COUNT", 'N', 8, 0}, {"MEMO", 'M', 10, 0}});
  USE("VENDALUX", rec);
  for (uint32_t h = 1; h <= HotRecords; ++h) {
    ClearRecord();
    rec.setText("CUSTOMER", "HOT" + std::to_string(h));
    rec.setInteger("OWNER", 0);
    rec.setInteger("COUNT", 0);
    Append();
  }
  MakeIndex("NAME", nameKey);
  MakeIndex("OWNER", ownerKey);
  CloseDatabases();
}

// One line per confirmed change, written at once (a kill loses no line
// of a change that was confirmed).
class Log {
 public:
  explicit Log(const std::string& name) : fd_(::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)) {}
  ~Log() { ::close(fd_); }
  void line(const std::string& text) {
    std::string l = text + "\n";
    if (::write(fd_, l.data(), l.size()) != ssize_t(l.size())) ::_exit(3);
  }

 private:
  int fd_;
};

bool lockWithRetries(uint32_t recNo) {
  for (int i = 0; i < LockAttempts; ++i) {
    if (LockRecord(recNo)) return true;
    sched_yield();
  }
  return false;
}

[[noreturn]] void worker(int id, unsigned seed) {
  SetErrorDisplay(false);
  InitIndexEngine();
  Log log("worker" + std::to_string(id) + ".log");
  std::mt19937 rng(seed);
  openShared();
  if (ErrorCode() != 0) {
    log.line("F " + ErrorMessage());
    ::_exit(2);
  }
  std::vector<uint32_t> mine;
  auto failed = [&](const char* what) {
    if (ErrorCode() == 0) return false;
    log.line(std::string("F ") + what + ": " + ErrorMessage());
    ::_exit(2);
  };
  for (int i = 0; i < OpsPerWorker; ++i) {
    const int pick = int(rng() % 100);
    if (pick < 30) {
      ClearRecord();
      const std::string name = "W" + std::to_string(id) + "-" + std::to_string(i);
      rec.setText("CUSTOMER", name);
      rec.setInteger("OWNER", id);
      rec.setInteger("COUNT", 0);
      Append();
      failed("append");
      mine.push_back(RecNo());
      log.line("A " + std::to_string(RecNo()) + " " + name);
    } else if (pick < 55) {
      // The same records for everyone: a lost update would show in COUNT.
      const uint32_t h = 1 + rng() % HotRecords;
      GO(h);
      if (!lockWithRetries(h)) {
        log.line("R " + std::to_string(h));
        continue;
      }
      RefreshFromFile();
      rec.setInteger("COUNT", rec.integer("COUNT") + 1);
      Replace();
      UnlockRecord();
      failed("hot edit");
      log.line("E " + std::to_string(h));
    } else if (pick < 72 && !mine.empty()) {
      const uint32_t m = mine[rng() % mine.size()];
      GO(m);
      if (!lockWithRetries(m)) {
        log.line("F own record " + std::to_string(m) + " was held");
        ::_exit(2);
      }
      RefreshFromFile();
      const std::string name = "W" + std::to_string(id) + "-" + std::to_string(i) + "N";
      rec.setText("CUSTOMER", name);  // moves in both indexes
      rec.setInteger("COUNT", rec.integer("COUNT") + 1);
      // Memos of all copies go to the end of one memo file.
      rec.setMemo("MEMO", WriteMemoText("memo of " + name + std::string(size_t(rng() % 1500), '.')));
      Replace();
      UnlockRecord();
      failed("edit");
      log.line("N " + std::to_string(m) + " " + name);
    } else if (pick < 80 && !mine.empty()) {
      const size_t k = rng() % mine.size();
      const uint32_t m = mine[k];
      GO(m);
      lockWithRetries(m);
      DeleteRec();
      UnlockRecord();
      failed("delete");
      mine.erase(mine.begin() + long(k));
      log.line("D " + std::to_string(m));
    } else if (pick < 90) {
      const std::string number = purchases::TakeInvoiceNumber();
      if (number.empty()) {
        log.line("F no invoice number");
        ::_exit(2);
      }
      log.line("I " + number);
    } else {
      uint32_t seen = 0;
      SET_ORDER_TO(1 + int(rng() % 2));
      GoTop();
      while (!dEOF() && seen <= RecCount()) {
        ++seen;
        SKIP(1);
      }
      failed("walk");
      if (seen < HotRecords) {
        log.line("F a walk saw " + std::to_string(seen) + " records");
        ::_exit(2);
      }
      SET_ORDER_TO(1);
    }
  }
  CloseDatabases();
  ::_exit(0);
}

// Adds some customers, then holds hot record 1 until it is killed.
[[noreturn]] void holder(int ready) {
  SetErrorDisplay(false);
  InitIndexEngine();
  Log log("holder.log");
  openShared();
  for (int i = 0; i < 5; ++i) {
    ClearRecord();
    const std::string name = "HOLDER-" + std::to_string(i);
    rec.setText("CUSTOMER", name);
    rec.setInteger("OWNER", 99);
    rec.setInteger("COUNT", 0);
    Append();
    if (ErrorCode() != 0) ::_exit(2);
    log.line("A " + std::to_string(RecNo()) + " " + name);
  }
  GO(1);
  if (!LockRecord(1)) ::_exit(2);
  char c = 'L';
  if (::write(ready, &c, 1) != 1) ::_exit(2);
  for (;;) ::pause();
}

std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> out;
  std::istringstream in(ReadFile(file));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(Sharing, EightCopiesAtOnceLoseNothingAndAKilledOneLosesItsLock) {
  ScratchDir dir("vxshare");
  SetErrorDisplay(false);
  InitIndexEngine();
  makeFiles();
  unsigned seed = std::random_device{}();
  if (const char* s = std::getenv("VENDALUX_SHARE_SEED")) seed = unsigned(std::strtoul(s, nullptr, 10));
  std::printf("VENDALUX_SHARE_SEED=%u\n", seed);
  std::fflush(stdout);

  ReleaseIdleLocks();  // the children must not share this program's leases
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t held = ::fork();
  ASSERT_GE(held, 0);
  if (held == 0) {
    ::close(pipeFds[0]);
    holder(pipeFds[1]);
  }
  ::close(pipeFds[1]);
  char c = 0;
  ASSERT_TRUE(readByteWithin(pipeFds[0], &c)) << "the holder died or hung before it held its lock";
  ::close(pipeFds[0]);

  std::vector<pid_t> workers;
  for (int id = 1; id <= Workers; ++id) {
    const pid_t p = ::fork();
    ASSERT_GE(p, 0);
    if (p == 0) worker(id, seed + unsigned(id));
    workers.push_back(p);
  }
  // In the middle of their work, the copy holding record 1 dies.
  ASSERT_EQ(::kill(held, SIGKILL), 0);
  int status = 0;
  ASSERT_TRUE(waitChild(held, &status));
  for (pid_t p : workers) {
    ASSERT_TRUE(waitChild(p, &status)) << "a worker hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a worker failed; its log says why";
  }

  // What the logs confirm.
  std::map<uint32_t, std::string> names;  // record -> its last confirmed name
  std::set<uint32_t> deleted;
  std::map<uint32_t, int> hotEdits;
  std::vector<long> invoices;
  size_t appends = 0;
  std::vector<std::string> logs = {"holder.log"};
  for (int id = 1; id <= Workers; ++id) logs.push_back("worker" + std::to_string(id) + ".log");
  for (const std::string& file : logs)
    for (const std::string& line : linesOf(file)) {
      std::istringstream in(line);
      std::string op;
      in >> op;
      if (op == "F") ADD_FAILURE() << file << ": " << line;
      uint32_t r = 0;
      std::string name;
      if (op == "A") {
        in >> r >> name;
        EXPECT_TRUE(names.emplace(r, name).second) << "record " << r << " appended twice";
        ++appends;
      } else if (op == "N") {
        in >> r >> name;
        names[r] = name;
      } else if (op == "D") {
        in >> r;
        deleted.insert(r);
      } else if (op == "E") {
        in >> r;
        ++hotEdits[r];
      } else if (op == "I") {
        long n = 0;
        in >> n;
        invoices.push_back(n);
      }
    }

  USE("VENDALUX", rec);
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_TRUE(LockRecord(1)) << "the killed copy's lock went with it";
  UnlockRecord();
  EXPECT_EQ(RecCount(), HotRecords + appends) << "every append once, none lost";
  for (uint32_t h = 1; h <= HotRecords; ++h) {
    GO(h);
    EXPECT_EQ(rec.integer("COUNT"), hotEdits[h]) << "hot record " << h << ": no lost update";
  }
  std::map<std::string, int> seen;
  for (uint32_t r = HotRecords + 1; r <= RecCount(); ++r) {
    GO(r);
    std::string name = rec.text("CUSTOMER");
    name.erase(name.find_last_not_of(' ') + 1);
    ++seen[name];
    EXPECT_EQ(name, names[r]) << "record " << r;
    if (name.back() == 'N') {
      EXPECT_EQ(ReadMemoText(rec.memo("MEMO")).substr(0, 8 + name.size()), "memo of " + name) << "record " << r;
    }
    EXPECT_EQ(rec.deleted(), deleted.count(r) == 1) << "record " << r;
  }
  for (const auto& [name, n] : seen) EXPECT_EQ(n, 1) << name;

  std::sort(invoices.begin(), invoices.end());
  for (size_t i = 0; i < invoices.size(); ++i)
    ASSERT_EQ(invoices[i], long(i + 1)) << "invoice numbers are handed out once each, none skipped";

  EXPECT_EQ(CheckIndexFile("NAME.IND", nameKey), std::vector<std::string>{});
  EXPECT_EQ(CheckIndexFile("OWNER.IND", ownerKey), std::vector<std::string>{});
  CloseDatabases();
}

// A copy killed after it counted its record and before it wrote the
// record's keys: the next append of another copy puts them in first.
TEST(Sharing, TheNextAppendPutsInTheKeysACopyThatDiedLeftOut) {
  ScratchDir dir("vxshare");
  SetErrorDisplay(false);
  InitIndexEngine();
  makeFiles();
  openShared();
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  ReleaseIdleLocks();
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) {
    // As far as the stopped copy got: the record and the count, no keys.
    Record mine;
    SetIndexHooks(nullptr);
    Select(2);
    CloseDatabases();
    USE("VENDALUX", mine);
    mine.setText("CUSTOMER", "LEFT OUT");
    mine.setInteger("OWNER", 7);
    mine.setInteger("COUNT", 0);
    Append();
    ::_exit(ErrorCode() == 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_TRUE(waitChild(dead, &status));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ClearRecord();
  rec.setText("CUSTOMER", "NEXT");
  rec.setInteger("OWNER", 8);
  rec.setInteger("COUNT", 0);
  Append();
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(RecNo(), HotRecords + 2);
  FIND("LEFT OUT");
  EXPECT_TRUE(Found()) << "the stopped copy's customer is found by name";
  EXPECT_EQ(CheckIndex(1), std::vector<std::string>{});
  EXPECT_EQ(CheckIndex(2), std::vector<std::string>{});
  CloseDatabases();
  EXPECT_EQ(CheckIndexFile("NAME.IND", nameKey), std::vector<std::string>{});
}

// A copy killed after it wrote a changed record and before its keys: the
// next change of that record by another copy finds the record's entry.
TEST(Sharing, AChangeAfterACopyDiedBeforeItsKeysFindsTheRecordsEntry) {
  ScratchDir dir("vxshare");
  SetErrorDisplay(false);
  InitIndexEngine();
  makeFiles();
  openShared();
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  GO(2);  // this copy shows the record the other one is about to change
  ReleaseIdleLocks();
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) {
    Record mine;
    SetIndexHooks(nullptr);
    CloseDatabases();
    USE("VENDALUX", mine);
    GO(2);
    mine.setText("CUSTOMER", "HALF DONE");
    Replace();  // the record, no keys
    ::_exit(ErrorCode() == 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_TRUE(waitChild(dead, &status));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Its Edit: the record locked and read again, then written.
  ASSERT_TRUE(LockRecord(2));
  RefreshFromFile();
  ASSERT_EQ(rec.text("CUSTOMER").substr(0, 9), "HALF DONE");
  rec.setText("CUSTOMER", "FINISHED");
  rec.setInteger("COUNT", 5);
  Replace();
  UnlockRecord();
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(CheckIndex(1), std::vector<std::string>{});
  EXPECT_EQ(CheckIndex(2), std::vector<std::string>{});
  FIND("FINISHED");
  EXPECT_TRUE(Found());
  EXPECT_EQ(RecNo(), 2u);
  CloseDatabases();
}

}  // namespace
}  // namespace vxtest
