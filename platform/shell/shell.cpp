#include "platform/core/locks.h"
#include "platform/shell/shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/core/console.h"
#include "platform/core/error.h"

extern char** environ;

namespace vx {

namespace {

constexpr const char* LastResortShell = "/bin/sh";

std::string EnvironmentValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

void WriteToTerminal(std::string_view text) {
  if (text.empty() || !isatty(STDOUT_FILENO)) return;
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(size_t(n));
  }
}

// The program keeps SIGINT, SIGQUIT and SIGTSTP from ending or stopping
// it; the interpreter must get the usual behaviour of every signal.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// Starts the program and waits for it; 0, or the errno of the start.
int SpawnAndWait(const std::string& path) {
  SpawnAttributes attr;
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = -1;
  ReleaseIdleLocks();  // no other program waits while this one waits for a child
  const int err = posix_spawnp(&pid, path.c_str(), nullptr, attr.get(), argv, environ);
  if (err != 0) return err;
  // A program without job control of its own that is stopped (Ctrl-Z)
  // would leave nobody to continue it: it goes on at once.
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WUNTRACED);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return 0;  // it ran; its end is no longer ours to see
    if (WIFSTOPPED(status)) {
      kill(pid, SIGCONT);
      continue;
    }
    return 0;
  }
}

}  // namespace

std::string CommandInterpreter() {
  for (const char* name : {"COMSPEC", "SHELL"})
    if (std::string v = EnvironmentValue(name); !v.empty()) return v;
  return LastResortShell;
}

int RunCommandInterpreter(std::string_view banner) {
  const std::string path = CommandInterpreter();
  Console& con = TheConsole();
  con.present();
  con.leaveFullScreen();
  WriteToTerminal(banner);
  const int err = SpawnAndWait(path);
  con.enterFullScreen();
  return err == 0 ? 0 : DosErrorFromErrno(err);
}

}  // namespace vx
