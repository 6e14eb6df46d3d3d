// Waiting for a server a test has started: a free port on 127.0.0.1 to
// give it, a check that it answers there, and a bounded wait on a check
// that can fail. A test never waits a fixed time for a server: it waits
// until the server answers, the server ends, or the time-out passes, and
// in the last two cases fails with the server's log.
//
//   int port = vxtest::FreeLocalPort();
//   pid_t pid = ...start the server on port, logging to log...;
//   std::string failure = vxtest::WaitUntilReady("cupsd", pid, log, [&] { return vxtest::PortAnswers(port); });
//   ASSERT_EQ(failure, "");
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/files.h"

namespace vxtest {

// Generous for a loaded machine (several suites at once), short enough
// that a server that never starts fails the test in reasonable time.
constexpr std::chrono::milliseconds ServerStartTimeout{30000};

// A port on 127.0.0.1 that nothing listens on at the moment (the kernel's
// choice for a socket bound to port 0); 0 when none can be had.
inline int FreeLocalPort() {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// Whether something accepts a connection on 127.0.0.1:port.
inline bool PortAnswers(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int rc;
  do rc = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  while (rc != 0 && errno == EINTR);
  close(s);
  return rc == 0;
}

// Whether the child has ended (it is reaped then; *status gets how).
inline bool ChildEnded(pid_t pid, int* status) {
  int st = 0;
  pid_t r = waitpid(pid, &st, WNOHANG);
  if (r == pid && status) *status = st;
  return r == pid || (r < 0 && errno == ECHILD);
}

inline std::string HowItEnded(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Polls ready() until it holds. Returns "" once it does; otherwise, as
// soon as the server `pid` ends or when `timeout` has passed, a failure
// text naming the server and what happened, followed by its log (the
// file `log`). A pid of 0 or less waits on ready() alone. *ended is set
// when the server ended on its own (a caller may try another port).
inline std::string WaitUntilReady(const std::string& name, pid_t pid, const std::filesystem::path& log,
                                  const std::function<bool()>& ready,
                                  std::chrono::milliseconds timeout = ServerStartTimeout, bool* ended = nullptr) {
  constexpr auto PollEvery = std::chrono::milliseconds(20);
  const auto start = std::chrono::steady_clock::now();
  if (ended) *ended = false;
  std::string what;
  for (;;) {
    if (ready()) return "";
    int status = 0;
    if (pid > 0 && ChildEnded(pid, &status)) {
      if (ready()) return "";
      if (ended) *ended = true;
      what = name + " ended before it answered (" + HowItEnded(status) + ")";
      break;
    }
    auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= timeout) {
      what = name + " did not answer within " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()) + " ms";
      break;
    }
    std::this_thread::sleep_for(PollEvery);
  }
  std::string text = ReadFile(log);
  return what + "; its log " + log.string() + (text.empty() ? " is empty" : ":\n" + text);
}

}  // namespace vxtest
