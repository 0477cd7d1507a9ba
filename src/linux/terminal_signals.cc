// Signal handlers of the terminal platform: the terminal put back at every end, resize and stop
// noted.
#include "linux/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tutor {

int signal_pipe[2] = {-1, -1};
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_stop = 0;
volatile sig_atomic_t pending_continue = 0;

namespace {

volatile sig_atomic_t terminal_taken = 0;
struct termios modes_to_restore;
// Two copies, so that a handler always finds a whole one while the other is
// prepared anew after a resize. Each is as long as its bytes need: the
// handler reads only the copy in use, so the other may be made larger.
struct RestoreCopy {
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0;
  size_t length = 0;
};
RestoreCopy restore_copies[2];
volatile sig_atomic_t restore_copy = 0;
int restore_output = -1;  // the terminal's output without blocking, or -1
// The device faults' reasons, kept as the restore bytes are.
RestoreCopy exit_copies[2];
volatile sig_atomic_t exit_copy = 0;
int exit_output = -1;  // standard error without blocking, or -1
volatile sig_atomic_t child_to_end = 0;

// Their default ends the process, and a handler sends them on to it.
constexpr int ENDING_SIGNALS[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
// A crash goes on to whoever handled it before (a sanitizer's report, say).
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGSYS, SIGTRAP};
struct sigaction previous_crash_action[NSIG];

void note_signal(int sig) {
  int saved_errno = errno;
  if (sig == SIGWINCH) {
    pending_resize = 1;
  } else if (sig == SIGTSTP) {
    pending_stop = 1;
  } else if (sig == SIGCONT) {
    pending_continue = 1;
  }
  if (signal_pipe[1] >= 0) {
    char byte = 0;
    ssize_t ignored = write(signal_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

// Writes all of `bytes` to `fd`, in as many writes as it takes; false where
// it takes no more (the descriptor does not block).
bool write_whole(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

void end_child() {
  if (child_to_end > 0) {
    kill(-static_cast<pid_t>(child_to_end), SIGKILL);  // its group, with what it started
    kill(static_cast<pid_t>(child_to_end), SIGKILL);
  }
  child_to_end = 0;
}

// Copies `bytes` into the copy not in use and makes it the one in use.
void set_copy(RestoreCopy (&copies)[2], volatile sig_atomic_t& in_use, std::string_view bytes) {
  RestoreCopy& next = copies[1 - in_use];
  if (next.capacity < bytes.size()) {
    next.bytes = std::make_unique<char[]>(bytes.size());
    next.capacity = bytes.size();
  }
  if (!bytes.empty()) std::memcpy(next.bytes.get(), bytes.data(), bytes.size());
  next.length = bytes.size();
  std::atomic_signal_fence(std::memory_order_release);
  in_use = 1 - in_use;
}

// The child ended, the terminal back, the reasons told, then the signal's
// default action: the end by it.
void on_ending(int sig) {
  end_child();
  put_terminal_back();
  const RestoreCopy& told = exit_copies[exit_copy];
  std::atomic_signal_fence(std::memory_order_acquire);
  if (told.length > 0)
    write_whole(exit_output >= 0 ? exit_output : STDERR_FILENO, told.bytes.get(), told.length);
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(sig, &by_default, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void on_crash(int sig) {
  end_child();
  put_terminal_back();
  sigaction(sig, &previous_crash_action[sig], nullptr);
  raise(sig);
}

struct sigaction noting() {
  struct sigaction note {};
  note.sa_handler = note_signal;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_RESTART;
  return note;
}

bool ignored(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void install_handlers() {
  // One ending at a time: the others wait while a handler puts the terminal back.
  struct sigaction ending {};
  ending.sa_handler = on_ending;
  sigemptyset(&ending.sa_mask);
  for (int sig : ENDING_SIGNALS) sigaddset(&ending.sa_mask, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) sigaddset(&ending.sa_mask, sig);
  for (int sig : ENDING_SIGNALS)
    if (!ignored(sig)) sigaction(sig, &ending, nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
    if (!ignored(sig)) sigaction(sig, &ending, nullptr);

  struct sigaction note = noting();
  sigaction(SIGWINCH, &note, nullptr);
  sigaction(SIGTSTP, &note, nullptr);
  sigaction(SIGCONT, &note, nullptr);

  struct sigaction crash {};
  crash.sa_handler = on_crash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : CRASH_SIGNALS) sigaction(sig, &crash, &previous_crash_action[sig]);

  // A reader gone and a file at its size limit are device faults: the write
  // fails (EPIPE, EFBIG) and the run goes on.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void note_signal_again(int sig) {
  struct sigaction note = noting();
  sigaction(sig, &note, nullptr);
}

void drain_signal_pipe() {
  char drain[64];
  while (read(signal_pipe[0], drain, sizeof drain) > 0) {
  }
}

void set_saved_modes(const termios& modes) { modes_to_restore = modes; }
const termios& saved_modes() { return modes_to_restore; }

void set_restore_bytes(std::string_view bytes) { set_copy(restore_copies, restore_copy, bytes); }

void set_exit_text(std::string_view text) { set_copy(exit_copies, exit_copy, text); }

void open_exit_output() {
  // A regular file is written at its end through the program's own
  // descriptor (a description of its own would write from its start); a
  // pipe or a terminal through one that does not block.
  struct stat st;
  if (exit_output >= 0 || (fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode))) return;
  exit_output = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void set_child_to_end(pid_t pid) { child_to_end = pid; }

void open_restore_output() {
  // A file description of its own, so that not blocking is no change to the
  // one the program (and the shell after it) writes through.
  if (restore_output < 0)
    restore_output = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void mark_terminal_taken() { terminal_taken = 1; }

void put_terminal_back() {
  if (!terminal_taken) return;
  terminal_taken = 0;
  int saved_errno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes_to_restore);
  const RestoreCopy& copy = restore_copies[restore_copy];
  std::atomic_signal_fence(std::memory_order_acquire);
  // A terminal that takes no output now has its waiting output dropped.
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  if (poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT)) tcflush(STDOUT_FILENO, TCOFLUSH);
  int fd = restore_output >= 0 ? restore_output : STDOUT_FILENO;
  if (!write_whole(fd, copy.bytes.get(), copy.length)) {
    tcflush(STDOUT_FILENO, TCOFLUSH);
    write_whole(fd, copy.bytes.get(), copy.length);
  }
  errno = saved_errno;
}

}  // namespace tutor
