// A printer that keeps what it is sent, for the tests of everything that
// prints: the bytes, the jobs closed, and a printer that is not ready
// (switched off, or for a number of status polls).
#pragma once

#include <cstdint>
#include <string>

#include "platform/printer/printer.h"

namespace vxtest {

struct PrinterLog {
  std::string bytes;
  int jobs = 0;
  bool ready = true;      // false: every poll is not ready and a job cannot open
  int notReadyPolls = 0;  // the next polls that answer not ready, then ready again
  uint8_t notReadyStatus = vx::PrinterDeselectedStatus;
};

class LogPrinter : public vx::PrinterDevice {
 public:
  explicit LogPrinter(PrinterLog& log) : log_(log) {}
  uint8_t status() override {
    if (!log_.ready) return log_.notReadyStatus;
    if (log_.notReadyPolls > 0) {
      --log_.notReadyPolls;
      return log_.notReadyStatus;
    }
    return vx::PrinterReadyStatus;
  }
  bool open() override { return log_.ready; }
  bool write(uint8_t b) override {
    log_.bytes += char(b);
    return true;
  }
  void close() override { ++log_.jobs; }

 private:
  PrinterLog& log_;
};

}  // namespace vxtest
