/*
 * Drives a program in a terminal by running the tmux client once per action and reading what it
 * prints. The constructor starts a server, its options and one detached session in a single client
 * call; from then on the session methods go through tmux(), which hands the command line to run()
 * to spawn, drain and reap. The waits capture the screen or the pane's state again and again until
 * a condition holds or a deadline passes. The destructor stops the server before it deletes the
 * directory that holds the socket.
 */
#include "tests/e2e/tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/terminal/cp437.h"

namespace vx::e2e {

namespace {

constexpr auto PollInterval = std::chrono::milliseconds(20);
constexpr const char* SessionName = "vx";

// Empty PATH entries are skipped. The loop ends when start passes the string's length, so the last
// entry needs no colon after it.
std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

// Looked up once per process, so a later change of PATH has no effect; an empty result is what
// makes Available() false.
const std::string& tmuxPath() {
  static const std::string path = findOnPath("tmux");
  return path;
}

// Runs argv with the environment env; returns its standard output.
std::string run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* exitCode) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  // posix_spawn does not search PATH, so argv[0] has to be a path, as tmuxPath() gives. It returns
  // the error number instead of setting errno.
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent still held the write end, the read loop below would never see the end of the
  // output.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot run " + argv[0]);
  }
  std::string output;
  char buf[4096];
  ssize_t n;
  // The pipe is drained before waitpid: a child with more output than the pipe holds would block,
  // and waiting for it first would hang both.
  while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) output.append(buf, size_t(n));
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return output;
}

std::string makeTempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vx-e2e-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp replaces the X's in place, hence the writable, terminated copy of the pattern.
  if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary directory");
  return buf.data();
}

// A final newline adds no extra line, while blank lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    lines.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A whole non-negative number, or -1.
int wholeNumber(std::string_view s) {
  // Nine digits at most keep n within a 32-bit int. Empty text gives -1 and not 0, which is how
  // PaneExitFromState tells a missing status from an exit with 0.
  if (s.empty() || s.size() > 9) return -1;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The number of a signal written as tmux writes it: "11", "SEGV" or "SIGSEGV".
int signalNumber(std::string_view s) {
  if (int n = wholeNumber(s); n >= 0) return n;
  // sigabbrev_np gives names without the prefix, so "SIGTERM" is compared as "TERM" and found at
  // 15. It returns null for numbers that have no name.
  if (s.substr(0, 3) == "SIG") s.remove_prefix(3);
  for (int sig = 1; sig < NSIG; ++sig)
    if (const char* name = sigabbrev_np(sig); name && s == name) return sig;
  return -1;
}

}  // namespace

// Splits the report at its first two colons and tries the signal before the exit code. "1::SEGV"
// has an empty code and signal 11, so 139; "1:220:" has no signal, so 220. *status is written only
// when the result is true.
bool PaneExitFromState(std::string_view state, int* status) {
  size_t first = state.find(':');
  // A missing first colon is passed on as npos, since npos + 1 would wrap to 0 and search from the
  // start.
  size_t second = first == std::string_view::npos ? first : state.find(':', first + 1);
  if (second == std::string_view::npos || state.substr(0, first) != "1") return false;
  std::string_view code = state.substr(first + 1, second - first - 1);
  std::string_view sig = state.substr(second + 1);
  int signal = signalNumber(sig);
  // Signal 0 means none, so "1:0:0" goes on to the exit code.
  if (signal > 0) {
    if (status) *status = 128 + signal;
    return true;
  }
  int exitCode = wholeNumber(code);
  if (exitCode < 0) return false;  // the terminal closed, the status is not collected yet
  if (status) *status = exitCode;
  return true;
}

bool TmuxSession::Available() { return !tmuxPath().empty(); }

std::string TmuxSession::Program() { return std::string(VX_BINARY_DIR) + "/customer/vendalux"; }

