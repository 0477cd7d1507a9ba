// COM1 on Linux: line set-up from the BIOS parameter byte, status word, modem lines, bounded send.
#include "linux/linux_serial.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace tutor {

namespace {

// Bits 7-5 of the parameter byte.
constexpr speed_t SPEEDS[8] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600};
constexpr int BAUDS[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
// Bits 1-0 of the parameter byte.
constexpr tcflag_t SIZES[4] = {CS5, CS6, CS7, CS8};

// Added to a block's time on the line before drain() gives up.
constexpr std::chrono::milliseconds DRAIN_MARGIN{500};
// The shortest wait between two looks at the queue.
constexpr std::chrono::milliseconds DRAIN_POLL{10};

constexpr uint8_t LINES_UP = MODEM_CTS | MODEM_DSR;

// The frame of a character: data bits, parity, stop bits.
constexpr tcflag_t FRAME_BITS = CSIZE | PARENB | PARODD | CSTOPB;

}  // namespace

LinuxSerial::LinuxSerial(std::string path, DeviceWait& wait, std::chrono::milliseconds byte_timeout)
    : path_(std::move(path)), wait_(wait), byte_timeout_(byte_timeout) {}

LinuxSerial::~LinuxSerial() {
  if (fd_ < 0) return;
  // Whatever is still queued is dropped, so that closing never waits on it.
  if (is_tty_) tcflush(fd_, TCOFLUSH);
  ::close(fd_);
}

uint16_t LinuxSerial::init(uint8_t params) {
  if (fd_ < 0) {
    // O_NONBLOCK: no wait for a carrier or for a pipe's reader;
    // O_NOCTTY: the port never becomes the program's controlling terminal.
    // A missing file is made, as the printer's is, except under /dev.
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!path_.starts_with("/dev/")) flags |= O_CREAT;
    fd_ = ::open(path_.c_str(), flags, 0644);
    if (fd_ < 0) {
      fault(std::strerror(errno));
      return SERIAL_TIMEOUT;
    }
    if (is_programs_terminal(fd_)) return broken("the program's own terminal");
    is_tty_ = isatty(fd_) == 1;
    breaks_seen_ = break_count();
  }
  timed_out_ = false;
  // Gone or broken: the next block opens it afresh.
  if (is_tty_ && !set_up_line(params)) return broken(std::strerror(errno));
  if (at_file_size_limit(fd_)) return broken(std::strerror(EFBIG));
  uint16_t status = modem_status();
  int breaks = break_count();
  if (breaks != breaks_seen_) status |= SERIAL_BREAK;
  breaks_seen_ = breaks;
  if (transmitter_empty()) status |= SERIAL_THR_EMPTY;
  return status;
}

uint16_t LinuxSerial::broken(const std::string& why) {
  fault(why);
  ::close(fd_);
  fd_ = -1;
  return SERIAL_TIMEOUT;
}

void serial_line_settings(termios& t, uint8_t params) {
  cfmakeraw(&t);
  t.c_iflag &= ~(IXOFF | IXANY);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= SIZES[params & 0x03] | CLOCAL | CREAD;
  if (params & 0x04) t.c_cflag |= CSTOPB;
  if (params & 0x08) {  // 01 odd, 11 even; 00 and 10 none
    t.c_cflag |= PARENB;
    if (!(params & 0x10)) t.c_cflag |= PARODD;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, SPEEDS[(params >> 5) & 0x07]);
  cfsetospeed(&t, SPEEDS[(params >> 5) & 0x07]);
}

