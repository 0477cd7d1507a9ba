// Device paths from the environment, the program's terminal refused, the byte write that waits.
#include "linux/linux_device.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/shown_text.h"

namespace tutor {

namespace {
// A device whose poll() says it can take a byte when it cannot (the
// parallel-port driver has no poll of its own) is tried again this often.
constexpr std::chrono::milliseconds RETRY_WITHOUT_POLL{10};

int ms_until(DeviceClock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - DeviceClock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}
}  // namespace

std::string device_path(const char* env_name, const char* fallback) {
  const char* value = std::getenv(env_name);
  if (value && *value) return value;
  return fallback;
}

bool is_character_device(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

bool at_file_size_limit(int fd) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<rlim_t>(st.st_size) >= limit.rlim_cur;
}

std::string duration_text(std::chrono::milliseconds time) {
  long long ms = time.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

void DeviceFaults::note(const std::string& reason) {
  std::string shown = shown_text(reason);
  if (std::find(reasons_.begin(), reasons_.end(), shown) != reasons_.end()) return;
  reasons_.push_back(std::move(shown));
  if (changed_) changed_();
}

std::string DeviceFaults::told(std::string_view program) const {
  std::string text;
  for (const std::string& reason : reasons_) text += std::string(program) + ": " + reason + "\n";
  return text;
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

DeviceWait::Wake DeviceOnlyWait::wait(int fd, short events, DeviceClock::time_point deadline,
                                      bool /*keys_end_it*/) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, ms_until(deadline));
    if (n > 0) return Wake::ready;
    if (n == 0 || errno != EINTR) return Wake::timed_out;
  }
}

ByteWrite write_byte_bounded(int fd, unsigned char byte, DeviceClock::time_point deadline,
                             DeviceWait& wait, bool keys_end_it, int* error) {
  bool said_ready = false;  // the last wait ended with the device ready
  bool poll_tells = true;   // ready means a write goes through
  for (;;) {
    ssize_t n = ::write(fd, &byte, 1);
    if (n == 1) return ByteWrite::written;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      if (error) *error = errno;
      return ByteWrite::failed;
    }
    if (said_ready) poll_tells = false;
    auto now = DeviceClock::now();
    if (now >= deadline) return ByteWrite::timed_out;
    DeviceWait::Wake wake =
        poll_tells ? wait.wait(fd, POLLOUT, deadline, keys_end_it)
                   : wait.wait(-1, 0, std::min(deadline, now + RETRY_WITHOUT_POLL), keys_end_it);
    if (wake == DeviceWait::Wake::key) return ByteWrite::key_waiting;
    said_ready = wake == DeviceWait::Wake::ready;
  }
}

}  // namespace tutor
