// COM1 on Linux, on devices the tests make: a pseudo-terminal, a file, a missing path, named pipes.
#include "linux/linux_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "testing/temp_dir.h"
#include "testing/umask_scope.h"

namespace tutor {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// 1010 0110: speed index 5 is 2400 baud, parity bits 00 are none, bit 2 asks for two stop bits,
// and data bits 10 give CS7.
constexpr uint8_t PARAMS_2400_7N2 = 0xA6;
constexpr uint16_t LINE_FAULTS = SERIAL_TIMEOUT | SERIAL_BREAK;

// Each port keeps a reference to its wait, so this one has to outlive them all.
DeviceOnlyWait device_only;

// Runs before the tests: without it, writing to a pipe whose reader is gone would raise SIGPIPE
// and end the whole test program.
const bool sigpipe_ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();

// A pseudo-terminal whose slave side stands for the serial device.
class Pty {
 public:
  // Holds both ends open for the object's lifetime, so the terminal and its settings outlast any
  // descriptor the port closes.
  Pty() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("no pty");
    name_ = name;
  }
  ~Pty() {
    close(master_);
    close(slave_);
  }
  const std::string& name() const { return name_; }
  int slave() const { return slave_; }
  // What arrived at the far end, waiting up to a second for `count` bytes.
  std::string receive(size_t count) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::seconds(1);
    // A short result after the deadline makes the caller's comparison fail instead of hanging.
    // Bytes beyond `count` that come with the last read are kept, so extra output shows up too.
    while (got.size() < count && Clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

long elapsed_ms(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

TEST(LinuxSerial, PseudoTerminalIsSetUpAndCarriesTheBytes) {
  Pty pty;
  LinuxSerial port(pty.name(), device_only);
  uint16_t status = port.init(PARAMS_2400_7N2);
  EXPECT_EQ(status & LINE_FAULTS, 0);
  EXPECT_NE(status & SERIAL_THR_EMPTY, 0);

  termios t;
  // Settings belong to the terminal, not to a descriptor, so the slave end shows what the port set
  // through its own.
  ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B2400));
  // The pseudo-terminal driver forces 8 data bits and no parity on its
  // own; ParameterByteChoosesTheLine checks those settings.
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);

  // A pseudo-terminal has no modem lines: they count as up.
  port.modem_control(MODEM_DTR | MODEM_RTS);
  EXPECT_EQ(port.modem_status() & (MODEM_CTS | MODEM_DSR), MODEM_CTS | MODEM_DSR);

  // The explicit length keeps the bytes after the NUL. The newline would arrive as CR LF if output
  // processing were still on.
  const std::string block("AB\0CD\n", 6);
  for (char c : block) port.send(static_cast<uint8_t>(c));
  auto start = Clock::now();
  port.drain();
  // Even a drain that runs to its limit fits: 6 bytes of 10 bits at 2400 baud take 25 ms, plus the
  // 500 ms margin.
  EXPECT_LT(elapsed_ms(start), 1000);
  EXPECT_EQ(pty.receive(block.size()), block);  // nothing translated or added
}

// A pseudo-terminal keeps its 8 data bits, and every set-up after the first
// is refused for it (EINVAL): still a working port, block after block.
TEST(LinuxSerial, PseudoTerminalTakesEveryBlockOfARun) {
  Pty pty;
  LinuxSerial port(pty.name(), device_only);
  for (int block = 1; block <= 3; block++) {
    SCOPED_TRACE(block);
    EXPECT_EQ(port.init(PARAMS_2400_7N2) & (LINE_FAULTS | SERIAL_THR_EMPTY), SERIAL_THR_EMPTY);
    std::string data = "block " + std::to_string(block);
    for (char c : data) port.send(static_cast<uint8_t>(c));
    port.drain();
    EXPECT_EQ(pty.receive(data.size()), data);
    termios t;
    ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
    // Still set in later blocks because the retry after EINVAL puts back the frame the device had,
    // two stop bits included.
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  }
}

TEST(LinuxSerial, ParameterByteChoosesTheLine) {
  struct Case {
    uint8_t params;
    speed_t speed;
    tcflag_t size;
    tcflag_t parity;  // PARENB and PARODD
    bool two_stop;
  };
  // 0xFB is 111 11 0 11: 9600 baud, even parity, one stop bit, 8 data bits. 0x0A is 000 01 0 10:
  // 110 baud, odd parity, one stop bit, 7 data bits.
  for (Case c : {Case{0xA6, B2400, CS7, 0, true}, Case{0xFB, B9600, CS8, PARENB, false},
                 Case{0x0A, B110, CS7, PARENB | PARODD, false}}) {
    SCOPED_TRACE(static_cast<int>(c.params));
    termios t{};
    // Starts from flags the set-up has to clear, so a leftover PARODD or CS8 would show in the
    // cases without them.
    t.c_cflag = CRTSCTS | HUPCL | PARODD | CS8;
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_iflag = IXON | IXOFF | ICRNL;
    t.c_oflag = OPOST;
    serial_line_settings(t, c.params);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
  }
}