bool LinuxSerial::set_up_line(uint8_t params) {
  termios t;
  if (tcgetattr(fd_, &t) != 0) return false;
  const tcflag_t device_frame = t.c_cflag & FRAME_BITS;
  serial_line_settings(t, params);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) {
    // A device that cannot have the frame (a pseudo-terminal keeps 8 data
    // bits and no parity, and the C library then refuses every set-up after
    // the first) is set up as far as it goes: the rest of the line, with the
    // frame it has.
    if (errno != EINVAL) return false;
    t.c_cflag = (t.c_cflag & ~FRAME_BITS) | device_frame;
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  }
  baud_ = BAUDS[(params >> 5) & 0x07];
  // Start bit, 5 to 8 data bits, parity bit, 1 or 2 stop bits.
  bits_per_byte_ = 1 + 5 + (params & 0x03) + ((params & 0x08) ? 1 : 0) + ((params & 0x04) ? 2 : 1);
  return true;
}

int LinuxSerial::break_count() {
#ifdef TIOCGICOUNT
  serial_icounter_struct counts{};
  if (is_tty_ && ioctl(fd_, TIOCGICOUNT, &counts) == 0) return counts.brk;
#endif
  return 0;
}

bool LinuxSerial::transmitter_empty() {
#ifdef TIOCSERGETLSR
  unsigned int lsr = 0;
  if (is_tty_ && ioctl(fd_, TIOCSERGETLSR, &lsr) == 0) return (lsr & TIOCSER_TEMT) != 0;
#endif
  return true;  // the driver does not tell
}

void LinuxSerial::send(uint8_t byte) {
  // After one byte was not taken, the rest of the block is lost at once
  // rather than each byte waiting its own bound.
  if (fd_ < 0 || timed_out_) return;
  auto deadline = DeviceClock::now() + byte_timeout_;
  int error = 0;
  switch (write_byte_bounded(fd_, byte, deadline, wait_, false, &error)) {
    case ByteWrite::written: bytes_pending_++; break;
    case ByteWrite::timed_out:
      timed_out_ = true;
      fault("took no byte within " + duration_text(byte_timeout_));
      break;
    case ByteWrite::failed:
      timed_out_ = true;
      fault(std::strerror(error));
      break;
    case ByteWrite::key_waiting: break;
  }
}

void LinuxSerial::modem_control(uint8_t lines) {
  if (fd_ < 0 || !is_tty_) return;
  int up = 0;
  int down = 0;
  ((lines & MODEM_DTR) ? up : down) |= TIOCM_DTR;
  ((lines & MODEM_RTS) ? up : down) |= TIOCM_RTS;
  // A device without modem lines refuses both; that is not a fault.
  if (up) ioctl(fd_, TIOCMBIS, &up);
  if (down) ioctl(fd_, TIOCMBIC, &down);
}

uint8_t LinuxSerial::modem_status() {
  if (fd_ < 0) return 0;
  if (!is_tty_) return LINES_UP;
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) {
    // ENOTTY or EINVAL: a terminal without modem lines, a pseudo-terminal.
    return (errno == ENOTTY || errno == EINVAL) ? LINES_UP : 0;
  }
  uint8_t status = 0;
  if (lines & TIOCM_CTS) status |= MODEM_CTS;
  if (lines & TIOCM_DSR) status |= MODEM_DSR;
  return status;
}

void LinuxSerial::drain() {
  long pending = bytes_pending_;
  bytes_pending_ = 0;
  if (fd_ < 0 || !is_tty_ || pending == 0) return;
  auto deadline = DeviceClock::now() + line_time(pending) + DRAIN_MARGIN;
  for (;;) {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
    if (queued == 0 && transmitter_empty()) return;
    auto now = DeviceClock::now();
    if (now >= deadline) return;
    // The kernel tells no one when its queue is empty: the wait lasts about
    // as long as the queued bytes take on the line.
    auto until = now + std::max<std::chrono::milliseconds>(line_time(queued), DRAIN_POLL);
    wait_.wait(-1, 0, std::min(until, deadline), false);
  }
}

std::chrono::milliseconds LinuxSerial::line_time(long bytes) const {
  return std::chrono::milliseconds(bytes * bits_per_byte_ * 1000 / baud_);
}

}  // namespace tutor
