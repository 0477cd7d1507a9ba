// What the Linux ports share: the byte write that waits in poll(), the program's terminal refused.
#include "linux/linux_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "linux/linux_printer.h"
#include "linux/linux_serial.h"
#include "platform/platform.h"
#include "testing/temp_dir.h"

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

// A wait that counts its calls and waits on the device alone; one that
// says "ready" on the device at once stands for a driver whose poll()
// cannot tell.
struct CountingWait : DeviceWait {
  bool device_always_ready = false;
  int calls = 0;
  int on_device = 0;  // calls that watched the descriptor
  Wake wait(int fd, short events, DeviceClock::time_point deadline, bool keys_end_it) override {
    calls++;
    if (fd >= 0) on_device++;
    if (fd >= 0 && device_always_ready) return Wake::ready;
    return DeviceOnlyWait().wait(fd, events, deadline, keys_end_it);
  }
};

TEST(WriteByteBounded, StuckDeviceWaitsInOnePollUntilTheDeadline) {
  FullPipe pipe;
  ASSERT_GE(pipe.fds[1], 0);
  CountingWait wait;
  auto start = Clock::now();
  EXPECT_EQ(write_byte_bounded(pipe.fds[1], 'x', start + 100ms, wait, true, nullptr),
            ByteWrite::timed_out);
  EXPECT_GE(Clock::now() - start, 100ms);
  EXPECT_EQ(wait.calls, 1);  // no sleep loop
  EXPECT_EQ(wait.on_device, 1);
}

// A device that keeps saying it can take the byte and never does is tried
// again at intervals, not in a spin, and still times out.
TEST(WriteByteBounded, DeviceWhosePollCannotTellIsRetriedAtIntervals) {
  FullPipe pipe;
  ASSERT_GE(pipe.fds[1], 0);
  CountingWait wait;
  wait.device_always_ready = true;
  auto start = Clock::now();
  EXPECT_EQ(write_byte_bounded(pipe.fds[1], 'x', start + 200ms, wait, false, nullptr),
            ByteWrite::timed_out);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_EQ(wait.on_device, 1);
  EXPECT_LE(wait.calls, 25);
}

TEST(WriteByteBounded, ByteThatGoesThroughDoesNotWait) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  CountingWait wait;
  EXPECT_EQ(write_byte_bounded(fds[1], 'x', Clock::now() + 30s, wait, true, nullptr),
            ByteWrite::written);
  EXPECT_EQ(wait.calls, 0);
  char byte = 0;
  EXPECT_EQ(read(fds[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  close(fds[0]);
  close(fds[1]);
}

// Standard output stands for the program's own terminal here: whatever it is
// (a pipe, a file, a terminal), the ports refuse it.
TEST(ProgramsTerminal, IsNeitherPrinterNorSerialPort) {
  DeviceOnlyWait device_only;
  LinuxPrinter printer("/dev/stdout", device_only);
  printer.open();
  EXPECT_EQ(printer.status() & PRINTER_TIMEOUT, PRINTER_TIMEOUT);
  EXPECT_EQ(printer.output('x') & PRINTER_TIMEOUT, PRINTER_TIMEOUT);
  LinuxSerial port("/dev/stdout", device_only);
  EXPECT_EQ(port.init(0xA6) & SERIAL_TIMEOUT, SERIAL_TIMEOUT);

  TempDir dir;
  std::string path = dir.file("elsewhere");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(is_programs_terminal(fd));
  close(fd);
}

}  // namespace
}  // namespace tutor
