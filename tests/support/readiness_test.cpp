// The wait for a server: a server that never answers, or that ends at
// once, fails within the time-out with its log; one that answers is ready.
#include "tests/support/readiness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/scratch_dir.h"

namespace vxtest {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A child running `script` in /bin/sh, its output appended to `log`.
pid_t StartShell(const std::string& script, const std::string& log) {
  pid_t pid = fork();
  if (pid == 0) {
    // The redirection runs first, so the shell's own messages reach the log too. The path stands
    // in single quotes and so must not contain one.
    std::string line = "exec >>'" + log + "' 2>&1; " + script;
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit keeps the child from running the exit handlers and
    // flushing the buffers it copied from the test.
    _exit(127);
  }
  return pid;
}

// Kills and reaps a child that has not been reaped yet. A pid of 0 or below would make kill signal
// a whole group of processes, so it is turned away.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int st;
  waitpid(pid, &st, 0);
}

class ReadinessTest : public ::testing::Test {
 protected:
  // Declared before log_, whose initializer reads its path.
  ScratchDir dir_{"vxready"};
  std::string log_ = (dir_.path() / "server.log").string();
};

TEST_F(ReadinessTest, AServerThatNeverAnswersFailsAtTheTimeOutWithItsLog) {
  const int port = FreeLocalPort();
  ASSERT_NE(port, 0);
  // With exec the sleep takes over the shell's pid, so Stop ends the sleep itself and leaves no
  // orphan.
  pid_t pid = StartShell("echo 'binding to port " + std::to_string(port) + "'; exec sleep 60", log_);
  ASSERT_GT(pid, 0);
  const milliseconds timeout(400);
  // Starts as the opposite of what is expected, so the check below shows that the wait resets it.
  bool ended = true;
  const auto start = Clock::now();
  std::string failure = WaitUntilReady("the server", pid, log_, [&] { return PortAnswers(port); }, timeout, &ended);
  const auto waited = Clock::now() - start;
  Stop(pid);
  EXPECT_NE(failure.find("the server did not answer within 400 ms"), std::string::npos) << failure;
  EXPECT_NE(failure.find("binding to port " + std::to_string(port)), std::string::npos) << "the log: " << failure;
  EXPECT_FALSE(ended);
  EXPECT_GE(waited, timeout);
  EXPECT_LT(waited, timeout + milliseconds(20000)) << "the wait is bounded";
}

TEST_F(ReadinessTest, AServerThatEndsFailsAtOnceWithHowItEndedAndItsLog) {
  // The wait reaps this child when it sees it end, so no Stop follows.
  pid_t pid = StartShell("echo 'Address already in use'; exit 3", log_);
  ASSERT_GT(pid, 0);
  bool ended = false;
  const auto start = Clock::now();
  // The check never holds, so only the child's end can return before the 120 s are up.
  std::string failure = WaitUntilReady("the server", pid, log_, [] { return false; }, milliseconds(120000), &ended);
  EXPECT_LT(Clock::now() - start, milliseconds(60000)) << "not left to the time-out";
  EXPECT_TRUE(ended);
  EXPECT_NE(failure.find("the server ended before it answered (exit status 3)"), std::string::npos) << failure;
  EXPECT_NE(failure.find("Address already in use"), std::string::npos) << failure;
}

TEST_F(ReadinessTest, AnEmptyOrMissingLogIsSaidSo) {
  // No child is started and log_ is never created; a missing file reads as empty.
  std::string failure = WaitUntilReady("the server", 0, log_, [] { return false; }, milliseconds(50));
  EXPECT_NE(failure.find("server.log is empty"), std::string::npos) << failure;
}

TEST_F(ReadinessTest, AServerThatAnswersIsReadyAndAFreePortDoesNotAnswer) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Listening is enough: the kernel completes connections into the backlog without an accept.
  ASSERT_EQ(listen(s, 4), 0);
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const int port = ntohs(a.sin_port);
  EXPECT_EQ(WaitUntilReady("the listener", 0, log_, [&] { return PortAnswers(port); }), "");
  close(s);

  const int free = FreeLocalPort();
  ASSERT_NE(free, 0);
  EXPECT_FALSE(PortAnswers(free));
}

}  // namespace
}  // namespace vxtest