TEST(LinuxSerial, FileCollectsTheBytes) {
  TempDir dir;
  std::string path = dir.file("download");
  // The port opens without O_CREAT, so the file must exist first.
  std::ofstream(path).close();
  LinuxSerial port(path, device_only);
  uint16_t status = port.init(PARAMS_2400_7N2);
  EXPECT_EQ(status & LINE_FAULTS, 0);
  EXPECT_NE(status & SERIAL_THR_EMPTY, 0);
  EXPECT_EQ(port.modem_status(), MODEM_CTS | MODEM_DSR);
  for (char c : std::string("xy")) port.send(static_cast<uint8_t>(c));
  port.drain();
  port.init(PARAMS_2400_7N2);  // the next block: the same port, still open
  // Needs no drain: send() writes straight to the file, and the descriptor kept from the first
  // init() appends.
  port.send('z');
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "xyz");
}

// A missing file is made where its folder exists, with the usual mode; a
// path in a missing folder, or a missing device under /dev, is a port that
// is not there until it appears.
TEST(LinuxSerial, MissingFileIsMadeAndMissingDeviceTimesOut) {
  TempDir dir;
  for (mode_t mask : TELLING_UMASKS) {
    SCOPED_TRACE(mask);
    UmaskScope scope(mask);
    std::string made = dir.file("download" + std::to_string(mask));
    LinuxSerial port(made, device_only);
    EXPECT_EQ(port.init(PARAMS_2400_7N2) & LINE_FAULTS, 0);
    port.send('x');
    port.drain();
    std::ifstream in(made, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "x");
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask);
  }

  std::string later = dir.file("later/adapter");
  LinuxSerial in_missing_folder(later, device_only);
  LinuxSerial missing_device("/dev/no-such-tty", device_only);
  for (LinuxSerial* absent : {&in_missing_folder, &missing_device}) {
    EXPECT_EQ(absent->init(PARAMS_2400_7N2) & SERIAL_TIMEOUT, SERIAL_TIMEOUT);
    absent->send('x');
    EXPECT_EQ(absent->modem_status() & (MODEM_CTS | MODEM_DSR), 0);
    absent->drain();
  }
  EXPECT_NE(access("/dev/no-such-tty", F_OK), 0);
  // Once the folder is there, the same port makes its file at the next block.
  ASSERT_EQ(mkdir(dir.file("later").c_str(), 0700), 0);
  EXPECT_EQ(in_missing_folder.init(PARAMS_2400_7N2) & LINE_FAULTS, 0);
  EXPECT_EQ(access(later.c_str(), F_OK), 0);
}

TEST(LinuxSerial, PipeWithoutReaderTimesOutAtOnce) {
  TempDir dir;
  std::string path = dir.file("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  LinuxSerial port(path, device_only);
  auto start = Clock::now();
  // A non-blocking open for writing fails at once on a pipe without a reader; a blocking one would
  // wait for a reader.
  EXPECT_EQ(port.init(PARAMS_2400_7N2) & SERIAL_TIMEOUT, SERIAL_TIMEOUT);
  EXPECT_LT(elapsed_ms(start), 1000);
}

TEST(LinuxSerial, ReaderThatStopsReadingCostsOneBoundPerBlock) {
  ASSERT_TRUE(sigpipe_ignored);
  TempDir dir;
  std::string path = dir.file("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opened before the port, whose own open needs a reader. O_NONBLOCK also lets the read loop
  // below end once the pipe is empty.
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // At the usual 64 KiB the pipe would take all 10000 bytes and nothing would time out.
  fcntl(reader, F_SETPIPE_SZ, 4096);
  LinuxSerial port(path, device_only, milliseconds(100));
  ASSERT_EQ(port.init(PARAMS_2400_7N2) & LINE_FAULTS, 0);

  auto start = Clock::now();
  // The first byte that does not fit waits the 100 ms and marks the block as timed out; the rest
  // return at once. Were each to wait, some 5900 bytes would take almost ten minutes.
  for (int i = 0; i < 10000; i++) port.send('x');
  port.drain();
  long waited = elapsed_ms(start);
  EXPECT_GE(waited, 100);
  EXPECT_LT(waited, 2000);

  // The bytes that did not fit are lost; the next block goes out again.
  char sink[8192];
  long arrived = 0;
  for (ssize_t n; (n = read(reader, sink, sizeof sink)) > 0;) arrived += n;
  EXPECT_GT(arrived, 0);
  EXPECT_LT(arrived, 10000);
  // Clears the time-out on the pipe that is still open; without it, send() would go on dropping
  // bytes.
  port.init(PARAMS_2400_7N2);
  port.send('y');
  // Exactly one byte: nothing lost from the earlier block is sent late.
  ASSERT_EQ(read(reader, sink, sizeof sink), 1);
  EXPECT_EQ(sink[0], 'y');
  close(reader);
}

}  // namespace
}  // namespace tutor
