/*
 * Opens a modem line, sends single bytes and waits for the output queue to empty, working on one
 * non-blocking descriptor. The port and rate tables turn a port number into a device path and a
 * baud rate into a termios code. Opening must succeed before bytes can be written or drained; on a
 * closed line both return false at once. Both waits run against a deadline on the monotonic clock,
 * so setting the system time cannot stretch or cut them.
 */
#include "platform/serial/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vx {

namespace {

struct PortDevice {
  int port;
  const char* variable;
  const char* fallback;
};
constexpr PortDevice PortDevices[] = {
    {1, "VENDALUX_COM1", "/dev/ttyS0"},
    {2, "VENDALUX_COM2", "/dev/ttyS1"},
};

struct RateCode {
  int baud;
  speed_t code;
};
constexpr RateCode RateCodes[] = {
    {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// The pointer refers to the static table and stays valid; null is how an unsupported rate is told.
// Only exact matches count, so 9601 gives null.
const RateCode* rateCode(int baud) {
  for (const RateCode& r : RateCodes)
    if (r.baud == baud) return &r;
  return nullptr;
}

uint64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

void sleepOneMs() {
  timespec ts{0, 1000000};
  nanosleep(&ts, nullptr);
}

// The line as the PC's UART was programmed: 8N1, raw, no flow control
// of either kind, carrier ignored, DTR kept up when the line is closed.
void makeModemLine(termios& t, speed_t speed) {
  cfmakeraw(&t);
  t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
}

}  // namespace

std::string ComDeviceName(int port) {
  for (const PortDevice& d : PortDevices) {
    if (d.port != port) continue;
    const char* named = std::getenv(d.variable);
    return named && *named ? named : d.fallback;
  }
  return {};
}

bool SupportedBaudRate(int baud) { return rateCode(baud) != nullptr; }

// The callers build the reason from errno before this runs, so the close here cannot change the
// message.
bool SerialLine::fail(std::string_view device, std::string_view reason) {
  close();
  failedDevice_ = std::string(device);
  failureReason_ = std::string(reason);
  return false;
}

bool SerialLine::open(std::string_view device, int baud) {
  close();
  failedDevice_.clear();
  failureReason_.clear();
  const RateCode* rate = rateCode(baud);
  // Checked before the device is opened, so a bad rate leaves the device untouched.
  if (!rate) return fail(device, "baud rate " + std::to_string(baud) + " is not supported");
  // Non-blocking, so that a line without carrier does not hold the open
  // and a stuck line cannot hold a write past its time-out.
  const std::string path(device);
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(device, std::strerror(errno));
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return fail(device, std::strerror(errno));
  makeModemLine(t, rate->code);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return fail(device, std::strerror(errno));
  const int lines = TIOCM_DTR | TIOCM_RTS;
  modemLines_ = ioctl(fd_, TIOCMBIS, &lines) == 0;
  return true;
}

void SerialLine::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  modemLines_ = false;
}

bool SerialLine::writeByte(uint8_t byte, int timeoutMs) {
  if (fd_ < 0) return false;
  // A negative time-out counts as 0, which still allows one write attempt.
  const uint64_t deadline = monotonicMs() + uint64_t(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    const uint64_t now = monotonicMs();
    if (now >= deadline) return false;
    pollfd p{fd_, POLLOUT, 0};
    // The result is not needed, since the loop tries the write again either way. With a time-out
    // of 1000 and 300 ms gone, this waits at most 700 ms.
    poll(&p, 1, int(deadline - now));
  }
}

bool SerialLine::drain(int maxMs) {
  if (fd_ < 0) return false;
  const uint64_t deadline = monotonicMs() + uint64_t(maxMs < 0 ? 0 : maxMs);
  for (;;) {
    int queued = 0;
    // A device that cannot tell its queue has nothing we could wait for.
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
    // The queue is looked at before the clock, so a maxMs of 0 is a single check without sleeping.
    if (monotonicMs() >= deadline) return false;
    sleepOneMs();
  }
}

}  // namespace vx