TmuxSession::TmuxSession(std::vector<std::string> argv, TmuxOptions options) : options_(std::move(options)) {
  if (!Available()) throw std::runtime_error("tmux is not installed");
  if (argv.empty()) throw std::invalid_argument("TmuxSession: no program");
  baseDir_ = makeTempDir();
  socket_ = baseDir_ + "/tmux.sock";
  homeDir_ = baseDir_ + "/home";
  std::filesystem::create_directory(homeDir_);
  // A directory named by the caller is used as it is and not created here; the default one lies
  // under baseDir_ and is deleted with it.
  workDir_ = options_.workDir;
  if (workDir_.empty()) {
    workDir_ = baseDir_ + "/work";
    std::filesystem::create_directory(workDir_);
  }
  const char* path = std::getenv("PATH");
  // The order matters: env_[0] and env_[1] are reused below as the program's PATH and HOME.
  env_ = {std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"), "HOME=" + homeDir_,
          "TMUX_TMPDIR=" + baseDir_, "TZ=UTC", "LANG=C.UTF-8", "TERM=" + options_.term};

  // The program runs through env so that tmux executes it directly,
  // without a shell, and sees only the sealed environment and the extras.
  std::vector<std::string> command = {"env", "-i", env_[0], env_[1], "TZ=UTC", "LANG=C.UTF-8",
                                      "TERM=" + options_.term};
  // env applies assignments from left to right, so an extra such as "TZ=..." overrides the one
  // above. The extras must precede argv, because env takes the first word without "=" as the
  // program.
  for (const auto& e : options_.env) command.push_back(e);
  for (auto& a : argv) command.push_back(std::move(a));

  // Each ";" is an argument of its own that separates tmux commands, so the options are set before
  // new-session creates the pane. remain-on-exit keeps the dead pane, whose last screen and exit
  // status are read later; escape-time 0 passes Escape on without waiting for a longer sequence.
  std::vector<std::string> args = {"start-server", ";",
                                   "set-option", "-g", "default-terminal", options_.term, ";",
                                   "set-option", "-g", "remain-on-exit", "on", ";",
                                   "set-option", "-g", "status", "off", ";",
                                   "set-option", "-g", "escape-time", "0", ";",
                                   "new-session", "-d", "-s", SessionName, "-x", std::to_string(options_.cols),
                                   "-y", std::to_string(options_.rows), "-c", workDir_};
  for (const auto& c : command) args.push_back(c);
  int rc = 0;
  tmux(args, &rc);
  // No destructor runs for an object whose constructor throws, so the directory is removed here.
  if (rc != 0) {
    std::filesystem::remove_all(baseDir_);
    throw std::runtime_error("tmux could not start the program");
  }
  started_ = true;
}

TmuxSession::~TmuxSession() {
  if (started_) tmux({"kill-server"});
  std::error_code ignored;
  // With the error code, a failed removal is ignored instead of thrown out of the destructor.
  std::filesystem::remove_all(baseDir_, ignored);
}

// Returns standard output only. Without exitCode a failed command goes unreported, and the caller
// just sees what was printed.
std::string TmuxSession::tmux(const std::vector<std::string>& args, int* exitCode) {
  std::vector<std::string> argv = {tmuxPath(), "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, env_, exitCode);
}

// Expands a tmux format for the session's pane. The newline has to go: in "1::11\n" the signal
// would no longer read as a number.
std::string TmuxSession::format(const std::string& fmt) {
  std::string out = tmux({"display-message", "-p", "-t", SessionName, fmt});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", SessionName};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxSession::sendText(std::string_view utf8) {
  // -l turns off key names, so "Enter" is typed as five letters.
  tmux({"send-keys", "-t", SessionName, "-l", std::string(utf8)});
}

void TmuxSession::sendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", SessionName, "-H"};
  // unsigned char keeps bytes from 0x80 up at two hex digits; a negative char would be widened and
  // print as "ff...".
  for (unsigned char b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    args.push_back(hex);
  }
  tmux(args);
}

std::vector<std::string> TmuxSession::screen() {
  // -N keeps trailing spaces, which capture-pane otherwise trims.
  std::vector<std::string> rows = splitLines(tmux({"capture-pane", "-p", "-N", "-t", SessionName}));
  int want = std::stoi(format("#{pane_height}"));
  int width = std::stoi(format("#{pane_width}"));
  rows.resize(size_t(want));
  for (auto& r : rows) {
    // Converted before the padding, so that the width counts columns: a box character takes three
    // bytes in UTF-8 but one in CP437.
    r = Utf8ToCp437(r);
    r.resize(size_t(width), ' ');
  }
  return rows;
}

