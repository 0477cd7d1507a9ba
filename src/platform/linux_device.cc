// Device paths from the environment, and the bounded byte write both ports use.
#include "platform/linux_device.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace tutor {

namespace {
// Long enough not to spin, short next to a byte's time on a printer.
constexpr std::chrono::milliseconds RETRY_SLEEP{5};
}  // namespace

bool (*device_wait_cancelled)() = nullptr;

std::string device_path(const char* env_name, const char* fallback) {
  const char* value = std::getenv(env_name);
  if (value && *value) return value;
  return fallback;
}

bool is_programs_terminal(int fd) {
  struct stat device;
  if (fstat(fd, &device) != 0) return false;
  for (int own : {STDIN_FILENO, STDOUT_FILENO}) {
    struct stat st;
    if (fstat(own, &st) != 0) continue;
    if (S_ISCHR(device.st_mode) && S_ISCHR(st.st_mode) && device.st_rdev == st.st_rdev) return true;
    if (device.st_dev == st.st_dev && device.st_ino == st.st_ino) return true;
  }
  // /dev/tty is a device of its own that stands for the controlling
  // terminal; only that terminal tells its session.
  return isatty(fd) == 1 && tcgetsid(fd) != -1;
}

ByteWrite write_byte_bounded(int fd, unsigned char byte, std::chrono::milliseconds bound,
                             int* error) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    ssize_t n = ::write(fd, &byte, 1);
    if (n == 1) return ByteWrite::written;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      if (error) *error = errno;
      return ByteWrite::failed;
    }
    // Would block (or took nothing): wait a little and try again.
    if (std::chrono::steady_clock::now() >= deadline) return ByteWrite::timed_out;
    if (device_wait_cancelled && device_wait_cancelled()) return ByteWrite::timed_out;
    std::this_thread::sleep_for(RETRY_SLEEP);
  }
}

}  // namespace tutor
