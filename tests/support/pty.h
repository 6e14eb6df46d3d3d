// A pseudo-terminal pair standing in for a modem: the program opens the
// slave side by its name, the test holds the master side and reads what
// was sent.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace vxtest {

class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("cannot make a pseudo-terminal");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no slave name");
    slaveName_ = name;
    // Held open so the slave keeps its settings between the program's
    // opens, as a serial port's UART does.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("cannot open " + slaveName_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    ::close(slave_);
    ::close(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& slaveName() const { return slaveName_; }
  int master() const { return master_; }
  int slave() const { return slave_; }

  // What has arrived on the master side so far (nothing waits).
  std::string readAvailable() {
    std::string got;
    char buf[256];
    for (;;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }

  // Reads until `count` bytes have arrived or timeoutMs passed (for a
  // program in another process).
  std::string readBytes(size_t count, int timeoutMs) {
    std::string got;
    while (got.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) break;
      got += readAvailable();
    }
    return got;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string slaveName_;
};

}  // namespace vxtest