std::string TmuxSession::row(int r) {
  auto rows = screen();
  return r >= 1 && r <= int(rows.size()) ? rows[size_t(r - 1)] : std::string();
}

// Captures the screen anew on each call. Text is cut at the row's end: column 78 with length 10
// gives 3 characters on an 80-column row.
std::string TmuxSession::text(int col, int r, int len) {
  std::string line = row(r);
  if (col < 1 || size_t(col - 1) >= line.size()) return std::string();
  return line.substr(size_t(col - 1), size_t(len));
}

std::string TmuxSession::screenText() {
  std::string out;
  for (const auto& r : screen()) out += Cp437ToUtf8(r) + "\n";
  return out;
}

std::string TmuxSession::screenWithAttributes() {
  return tmux({"capture-pane", "-p", "-e", "-t", SessionName});
}

// The condition is tested before the deadline, so even a timeout of 0 looks at the screen once.
bool TmuxSession::waitUntil(const std::function<bool(const std::vector<std::string>&)>& ready, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout(timeoutMs));
  for (;;) {
    if (ready(screen())) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(PollInterval);
  }
}

// The text must lie within one row; a match is not sought across a row's end.
bool TmuxSession::waitFor(std::string_view cp437, int timeoutMs) {
  return waitUntil(
      [&](const std::vector<std::string>& rows) {
        for (const auto& r : rows)
          if (r.find(cp437) != std::string::npos) return true;
        return false;
      },
      timeoutMs);
}

bool TmuxSession::waitForAt(int col, int r, std::string_view cp437, int timeoutMs) {
  return waitUntil(
      [&](const std::vector<std::string>& rows) {
        if (r < 1 || r > int(rows.size()) || col < 1) return false;
        return rows[size_t(r - 1)].compare(size_t(col - 1), cp437.size(), cp437) == 0;
      },
      timeoutMs);
}

bool TmuxSession::waitForExit(int* status, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout(timeoutMs));
  for (;;) {
    std::string state = format("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
    if (PaneExitFromState(state, status)) return true;
    // Dead but without a status: the server is nudged on each poll until it has collected the
    // child.
    if (state.rfind("1:", 0) == 0) remindServerOfItsChildren();
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(PollInterval);
  }
}

// tmux 3.3 now and then misses the SIGCHLD of a pane's program (the
// program stays a zombie, the pane dead without a status, for good); a
// SIGCHLD sent to the server makes it collect its children again. The
// server is this session's own.
void TmuxSession::remindServerOfItsChildren() {
  int server = std::atoi(format("#{pid}").c_str());
  // atoi gives 0 when tmux printed nothing, and kill with 0 would signal the test's own process
  // group.
  if (server > 1) kill(pid_t(server), SIGCHLD);
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"resize-window", "-t", SessionName, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

// env replaces itself with the program, so the pane's process id is the program's own.
int TmuxSession::pid() { return std::stoi(format("#{pane_pid}")); }

// Sends Right about once a second until the top row changes, so on success the highlight has moved
// from where it was.
bool TmuxSession::waitForCommandBar(int timeoutMs) {
  constexpr int RetryMs = 1000;
  // Compared with its escape sequences, because a moved highlight changes colours and not the
  // text.
  auto barRow = [this] {
    const std::string screen = screenWithAttributes();
    return screen.substr(0, screen.find('\n'));
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout(timeoutMs));
  while (std::chrono::steady_clock::now() < deadline) {
    // Taken before the key is sent; taken afterwards, it could already show the moved highlight
    // and the change would be missed.
    const std::string before = barRow();
    sendKeys({"Right"});
    const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(RetryMs);
    while (std::chrono::steady_clock::now() < std::min(retry, deadline)) {
      if (barRow() != before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return false;
}

}  // namespace vx::e2e
