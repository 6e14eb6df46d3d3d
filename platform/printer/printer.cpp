#include "platform/core/locks.h"
#include "platform/printer/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/cp437.h"

extern char** environ;

namespace vx {

namespace {

// Bytes are gathered and written in blocks; a failed block write fails the
// byte that filled it, which is as close to "send one character" as a
// pipe or a file allows without a system call per byte.
constexpr size_t DeviceBlock = 4096;
// Of what a print command writes on its standard error, the part told.
constexpr size_t ErrorTextMax = 2048;
constexpr std::string_view JobNotTakenText = "The printer did not take the whole print job";

std::string systemReason(int err) { return std::strerror(err); }

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// The kernel's parallel-port status (LPGETSTATUS) as the BIOS byte: the
// error line is active low there, set here.
uint8_t biosFromKernelStatus(int s) {
  uint8_t b = 0;
  if (s & LP_PSELECD) b |= PrinterBit::Selected;
  if (s & LP_POUTPA) b |= PrinterBit::OutOfPaper;
  if (!(s & LP_PERRORP)) b |= PrinterBit::IoError;
  if (s & LP_PBUSY) b |= PrinterBit::NotBusy;
  if (s & LP_PACK) b |= PrinterBit::Acknowledge;
  return b;
}

class DeselectedDevice : public PrinterDevice {
 public:
  uint8_t status() override { return PrinterDeselectedStatus; }
  bool open() override { return false; }
  bool write(uint8_t) override { return false; }
  void close() override {}
};

// A file or a printer device, written in append mode.
class PathDevice : public PrinterDevice {
 public:
  explicit PathDevice(std::string path) : path_(std::move(path)) {}
  ~PathDevice() override { close(); }

  uint8_t status() override {
    if (fd_ >= 0) return kernelStatus(fd_);
    struct stat st{};
    if (::stat(path_.c_str(), &st) == 0) {
      if (S_ISCHR(st.st_mode)) {
        int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return PrinterDeselectedStatus;
        uint8_t s = kernelStatus(fd);
        ::close(fd);
        return s;
      }
      // A directory takes no job: saying ready would only make the caller
      // send, fail and ask again without end.
      if (S_ISDIR(st.st_mode)) return PrinterDeselectedStatus;
      return ::access(path_.c_str(), W_OK) == 0 ? PrinterReadyStatus : PrinterDeselectedStatus;
    }
    // A file not made yet: ready when its directory takes new files.
    size_t slash = path_.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    return ::access(dir.c_str(), W_OK | X_OK) == 0 ? PrinterReadyStatus : PrinterDeselectedStatus;
  }

  bool open() override {
    if (fd_ >= 0) return true;
    failure_.clear();
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
    return fd_ >= 0;
  }

  bool write(uint8_t byte) override {
    if (fd_ < 0) return false;
    pending_.push_back(char(byte));
    return pending_.size() < DeviceBlock || flush();
  }

  void close() override { closeChecked(); }

  bool closeChecked() override {
    if (fd_ >= 0) {
      flush();
      if (::close(fd_) != 0 && failure_.empty()) failure_ = path_ + ": " + systemReason(errno);
      fd_ = -1;
    }
    return failure_.empty();
  }

  bool jobLost() const override { return !failure_.empty(); }
  std::string failure() const override { return failure_; }

 private:
  bool flush() {
    bool ok = writeAll(fd_, pending_);
    if (!ok && failure_.empty()) failure_ = path_ + ": " + systemReason(errno);
    pending_.clear();
    return ok;
  }
  static uint8_t kernelStatus(int fd) {
    int s = 0;
    // Not a parallel port (a file, a USB printer node): it takes bytes.
    if (::ioctl(fd, LPGETSTATUS, &s) != 0) return PrinterReadyStatus;
    return biosFromKernelStatus(s);
  }

  std::string path_;
  int fd_ = -1;
  std::string pending_;
  std::string failure_;
};

// A job piped to a program, a spooler. Its standard output goes to
// /dev/null so that it cannot write over the screen; its standard error
// is kept (in a memory file, so that a talkative command never blocks on
// it) and is the reason told when the job fails.
class PipeDevice : public PrinterDevice {
 public:
  explicit PipeDevice(std::vector<std::string> argv) : argv_(std::move(argv)) {}
  ~PipeDevice() override { close(); }

  uint8_t status() override { return PrinterReadyStatus; }
  bool spooler() const override { return true; }

