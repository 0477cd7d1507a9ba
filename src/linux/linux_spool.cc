// LPT1 through the print spooler: the printout written to a private file and handed to lp.
#include "linux/linux_spool.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace tutor {

namespace {

constexpr const char PRINT_COMMAND[] = "lp";
constexpr const char NO_PRINT_COMMAND[] =
    "printer: no print command \"lp\": install cups-client, or set TUTOR_LPT1";
// The descriptor lp reads the printout from, and the name it is given.
constexpr int PRINTOUT_FD = 3;
constexpr const char PRINTOUT_NAME[] = "/dev/fd/3";
// What is kept of lp's words; the rest is read and dropped.
constexpr size_t OUTPUT_KEPT = 4096;
// How often an lp that has closed its output is looked at until it ends.
constexpr std::chrono::milliseconds END_POLL{10};
// How long the spooler's address may take to take a connection when lp
// failed and the reason is looked for.
constexpr int PROBE_MS = 1000;
constexpr const char DEFAULT_IPP_PORT[] = "631";

// The executable `name` in PATH's absolute folders (a relative one would make
// the program's folder choose it), or empty.
std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder[0] != '/') continue;
    std::string candidate = folder + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

// A file of the printout that no other program can open, and that is gone
// when the last descriptor of it is closed. Kept clear of the descriptors
// lp is given.
int open_private_file(std::string* problem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without nameless files: a named one, removed at once.
    std::string name = folder + "/tutor-print.XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
  }
  if (fd < 0) {
    *problem = folder + ": " + std::strerror(errno);
    return -1;
  }
  int high = fcntl(fd, F_DUPFD_CLOEXEC, PRINTOUT_FD + 1);
  ::close(fd);
  if (high < 0) *problem = std::strerror(errno);
  return high;
}

bool write_whole(int fd, std::string_view bytes, int* error) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The environment lp runs in: ours, its messages in the plain locale, so
// that its words are read alike everywhere.
std::vector<std::string> print_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; e++) {
    if (std::strncmp(*e, "LC_ALL=", 7) == 0) continue;
    env.emplace_back(*e);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  p.reserve(strings.size() + 1);
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// lp's words as one line: its lines without their blanks at either end,
// joined with "; ".
std::string one_line(std::string_view output) {
  std::string line;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view part = output.substr(start, end - start);
    start = end + 1;
    size_t first = part.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    part = part.substr(first, part.find_last_not_of(" \t\r") - first + 1);
    if (!line.empty()) line += "; ";
    line += part;
  }
  return line;
}

// Why the spooler at `address` takes no connection, or empty where it does
// or cannot be told: lp's own words then say "no default destination".
std::string unreachable_reason(const std::string& address) {
  if (address.empty()) return "";
  int error = 0;
  if (address[0] == '/') {
    struct stat st;
    if (::stat(address.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISSOCK(st.st_mode)) return std::strerror(ENOTSOCK);
    sockaddr_un addr{};
    if (address.size() >= sizeof addr.sun_path) return "";
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, address.c_str(), address.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return "";
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EAGAIN)
      error = errno;
    ::close(fd);
    return error != 0 ? std::strerror(error) : "";
  }
  // A host named by its number only: a name would have to be looked up.
  size_t colon = address.rfind(':');
  std::string host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host == "localhost") host = "127.0.0.1";
  int port = std::atoi(address.c_str() + colon + 1);
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v6;
  } else {
    return "";
  }
  int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  if (connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      socklen_t size = sizeof error;
      error = poll(&p, 1, PROBE_MS) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0
                  ? error
                  : 0;
    }
  }
  ::close(fd);
  return error != 0 ? std::strerror(error) : "";
}

}  // namespace

std::string_view spooled_text(std::string_view printout) {
  size_t last = printout.rfind('\f');
  return last == std::string_view::npos ? printout : printout.substr(0, last + 1);
}

