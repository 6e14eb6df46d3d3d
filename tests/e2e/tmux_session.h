// The end-to-end harness: the real program in a private tmux server of a
// fixed size, keys sent as a user types them, the screen read back.
//
//   TmuxSession s(TmuxSession::Program());      // starts vendalux in a fresh directory
//   ASSERT_TRUE(s.waitFor("VENDALUX")) << s.screenText();
//   s.sendKeys({"C-c"});
//   int status;
//   ASSERT_TRUE(s.waitForExit(&status));
//
// Each session has its own server (own socket, no configuration file,
// no status line), its own HOME and a sealed environment: PATH, HOME,
// TERM (the pane's terminal type), TZ=UTC, LANG=C.UTF-8, plus what the
// options add. Waits poll the screen until it shows what they wait for,
// up to a generous timeout; nothing waits a fixed time.
//
// Texts are compared as the program writes them: CP437 bytes (a captured
// "░" reads back as '\xB0'), so expected rows are the same strings a
// scripted test would use.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::e2e {

struct TmuxOptions {
  std::string workDir;                  // empty: a fresh directory, removed afterwards
  std::string term = "tmux-256color";   // TERM inside the pane
  int cols = 80, rows = 25;
  std::vector<std::string> env;         // more "NAME=value" for the program
  int timeoutMs = 30000;                // default for the waits
};

// Reads tmux's report of how a pane's program ended, the formats
// "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}". tmux marks a
// pane dead as soon as its terminal closes, which can be before it has
// collected the exit status (and tmux 3.3 sometimes misses the child's
// end altogether until reminded): until the status or the signal is
// filled in this gives false rather than a status it cannot know. *status gets the exit code,
// or 128 + the signal (a number, or a name such as "SEGV" as newer tmux
// writes it).
bool PaneExitFromState(std::string_view state, int* status);

class TmuxSession {
 public:
  // Whether tmux can be run; tests GTEST_SKIP when it cannot.
  static bool Available();
  // The vendalux binary of the build the test belongs to.
  static std::string Program();

  // Starts argv[0] with its arguments (no shell in between) in the work
  // directory. Throws std::runtime_error when tmux cannot start it.
  explicit TmuxSession(std::vector<std::string> argv, TmuxOptions options = {});
  explicit TmuxSession(const std::string& program, TmuxOptions options = {})
      : TmuxSession(std::vector<std::string>{program}, std::move(options)) {}
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  const std::string& workDir() const { return workDir_; }
  const std::string& homeDir() const { return homeDir_; }

  // --- keys --------------------------------------------------------------
  // tmux key names, one key each: "Enter", "Escape", "C-c", "M-x", "F2",
  // "Up", "NPage", "BSpace", "BTab"; a name tmux does not know is typed
  // as text.
  void sendKeys(const std::vector<std::string>& keys);
  // Text typed literally (UTF-8).
  void sendText(std::string_view utf8);
  // Bytes exactly as a terminal would send them ("\x1b[1;5D").
  void sendBytes(std::string_view bytes);

  // --- the screen --------------------------------------------------------
  // The rows as CP437 text, each exactly cols bytes.
  std::vector<std::string> screen();
  // Row r (from 1) and the text at (col,row) of length len.
  std::string row(int r);
  std::string text(int col, int r, int len);
  // The rows joined by newlines, in UTF-8, for failure messages.
  std::string screenText();
  // The pane with the escape sequences of its colours and attributes
  // (tmux capture-pane -e), UTF-8.
  std::string screenWithAttributes();

  // --- synchronisation ---------------------------------------------------
  // True once the screen shows the text somewhere (or at (col,row)).
  bool waitFor(std::string_view cp437, int timeoutMs = -1);
  bool waitForAt(int col, int r, std::string_view cp437, int timeoutMs = -1);
  bool waitUntil(const std::function<bool(const std::vector<std::string>&)>& ready, int timeoutMs = -1);
  // True once the program has ended; *status gets its exit code (or 128
  // + the signal that ended it).
  bool waitForExit(int* status, int timeoutMs = -1);

  // The program's first customer, typed into the add form a new data
  // directory opens on (name, street, city, state), accepted with
  // Ctrl-End: true once the command bar is back.
  bool addFirstCustomer(std::string_view name, std::string_view street, std::string_view city,
                        std::string_view state) {
    if (!waitForAt(25, 3, " VENDALUX CUSTOMER DATA ENTRY ")) return false;
    for (std::string_view field : {name, street, city}) {
      sendText(field);
      sendKeys({"Enter"});
    }
    sendText(state);
    sendKeys({"C-End"});
    return waitForAt(1, 1, "    TopFile  BottomFile");
  }

  // Waits until the command bar reads keys. The bar drops keys typed ahead
  // of it, and a command's outcome may be on the screen while the program
  // still works on it, so a key sent then could be lost. Right moves the
  // bar's highlight once the bar reads keys; a Right that moved nothing
  // within a moment was dropped and is sent again (one that was only slow
  // moves the highlight one item further, which chooses nothing).
  bool waitForCommandBar(int timeoutMs = -1);

  // --- the window and the process ----------------------------------------
  void resize(int cols, int rows);
  // The process id of the pane's program.
  int pid();
  // Runs a tmux command on this session's server and returns its output.
  std::string tmux(const std::vector<std::string>& args, int* exitCode = nullptr);

 private:
  std::string format(const std::string& fmt);
  void remindServerOfItsChildren();
  int timeout(int ms) const { return ms < 0 ? options_.timeoutMs : ms; }

  TmuxOptions options_;
  std::string baseDir_, socket_, homeDir_, workDir_;
  std::vector<std::string> env_;  // the sealed environment of tmux
  bool started_ = false;
};

}  // namespace vx::e2e
