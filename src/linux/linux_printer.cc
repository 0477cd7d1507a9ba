// LPT1 on Linux: opening without blocking, the kernel's printer status, bounded byte output.
#include "linux/linux_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace tutor {

namespace {}  // namespace

uint8_t printer_status_from_lp(int lp_status) {
  uint8_t status = 0;
  if (lp_status & LP_PBUSY) status |= PRINTER_NOT_BUSY;  // the port inverts busy
  if (lp_status & LP_PSELECD) status |= PRINTER_SELECTED;
  if (lp_status & LP_POUTPA) status |= PRINTER_OUT_OF_PAPER;
  if (!(lp_status & LP_PERRORP)) status |= PRINTER_IO_ERROR;  // active low
  return status;
}

LinuxPrinter::LinuxPrinter(std::string path, DeviceWait& wait,
                           std::chrono::milliseconds byte_timeout)
    : path_(std::move(path)), wait_(wait), byte_timeout_(byte_timeout) {}

LinuxPrinter::~LinuxPrinter() { close(); }

void LinuxPrinter::open() {
  close();
  // O_NONBLOCK: a named pipe without a reader fails at once instead of
  // waiting, and the parallel-port driver does not refuse an off-line printer.
  int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (!path_.starts_with("/dev/")) flags |= O_CREAT;
  fd_ = ::open(path_.c_str(), flags, 0644);
  if (fd_ >= 0 && is_programs_terminal(fd_)) {
    ::close(fd_);
    fd_ = -1;
    open_fault_ = PRINTER_TIMEOUT;
    fault("the program's own terminal");
    return;
  }
  if (fd_ >= 0) return;
  fault(std::strerror(errno));
  switch (errno) {
    case ENOSPC: open_fault_ = PRINTER_OUT_OF_PAPER; break;
    case EIO: open_fault_ = PRINTER_IO_ERROR; break;
    default:  // missing, no permission, busy, a pipe with no reader
      open_fault_ = PRINTER_TIMEOUT;
      break;
  }
}

uint8_t LinuxPrinter::status() {
  if (fd_ < 0) return open_fault_ ? open_fault_ : PRINTER_TIMEOUT;
  if (timed_out_) return PRINTER_TIMEOUT;
  if (at_file_size_limit(fd_)) {
    fault(std::strerror(EFBIG));
    return PRINTER_OUT_OF_PAPER | PRINTER_SELECTED;
  }
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode)) {
    int lp_status = 0;
    // Only printer drivers know this request; other devices refuse it.
    if (ioctl(fd_, LPGETSTATUS, &lp_status) == 0) {
      uint8_t status = printer_status_from_lp(lp_status);
      if (status & PRINTER_OUT_OF_PAPER) fault("out of paper");
      if (status & PRINTER_IO_ERROR) fault("the printer reports an error");
      return status;
    }
  }
  return PRINTER_HEALTHY;
}

uint8_t LinuxPrinter::output(uint8_t byte) {
  if (fd_ < 0) return open_fault_ ? open_fault_ : PRINTER_TIMEOUT;
  // After one time-out the printer is not waited for again until it is
  // reopened, so a dead printer costs one bound, not one per byte.
  if (timed_out_) return PRINTER_TIMEOUT;
  int error = 0;
  if (!key_came_) byte_deadline_ = DeviceClock::now() + byte_timeout_;
  ByteWrite result = write_byte_bounded(fd_, byte, byte_deadline_, wait_, true, &error);
  key_came_ = result == ByteWrite::key_waiting;
  switch (result) {
    case ByteWrite::written: return PRINTER_HEALTHY;
    case ByteWrite::key_waiting: return PRINTER_SELECTED | PRINTER_KEY_WAITING;  // busy
    case ByteWrite::timed_out:
      timed_out_ = true;
      fault("took no byte within " + duration_text(byte_timeout_));
      return PRINTER_TIMEOUT;
    case ByteWrite::failed: break;
  }
  fault(std::strerror(error));
  // A full device or a file at its size limit is out of paper; a reader
  // gone (EPIPE) and the rest are I/O errors.
  return error == ENOSPC || error == EFBIG ? (PRINTER_OUT_OF_PAPER | PRINTER_SELECTED)
                                           : (PRINTER_IO_ERROR | PRINTER_SELECTED);
}

void LinuxPrinter::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  open_fault_ = 0;
  timed_out_ = false;
  key_came_ = false;
}

}  // namespace tutor