std::string receipt_from(std::string_view output) {
  constexpr std::string_view SAID = "request id is ";
  size_t at = output.find(SAID);
  if (at != std::string_view::npos) {
    std::string_view id = output.substr(at + SAID.size());
    id = id.substr(0, id.find_first_of(" \n"));
    size_t dash = id.rfind('-');
    if (dash != std::string_view::npos && dash > 0 && dash + 1 < id.size() &&
        std::all_of(id.begin() + static_cast<long>(dash) + 1, id.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      return "Sent to " + std::string(id.substr(0, dash)) + " as job " +
             std::string(id.substr(dash + 1));
  }
  return "Sent to the print spooler";
}

std::string spooler_address() {
  const char* server = std::getenv("CUPS_SERVER");
  if (server == nullptr || *server == '\0') return "";
  std::string address = server;
  if (address[0] == '/') return address;
  // "host:port/version=1.1": the version is lp's business.
  address = address.substr(0, address.find('/'));
  size_t colon = address.rfind(':');
  size_t bracket = address.rfind(']');
  bool has_port = colon != std::string::npos && (bracket == std::string::npos || colon > bracket) &&
                  colon + 1 < address.size();
  if (!has_port) {
    const char* port = std::getenv("IPP_PORT");
    address += std::string(":") + (port != nullptr && *port != '\0' ? port : DEFAULT_IPP_PORT);
  }
  return address;
}

SpoolPrinter::SpoolPrinter(DeviceWait& wait, std::chrono::milliseconds bound)
    : wait_(wait), bound_(bound) {}

void SpoolPrinter::open() {
  close();
  receipt_.clear();
  command_ = find_program(PRINT_COMMAND);
  if (command_.empty()) note_fault(NO_PRINT_COMMAND);
}

uint8_t SpoolPrinter::status() { return command_.empty() ? PRINTER_TIMEOUT : PRINTER_HEALTHY; }

uint8_t SpoolPrinter::output(uint8_t byte) {
  if (command_.empty()) return PRINTER_TIMEOUT;
  job_.add(byte);
  return PRINTER_HEALTHY;
}

uint8_t SpoolPrinter::refused(const std::string& why) {
  note_fault("printer: " + why);
  return PRINTER_IO_ERROR | PRINTER_SELECTED;
}

bool SpoolPrinter::start() {
  std::string problem;
  int file = open_private_file(&problem);
  if (file < 0) {
    refused("no room for the printout: " + problem);
    return false;
  }
  int error = 0;
  if (!write_whole(file, spooled_text(job_.text()), &error)) {
    ::close(file);
    refused("the printout could not be kept for lp: " + std::string(std::strerror(error)));
    return false;
  }
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = errno;
    ::close(file);
    refused("cannot start lp: " + std::string(std::strerror(error)));
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, file, PRINTOUT_FD);
  posix_spawn_file_actions_addclosefrom_np(&actions, PRINTOUT_FD + 1);
  // A session of its own: no controlling terminal to prompt on, and none of
  // the terminal's signals. Every signal back at its default, none blocked.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string title = title_.empty() ? "tutor" : title_;
  std::vector<std::string> args = {PRINT_COMMAND, "-t", title, "-o", "document-format=text/plain",
                                   PRINTOUT_NAME};
  std::vector<std::string> env = print_environment();
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  pid_t pid = 0;
  // A signal that ends the run waits until lp is known to whoever ends it
  // with the run: else it could come between the two, and lp be left behind.
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &all, &before);
  error = posix_spawn(&pid, command_.c_str(), &actions, &attr, argv.data(), envp.data());
  if (error == 0) {
    pid_ = pid;
    if (child_changed_) child_changed_(pid_);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(file);
  if (error != 0) {
    ::close(out[0]);
    refused("cannot start " + command_ + ": " + std::strerror(error));
    return false;
  }
  output_fd_ = out[0];
  fcntl(output_fd_, F_SETFL, O_NONBLOCK);
  output_.clear();
  deadline_ = DeviceClock::now() + bound_;
  return true;
}

bool SpoolPrinter::read_output() {
  char buffer[1024];
  for (;;) {
    ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
    if (n > 0) {
      size_t room = OUTPUT_KEPT - std::min(OUTPUT_KEPT, output_.size());
      output_.append(buffer, std::min(room, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    ::close(output_fd_);
    output_fd_ = -1;
    return false;
  }
}

uint8_t SpoolPrinter::submit() {
  if (command_.empty()) return PRINTER_TIMEOUT;
  if (ended_ != 0) return ended_;
  if (pid_ <= 0 && !start()) {
    ended_ = PRINTER_IO_ERROR | PRINTER_SELECTED;
    return ended_;
  }
  uint8_t status = await();
  if (!(status & PRINTER_KEY_WAITING)) ended_ = status;
  return status;
}

uint8_t SpoolPrinter::await() {
  for (;;) {
    DeviceWait::Wake wake;
    if (output_fd_ >= 0) {
      wake = wait_.wait(output_fd_, POLLIN, deadline_, true);
      if (wake == DeviceWait::Wake::ready) {
        read_output();
        continue;
      }
    } else {
      // lp has closed its output: it is ending.
      int wait_status = 0;
      pid_t gone = waitpid(pid_, &wait_status, WNOHANG);
      if (gone == pid_ || (gone < 0 && errno == ECHILD))
        return finish(gone == pid_ ? wait_status : 0);
      auto now = DeviceClock::now();
      wake = wait_.wait(-1, 0, std::min(deadline_, now + END_POLL), true);
      if (wake == DeviceWait::Wake::timed_out && DeviceClock::now() < deadline_) continue;
    }
    if (wake == DeviceWait::Wake::key) return PRINTER_SELECTED | PRINTER_KEY_WAITING;
    end_child();
    std::string address = spooler_address();
    note_fault("printer: the print spooler did not answer within " + duration_text(bound_) +
               (address.empty() ? "" : " (" + address + ")"));
    return PRINTER_TIMEOUT;
  }
}

uint8_t SpoolPrinter::finish(int wait_status) {
  pid_ = 0;
  if (child_changed_) child_changed_(0);
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) {
    receipt_ = receipt_from(output_);
    job_.clear();
    return PRINTER_HEALTHY;
  }
  std::string said = one_line(output_);
  if (said.empty()) {
    said = WIFSIGNALED(wait_status)
               ? "lp ended by signal " + std::to_string(WTERMSIG(wait_status))
               : "lp failed with exit status " + std::to_string(WEXITSTATUS(wait_status));
  }
  // lp tells a spooler it cannot reach as "no default destination".
  std::string address = spooler_address();
  std::string unreachable = unreachable_reason(address);
  if (!unreachable.empty()) return refused("print spooler " + address + ": " + unreachable);
  return refused(said);
}

void SpoolPrinter::end_child() {
  if (output_fd_ >= 0) ::close(output_fd_);
  output_fd_ = -1;
  if (pid_ <= 0) return;
  // Its process group (it leads one of its own), with anything it started.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  int ignored = 0;
  while (waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
  }
  pid_ = 0;
  if (child_changed_) child_changed_(0);
}

void SpoolPrinter::close() {
  end_child();
  job_.clear();
  command_.clear();
  ended_ = 0;
}

}  // namespace tutor
