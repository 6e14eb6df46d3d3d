// The serial line against a pseudo-terminal pair: the test holds the
// master side as the modem would, and reads back the line settings the
// way a UART's registers would be read.
#include "platform/serial/serial.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/scratch_dir.h"

namespace vx {
namespace {

// Opens SerialLine on the slave end of a pseudo-terminal and checks it from both sides: bytes
// written come out at the master end, and the settings open() made are read back through PtyPair's
// own slave descriptor. Failed opens are checked for the device and reason they leave on the line
// object. The last test covers how environment settings and built-in names combine into a COM
// port's device name.
TEST(SerialLine, ProgramsTheLineAndSendsBytesInOrder) {
  vxtest::PtyPair pty;
  SerialLine line;
  ASSERT_TRUE(line.open(pty.slaveName(), 2400)) << line.failureReason();
  for (uint8_t b : std::string("ATDT5550123\r")) ASSERT_TRUE(line.writeByte(b));
  // readAvailable takes only what has already arrived and does not wait, so the output is drained
  // first.
  EXPECT_TRUE(line.drain(1000));
  EXPECT_EQ(pty.readAvailable(), "ATDT5550123\r") << "raw: no CR translation, nothing added";

  termios t{};
  // Terminal settings belong to the terminal, not to one descriptor, so the test's descriptor
  // shows what open() programmed through its own.
  ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
  EXPECT_EQ(cfgetispeed(&t), speed_t(B2400));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u) << "no parity, one stop bit, DTR kept on close";
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);

  // A pseudo-terminal has no modem lines; where a device reports them,
  // both are up.
  int bits = 0;
  if (ioctl(pty.slave(), TIOCMGET, &bits) == 0) {
    EXPECT_TRUE(line.modemLinesRaised());
    EXPECT_EQ(bits & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
  } else {
    EXPECT_FALSE(line.modemLinesRaised());
  }
  line.close();
  EXPECT_FALSE(line.isOpen());
  EXPECT_FALSE(line.writeByte('A')) << "a closed line writes nothing";
}

TEST(SerialLine, EachRateOfTheDialerReachesTheLine) {
  vxtest::PtyPair pty;
  for (auto [baud, code] : {std::pair{300, B300}, {1200, B1200}, {2400, B2400}}) {
    SerialLine line;
    ASSERT_TRUE(line.open(pty.slaveName(), baud));
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(code)) << baud;
  }
}

TEST(SerialLine, ADeviceThatCannotBeOpenedSaysWhichAndWhy) {
  vxtest::ScratchDir dir;
  vxtest::WriteFile("plain.txt", "not a terminal");
  vxtest::PtyPair pty;
  struct Case {
    std::string device;
    int baud;
    std::string reason;
  };
  // The first two reasons are the system's texts for ENOENT and ENOTTY. The bad rates use a device
  // that does open, so the rate is the only thing left to refuse.
  const Case cases[] = {
      {dir.str() + "/ttyS9", 2400, "No such file or directory"},
      {dir.str() + "/plain.txt", 2400, "Inappropriate ioctl for device"},
      {pty.slaveName(), 1234, "baud rate 1234 is not supported"},
      {pty.slaveName(), 0, "baud rate 0 is not supported"},
  };
  for (const Case& c : cases) {
    SerialLine line;
    EXPECT_FALSE(line.open(c.device, c.baud)) << c.device;
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(line.failedDevice(), c.device);
    EXPECT_EQ(line.failureReason(), c.reason) << c.device;
  }
  // Root passes permission checks, so a file of mode 0 would not stop the open there.
  if (geteuid() != 0) {
    vxtest::WriteFile("locked", "");
    chmod("locked", 0);
    SerialLine line;
    EXPECT_FALSE(line.open(dir.str() + "/locked", 2400));
    EXPECT_EQ(line.failureReason(), "Permission denied");
  }
}

TEST(SerialLine, ComPortsNameTheirDevices) {
  unsetenv("VENDALUX_COM1");
  setenv("VENDALUX_COM2", "", 1);
  EXPECT_EQ(ComDeviceName(1), "/dev/ttyS0");
  EXPECT_EQ(ComDeviceName(2), "/dev/ttyS1") << "an empty setting counts as none";
  setenv("VENDALUX_COM1", "/dev/ttyACM0", 1);
  EXPECT_EQ(ComDeviceName(1), "/dev/ttyACM0");
  // Only ports 1 and 2 have a built-in name; other numbers give an empty name, not a guess.
  EXPECT_EQ(ComDeviceName(3), "");
  EXPECT_EQ(ComDeviceName(0), "");
  // The environment is shared by the whole process, so later tests must not find these settings.
  unsetenv("VENDALUX_COM1");
  unsetenv("VENDALUX_COM2");
}

}  // namespace
}  // namespace vx
