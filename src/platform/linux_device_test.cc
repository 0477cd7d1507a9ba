// What the Linux ports share: the bounded byte write, and the program's terminal refused.
#include "platform/linux_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/linux_printer.h"
#include "platform/linux_serial.h"
#include "platform/platform.h"
#include "platform/temp_dir.h"

namespace tutor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A pipe whose buffer is full: every write would block.
struct FullPipe {
  int fds[2] = {-1, -1};
  FullPipe() {
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    std::string bytes(65536, '#');
    while (write(fds[1], bytes.data(), bytes.size()) > 0) {
    }
  }
  ~FullPipe() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
};

int cancel_calls = 0;
bool cancel_after_three() { return ++cancel_calls > 3; }

TEST(WriteByteBounded, StuckDeviceTimesOutAtTheBoundOrWhenCancelled) {
  FullPipe pipe;
  ASSERT_GE(pipe.fds[1], 0);

  auto start = Clock::now();
  EXPECT_EQ(write_byte_bounded(pipe.fds[1], 'x', 100ms, nullptr), ByteWrite::timed_out);
  EXPECT_GE(Clock::now() - start, 100ms);

  // A termination signal waiting: the wait ends at the next try, not at the bound.
  cancel_calls = 0;
  device_wait_cancelled = cancel_after_three;
  start = Clock::now();
  EXPECT_EQ(write_byte_bounded(pipe.fds[1], 'x', 30s, nullptr), ByteWrite::timed_out);
  device_wait_cancelled = nullptr;
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_EQ(cancel_calls, 4);
}

TEST(WriteByteBounded, CancelDoesNotStopAWriteThatGoesThrough) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  device_wait_cancelled = [] { return true; };
  EXPECT_EQ(write_byte_bounded(fds[1], 'x', 30s, nullptr), ByteWrite::written);
  device_wait_cancelled = nullptr;
  char byte = 0;
  EXPECT_EQ(read(fds[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  close(fds[0]);
  close(fds[1]);
}

// Standard output stands for the program's own terminal here: whatever it is
// (a pipe, a file, a terminal), the ports refuse it.
TEST(ProgramsTerminal, IsNeitherPrinterNorSerialPort) {
  LinuxPrinter printer("/dev/stdout");
  printer.open();
  EXPECT_EQ(printer.status() & PRINTER_TIMEOUT, PRINTER_TIMEOUT);
  EXPECT_EQ(printer.output('x') & PRINTER_TIMEOUT, PRINTER_TIMEOUT);
  LinuxSerial port("/dev/stdout");
  EXPECT_EQ(port.init(0xA6) & SERIAL_TIMEOUT, SERIAL_TIMEOUT);

  TempDir dir;
  std::string path = dir / "elsewhere";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(is_programs_terminal(fd));
  close(fd);
}

}  // namespace
}  // namespace tutor