  bool open() override {
    if (fd_ >= 0) return true;
    failure_.clear();
    writeFailed_ = false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    errFd_ = ::memfd_create("vendalux-print-errors", MFD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errFd_ >= 0) posix_spawn_file_actions_adddup2(&actions, errFd_, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv_) args.push_back(a.data());
    args.push_back(nullptr);
    ReleaseIdleLocks();  // no other program waits while this one waits for a child
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
      ::close(fds[1]);
      closeErrors();
      pid_ = -1;
      return false;
    }
    fd_ = fds[1];
    // A command that ends early must fail the write, not end the program.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &savedPipe_);
    return true;
  }

  bool write(uint8_t byte) override {
    if (fd_ < 0) return false;
    pending_.push_back(char(byte));
    if (pending_.size() < DeviceBlock) return true;
    bool ok = writeAll(fd_, pending_);
    pending_.clear();
    if (!ok) writeFailed_ = true;
    return ok;
  }

  // A write into the pipe fails only when the command is gone.
  bool jobLost() const override { return writeFailed_; }
  std::string failure() const override { return failure_; }

  void close() override { closeChecked(); }

  // The job got through when every byte went into the pipe and the
  // command ended with status 0 (lp without a printer ends with 1).
  bool closeChecked() override {
    if (fd_ < 0) return failure_.empty();
    bool ok = !writeFailed_ && writeAll(fd_, pending_);
    pending_.clear();
    ::close(fd_);
    fd_ = -1;
    int st = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &st, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    sigaction(SIGPIPE, &savedPipe_, nullptr);
    bool exitedWell = done > 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    if (!ok || !exitedWell) failure_ = reasonOfFailure(done > 0 ? st : -1, exitedWell);
    closeErrors();
    return ok && exitedWell;
  }

 private:
  // What the command said, else how it ended.
  std::string reasonOfFailure(int st, bool exitedWell) {
    std::string said;
    if (errFd_ >= 0) {
      said.resize(ErrorTextMax);
      ssize_t n = ::pread(errFd_, said.data(), said.size(), 0);
      said.resize(n > 0 ? size_t(n) : 0);
    }
    if (said.find_first_not_of(" \t\r\n") != std::string::npos) return said;
    if (exitedWell) return "The print command ended before it took the whole job";
    if (st != -1 && WIFEXITED(st)) return "The print command ended with status " + std::to_string(WEXITSTATUS(st));
    if (st != -1 && WIFSIGNALED(st)) return "The print command was ended by signal " + std::to_string(WTERMSIG(st));
    return "The print command could not be waited for";
  }
  void closeErrors() {
    if (errFd_ >= 0) ::close(errFd_);
    errFd_ = -1;
  }

  std::vector<std::string> argv_;
  int fd_ = -1;
  int errFd_ = -1;
  pid_t pid_ = -1;
  std::string pending_;
  bool writeFailed_ = false;
  std::string failure_;
  struct sigaction savedPipe_{};
};

bool onPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest = path;
  while (true) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + std::string(program);
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

struct Port {
  std::unique_ptr<PrinterDevice> device;
  bool installed = false;  // a device set by SetPrinterDevice
  bool jobOpen = false;
  bool broken = false;  // a write of the open job was refused
  bool lost = false;    // the job is lost (handed over already)
  int depth = 0;
  PrintCharset charset = PrintCharset::Cp437;  // of the open job
  SpoolText spool;
  std::string failure;  // why the last lost job was lost, until taken
};

Port& portAt(int port) {
  static Port ports[PrinterPorts];
  return ports[port];
}

bool validPort(int port) { return port >= 0 && port < PrinterPorts; }

// The device of a port; the environment is read again for every job.
PrinterDevice& deviceOf(int port) {
  Port& p = portAt(port);
  if (!p.device || (!p.installed && !p.jobOpen)) p.device = PrinterDeviceFromEnvironment(port);
  return *p.device;
}

// The reason of a job the device did not take, as CP437 text: what a
// command wrote comes in the locale's UTF-8; control bytes are left out
// and every line trimmed.
std::string failureText(const PrinterDevice& device) {
  std::string said = device.failure();
  std::string out, line;
  auto endLine = [&] {
    size_t a = line.find_first_not_of(' ');
    if (a != std::string::npos) {
      if (!out.empty()) out += '\n';
      out += Utf8ToCp437(line.substr(a, line.find_last_not_of(' ') + 1 - a));
    }
    line.clear();
  };
  for (char c : said) {
    uint8_t b = uint8_t(c);
    if (b == '\n') endLine();
    else if (b == '\t') line += ' ';
    else if (b >= 32 && b != 127) line += c;
  }
  endLine();
  return out.empty() ? std::string(JobNotTakenText) : out;
}

// True when there was no job or the printer took all of it.
bool handOver(Port& p) {
  bool ok = !p.lost;
  if (p.jobOpen && p.device && !(p.device->closeChecked() && !p.broken)) {
    ok = false;
    p.failure = failureText(*p.device);
  }
  p.jobOpen = false;
  p.broken = false;
  p.lost = false;
  return ok;
}

// A write that cannot go on: the job is handed over at once (a print
// command is waited for, so that what it said is known) and nothing more
// of it is sent.
void loseJob(Port& p) {
  handOver(p);
  p.lost = true;
}

}  // namespace

