#include "platform/terminal/terminal.h"

// The console's names first: curses defines function-like macros (clear,
// erase, move, refresh, timeout) that would break its declarations.
#include "platform/core/console.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/keys.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <langinfo.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace vx {

namespace {

// --- what the signal handlers may touch --------------------------------
//
// Signal handlers never call curses: they set flags, write the self-pipe,
// or put the terminal back with write() and tcsetattr(), which are safe
// there. The bytes that leave full-screen mode are worked out beforehand.

volatile sig_atomic_t g_fullScreen = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
int g_wakePipe[2] = {-1, -1};
termios g_shellModes;
bool g_haveShellModes = false;
char g_leaveSequence[512];
size_t g_leaveLength = 0;

constexpr int FatalSignals[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE,  SIGILL,
                                SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
constexpr int KeptSignals[] = {SIGINT, SIGQUIT, SIGTSTP};
struct sigaction g_previous[NSIG];

void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

// Puts the terminal back as the shell had it. Safe in a signal handler.
void restoreTerminalNow() {
  if (!g_fullScreen) return;
  g_fullScreen = 0;
  writeAll(STDOUT_FILENO, g_leaveSequence, g_leaveLength);
  if (g_haveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &g_shellModes);
}

void onWake(int sig) {
  int saved = errno;
  if (sig == SIGWINCH) g_resized = 1;
  if (sig == SIGCONT) g_continued = 1;
  if (g_wakePipe[1] >= 0) {
    char c = 0;
    ssize_t ignored = ::write(g_wakePipe[1], &c, 1);
    (void)ignored;
  }
  errno = saved;
}

// Catching (rather than ignoring) keeps a child program's default
// reaction: caught signals are reset by exec, ignored ones are inherited.
void onKeptSignal(int) {}

void onFatalSignal(int sig) {
  restoreTerminalNow();
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);  // delivered to the previous handler when this one returns
}

std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void onTerminate() {
  restoreTerminalNow();
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

void onExit() { restoreTerminalNow(); }

void installHandler(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, previous);
}

void installSignalHandlers() {
  for (int sig : KeptSignals) installHandler(sig, onKeptSignal, nullptr);
  installHandler(SIGWINCH, onWake, nullptr);
  installHandler(SIGCONT, onWake, nullptr);
  for (int sig : FatalSignals) {
    struct sigaction old;
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup stays ignored
    installHandler(sig, onFatalSignal, &g_previous[sig]);
  }
}

bool makeWakePipe() {
  if (g_wakePipe[0] >= 0) return true;
  if (pipe(g_wakePipe) != 0) return false;
  for (int fd : g_wakePipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

// A string capability of the terminal, or null when it has none.
const char* capability(const char* name) {
  char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

void appendCapability(const char* name) {
  const char* s = capability(name);
  if (s == nullptr) return;
  size_t n = std::strlen(s);
  if (g_leaveLength + n >= sizeof g_leaveSequence) return;
  std::memcpy(g_leaveSequence + g_leaveLength, s, n);
  g_leaveLength += n;
}

// The bytes that leave full-screen mode from a signal handler: normal
// attributes and colours, a visible cursor, the shell's screen back.
void prepareLeaveSequence() {
  g_leaveLength = 0;
  for (const char* cap : {"sgr0", "op", "cnorm", "Se", "rmcup"}) appendCapability(cap);
}

// Curses needs a character locale to write UTF-8; only LC_CTYPE is set,
// so number formatting elsewhere keeps the "C" rules the files use.
void chooseCharacterLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

uint64_t monotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// --- the back end --------------------------------------------------------

class TerminalBackend : public ConsoleBackend {
 public:
  TerminalBackend(TermCaps caps, TermFamily family)
      : caps_(caps), family_(family), last_(size_t(ScreenCols * ScreenRows)),
        shown_(last_.size()) {
    updateSize(true);
  }
  ~TerminalBackend() override { leaveFullScreen(); }

  void present(const Cell* cells, int col, int row, CursorShape shape) override {
    std::copy(cells, cells + last_.size(), last_.begin());
    cursorCol_ = col;
    cursorRow_ = row;
    shape_ = shape;
    if (!g_fullScreen) return;
    serviceWakeups(false);
    draw();
  }

  void pollKeys(std::deque<Key>& into, int timeoutMs) override;

  uint64_t nowMs() override { return monotonicMs(); }

  void sleepMs(int ms) override {
    uint64_t end = monotonicMs() + uint64_t(ms > 0 ? ms : 0);
    for (;;) {
      uint64_t now = monotonicMs();
      if (now >= end) return;
      pollfd fd{g_wakePipe[0], POLLIN, 0};
      ::poll(&fd, 1, int(end - now));
      if (g_fullScreen) serviceWakeups(true);
    }
  }

  void tone(int, int ms) override {
    if (g_fullScreen) beep();
    if (ms > 0) sleepMs(ms);
  }

  void leaveFullScreen() override {
    if (!g_fullScreen) return;
    if (const char* se = capability("Se")) putp(se);
    shownCursor_ = -1;
    endwin();
    g_fullScreen = 0;
  }

  void enterFullScreen() override {
    if (g_fullScreen) return;
    reset_prog_mode();
    g_fullScreen = 1;
    g_resized = 1;  // the window may have changed while we were away
    serviceWakeups(false);
    needFull_ = true;
    draw();
  }

  bool colour() const override { return !caps_.mono; }

 private:
  void draw();
  void paintCell(int index);
  void placeCursor();
  bool updateSize(bool force);
  void serviceWakeups(bool redraw);
  void waitUntilLargeEnough();
  void showEnlargeRequest();
  void readInput(bool discard);
  void decodePending(std::deque<Key>& into, bool complete);
  [[noreturn]] void hangUp();

  TermCaps caps_;
  TermFamily family_;
  std::vector<Cell> last_;   // the buffer as the program last presented it
  std::vector<Cell> shown_;  // what the terminal shows
  bool needFull_ = true;
  bool tooSmall_ = false;
  int lines_ = 0, cols_ = 0;
  int cursorCol_ = 1, cursorRow_ = 1;
  CursorShape shape_ = CursorShape::Line;
  int shownCursor_ = -1;  // the curs_set value in force
  std::string pending_;   // bytes of a sequence not yet complete
  uint64_t lastByteMs_ = 0;
};

bool TerminalBackend::updateSize(bool force) {
  if (!force && !g_resized) return false;
  g_resized = 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    lines_ = ws.ws_row;
    cols_ = ws.ws_col;
    if (lines_ != LINES || cols_ != COLS) resize_term(lines_, cols_);
  } else {
    lines_ = LINES;
    cols_ = COLS;
  }
  tooSmall_ = lines_ < ScreenRows || cols_ < ScreenCols;
  needFull_ = true;
  return true;
}

void TerminalBackend::serviceWakeups(bool redraw) {
  char buf[64];
  while (::read(g_wakePipe[0], buf, sizeof buf) > 0) {
  }
  bool changed = updateSize(false);
  if (g_continued) {
    // Stopped and continued (SIGSTOP): another program may have changed
    // the terminal's modes.
    g_continued = 0;
    reset_prog_mode();
    changed = true;
    needFull_ = true;
  }
  if (changed && redraw) draw();
}

void TerminalBackend::showEnlargeRequest() {
  char text[128];
  std::snprintf(text, sizeof text, "Please enlarge the window to %d x %d (it is %d x %d now).", ScreenCols,
                ScreenRows, cols_, lines_);
  curs_set(0);
  shownCursor_ = 0;
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, text, cols_ > 0 ? cols_ : 1);
  wnoutrefresh(stdscr);
  doupdate();
}

// The program pauses while the window is too small; keys typed then are
// dropped, since the user cannot see what they would do.
void TerminalBackend::waitUntilLargeEnough() {
  while (tooSmall_ && g_fullScreen) {
    showEnlargeRequest();
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readInput(true);
    serviceWakeups(false);
  }
  pending_.clear();
}

void TerminalBackend::draw() {
  if (!g_fullScreen) return;
  if (tooSmall_) waitUntilLargeEnough();
  if (needFull_) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  for (int i = 0; i < int(last_.size()); ++i)
    if (needFull_ || last_[size_t(i)] != shown_[size_t(i)]) paintCell(i);
  shown_ = last_;
  needFull_ = false;
  placeCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::paintCell(int index) {
  const Cell& c = last_[size_t(index)];
  CellLook look = LookOfAttr(c.attr, caps_);
  wchar_t text[2] = {look.invisible ? L' ' : wchar_t(Cp437ToUnicode(c.ch)), L'\0'};
  attr_t a = A_NORMAL;
  if (look.bold) a |= A_BOLD;
  if (look.dim) a |= A_DIM;
  if (look.blink) a |= A_BLINK;
  if (look.reverse) a |= A_REVERSE;
  if (look.underline) a |= A_UNDERLINE;
  int pair = look.pair;
  cchar_t cc;
  setcchar(&cc, text, a, 0, &pair);
  // The bottom right cell of an 80 x 25 terminal cannot advance the
  // cursor and reports an error, but is written all the same.
  mvwadd_wch(stdscr, index / ScreenCols, index % ScreenCols, &cc);
}

// The PC's overwrite cursor is a line, its insert cursor a block: the
// terminal's cursor style (Ss: 4 steady underline, 2 steady block) where
// it has one, else its normal and very visible cursors.
void TerminalBackend::placeCursor() {
  bool inside = cursorCol_ >= 1 && cursorCol_ <= ScreenCols && cursorRow_ >= 1 && cursorRow_ <= ScreenRows;
  int want = shape_ == CursorShape::Hidden || !inside ? 0 : shape_ == CursorShape::Block ? 2 : 1;
  if (inside) wmove(stdscr, cursorRow_ - 1, cursorCol_ - 1);
  if (want != shownCursor_) {
    // Some terminals' very visible cursor (cvvis) does not show a hidden
    // one: show it normally first.
    if (want == 2 && shownCursor_ != 1) curs_set(1);
    curs_set(want);
    if (const char* ss = capability("Ss"); ss && want > 0) putp(tiparm(ss, want == 2 ? 2 : 4));
    shownCursor_ = want;
  }
  leaveok(stdscr, want == 0 ? TRUE : FALSE);
}

[[noreturn]] void TerminalBackend::hangUp() {
  // The terminal is gone: end as a hang-up would.
  restoreTerminalNow();
  raise(SIGHUP);
  _exit(1);  // SIGHUP was ignored
}

void TerminalBackend::readInput(bool discard) {
  char buf[4096];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) hangUp();
  if (discard) return;
  pending_.append(buf, size_t(n));
  lastByteMs_ = monotonicMs();
}

void TerminalBackend::decodePending(std::deque<Key>& into, bool complete) {
  DecodedKeys d = DecodeKeys(pending_, family_, complete);
  for (const Key& k : d.keys) into.push_back(k);
  pending_.erase(0, d.used);
  for (int i = 0; i < d.unmapped; ++i) beep();
}

void TerminalBackend::pollKeys(std::deque<Key>& into, int timeoutMs) {
  if (!g_fullScreen) {  // no keys while another program has the terminal
    sleepMs(timeoutMs < 0 ? 50 : timeoutMs);
    return;
  }
  uint64_t start = monotonicMs();
  size_t had = into.size();
  for (;;) {
    serviceWakeups(true);
    uint64_t now = monotonicMs();
    int wait;
    if (!pending_.empty()) {
      uint64_t waited = now - lastByteMs_;
      wait = waited >= uint64_t(EscDelayMs) ? 0 : int(uint64_t(EscDelayMs) - waited);
    } else if (timeoutMs < 0) {
      wait = -1;
    } else {
      uint64_t spent = now - start;
      wait = spent >= uint64_t(timeoutMs) ? 0 : int(uint64_t(timeoutMs) - spent);
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      readInput(false);
      decodePending(into, false);
    } else if (!pending_.empty() && monotonicMs() - lastByteMs_ >= uint64_t(EscDelayMs)) {
      decodePending(into, true);
    }
    if (into.size() > had) return;
    if (timeoutMs >= 0 && pending_.empty() && monotonicMs() - start >= uint64_t(timeoutMs)) return;
  }
}

}  // namespace

bool UseTerminalConsole(std::string* whyNot) {
  static bool inUse = false;
  if (inUse) return true;
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    else std::fprintf(stderr, "vendalux: %s\n", why.c_str());
    return false;
  };
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return fail("this program needs a terminal: standard input and output must be a terminal");
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::strcmp(term, "dumb") == 0)
    return fail("TERM does not name a terminal that can show a full screen");
  if (!makeWakePipe()) return fail(std::string("cannot create a pipe: ") + std::strerror(errno));

  chooseCharacterLocale();
  g_haveShellModes = tcgetattr(STDIN_FILENO, &g_shellModes) == 0;
  installSignalHandlers();

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) return fail(std::string("cannot use the terminal type \"") + term + "\"");
  set_term(screen);
  prepareLeaveSequence();
  g_fullScreen = 1;
  std::atexit(onExit);
  g_previousTerminate = std::set_terminate(onTerminate);

  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  set_escdelay(EscDelayMs);
  // All eight bits of every byte, no translation, no flow control.
  termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= tcflag_t(~(ISTRIP | INPCK | IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | PARMRK));
    t.c_lflag &= tcflag_t(~(ICANON | ISIG | IEXTEN | ECHO));
    t.c_cflag = (t.c_cflag & tcflag_t(~CSIZE)) | CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  def_prog_mode();

  TermCaps caps;
  const char* mono = std::getenv("VENDALUX_MONO");
  caps.mono = (mono && std::strcmp(mono, "1") == 0) || !has_colors();
  if (!caps.mono) {
    start_color();
    caps.colours = COLORS;
    caps.pairs = COLOR_PAIRS;
    if (PairSchemeFor(caps) == PairScheme::None) caps.mono = true;
    ForEachPair(caps, [](int pair, int fg, int bg) { init_extended_pair(pair, fg, bg); });
  }
  curs_set(0);

  auto backend = std::make_unique<TerminalBackend>(caps, TermFamilyOf(term));
  SetConsole(std::make_unique<Console>(std::move(backend)));
  inUse = true;
  return true;
}

}  // namespace vx
