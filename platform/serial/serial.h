// The serial line to a modem: a COMn device programmed as the PC's UART
// was (a baud rate, 8 data bits, no parity, 1 stop bit, raw, no flow
// control, DTR and RTS raised), bytes written one at a time, and a wait
// for the transmitter to empty that never waits longer than it is told.
//
// Nothing is ever read from the line. Closing it leaves DTR and RTS as
// they are (the hang-up-on-close flag is cleared), as the PC left the
// UART programmed after a call.
//
// A device that cannot be opened or programmed keeps the device name and
// the system's reason ("Permission denied"), so the caller can tell the
// user which device failed and why.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// The device COMn stands for: VENDALUX_COMn when set and not empty,
// otherwise /dev/ttyS0 for COM1 and /dev/ttyS1 for COM2. Empty for any
// other port number.
std::string ComDeviceName(int port);

// Whether the line can be set to this rate (300 to 115200, the rates a
// PC's UART divisor gives).
bool SupportedBaudRate(int baud);

class SerialLine {
 public:
  SerialLine() = default;
  ~SerialLine() { close(); }
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Opens and programs the device. False when it cannot be opened or is
  // not a terminal line, or the rate is not supported; the line is then
  // closed and failedDevice() / failureReason() say why.
  bool open(std::string_view device, int baud);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  const std::string& failedDevice() const { return failedDevice_; }
  const std::string& failureReason() const { return failureReason_; }

  // Whether DTR and RTS were raised: false on a device without modem
  // lines (a pseudo-terminal), which is not a failure.
  bool modemLinesRaised() const { return modemLines_; }

  // Writes one byte, waiting at most timeoutMs for room in the output
  // queue. False when it could not be written in that time or the line
  // failed.
  bool writeByte(uint8_t byte, int timeoutMs = DefaultWriteTimeoutMs);

  // Waits until every byte written has left the line, at most maxMs.
  // True when the output queue is empty.
  bool drain(int maxMs);

  static constexpr int DefaultWriteTimeoutMs = 1000;

 private:
  bool fail(std::string_view device, std::string_view reason);

  int fd_ = -1;
  bool modemLines_ = false;
  std::string failedDevice_, failureReason_;
};

}  // namespace vx