std::unique_ptr<PrinterDevice> PrinterDeviceFromEnvironment(int port) {
  std::string name = "VENDALUX_LPT" + std::to_string(port + 1);
  const char* value = std::getenv(name.c_str());
  if (value && *value == '|') {
    std::string command = value + 1;
    if (command.find_first_not_of(' ') == std::string::npos)
      return std::make_unique<DeselectedDevice>();
    return std::make_unique<PipeDevice>(std::vector<std::string>{"/bin/sh", "-c", command});
  }
  if (value && *value) return std::make_unique<PathDevice>(value);
  if (port == 0 && onPath("lp")) return std::make_unique<PipeDevice>(std::vector<std::string>{"lp"});
  return std::make_unique<DeselectedDevice>();
}

void SetPrinterDevice(int port, std::unique_ptr<PrinterDevice> device) {
  if (!validPort(port)) return;
  Port& p = portAt(port);
  handOver(p);
  p.depth = 0;
  p.installed = device != nullptr;
  p.device = std::move(device);
}

PrinterState StateOfStatus(uint8_t status) {
  bool selected = status & PrinterBit::Selected;
  bool error = status & PrinterBit::IoError;
  bool paperOut = status & PrinterBit::OutOfPaper;
  if (selected && !error && !paperOut) return PrinterState::Ready;
  if (error && !paperOut) return PrinterState::NotSelected;
  if (error && paperOut) return PrinterState::NoPaper;
  return PrinterState::NotSelectedOrNoPaper;
}

uint8_t PrinterStatus(int port) {
  if (!validPort(port)) return PrinterDeselectedStatus;
  Port& p = portAt(port);
  if ((p.jobOpen && p.broken) || p.lost) return PrinterDeselectedStatus;
  return deviceOf(port).status();
}

bool PrinterReady(int port) {
  uint8_t s = PrinterStatus(port);
  return (s & PrinterBit::Selected) && !(s & PrinterBit::OutOfPaper);
}

uint8_t PrinterSend(int port, uint8_t byte, PrintByte kind) {
  if (!validPort(port)) return PrinterDeselectedStatus;
  Port& p = portAt(port);
  if ((p.jobOpen && p.broken) || p.lost) return PrinterDeselectedStatus;
  PrinterDevice& device = deviceOf(port);
  if (!p.jobOpen) {
    uint8_t s = device.status();
    if (StateOfStatus(s) != PrinterState::Ready) return s;
    if (!device.open()) return PrinterDeselectedStatus;
    p.jobOpen = true;
    p.charset = PrintCharsetSetting(device.spooler() ? PrintCharset::Utf8 : PrintCharset::Cp437);
    p.spool = SpoolText();
    p.failure.clear();
  }
  std::string bytes;
  if (p.charset == PrintCharset::Utf8) p.spool.add(byte, kind, bytes);
  else bytes = char(byte);
  for (char b : bytes) {
    if (device.write(uint8_t(b))) continue;
    if (device.jobLost()) loseJob(p);
    else p.broken = true;
    return PrinterDeselectedStatus;
  }
  return PrinterReadyStatus;
}

bool PrinterWrite(int port, std::string_view bytes, PrintByte kind) {
  for (char c : bytes)
    if (StateOfStatus(PrinterSend(port, uint8_t(c), kind)) != PrinterState::Ready) return false;
  return true;
}

bool PrintJobFailed(int port) { return validPort(port) && portAt(port).lost; }

std::string TakePrinterFailure(int port) {
  if (!validPort(port)) return {};
  return std::exchange(portAt(port).failure, std::string());
}

void BeginPrintJob(int port) {
  if (validPort(port)) ++portAt(port).depth;
}

void EndPrintJob(int port) { EndPrintJobChecked(port); }

bool EndPrintJobChecked(int port) {
  if (!validPort(port)) return true;
  Port& p = portAt(port);
  if (p.depth > 0) --p.depth;
  return p.depth != 0 || handOver(p);
}

}  // namespace vx
