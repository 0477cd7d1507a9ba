// Signal handlers of the terminal platform: termination, resize and stop noted, crashes restored.
#include "platform/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace tutor {

int signal_pipe[2] = {-1, -1};
volatile sig_atomic_t pending_termination = 0;
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_stop = 0;
volatile sig_atomic_t pending_continue = 0;
volatile sig_atomic_t terminal_taken = 0;
struct termios saved_modes;

namespace {

// Two copies, so that the handler always finds a whole one while the other
// is prepared anew after a resize.
char crash_bytes[2][256];
size_t crash_length[2] = {0, 0};
volatile sig_atomic_t crash_copy = 0;

constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};
struct sigaction previous_crash_action[NSIG];

void note_signal(int sig) {
  int saved_errno = errno;
  if (sig == SIGWINCH) {
    pending_resize = 1;
  } else if (sig == SIGTSTP) {
    pending_stop = 1;
  } else if (sig == SIGCONT) {
    pending_continue = 1;
  } else if (!pending_termination) {
    pending_termination = sig;
  }
  if (signal_pipe[1] >= 0) {
    char byte = 0;
    ssize_t ignored = write(signal_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

// Only async-signal-safe calls: the terminal back as it was, then the crash
// goes on to whoever handled it before (the default: death by the signal).
void on_crash(int sig) {
  if (terminal_taken) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    int copy = crash_copy;
    ssize_t ignored = write(STDOUT_FILENO, crash_bytes[copy], crash_length[copy]);
    (void)ignored;
  }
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

}  // namespace

void install_handlers() {
  struct sigaction note = noting();
  // A termination signal ignored by whoever started us (nohup, say) stays
  // ignored; the others end the run through the wait functions.
  for (int sig : TERMINATION_SIGNALS) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler != SIG_IGN) sigaction(sig, &note, nullptr);
  }
  sigaction(SIGWINCH, &note, nullptr);
  sigaction(SIGTSTP, &note, nullptr);
  sigaction(SIGCONT, &note, nullptr);

  struct sigaction crash {};
  crash.sa_handler = on_crash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : CRASH_SIGNALS) sigaction(sig, &crash, &previous_crash_action[sig]);

  signal(SIGPIPE, SIG_IGN);
}

void note_signal_again(int sig) {
  struct sigaction note = noting();
  sigaction(sig, &note, nullptr);
}

void set_crash_bytes(std::string_view bytes) {
  int next = 1 - crash_copy;
  crash_length[next] = std::min(bytes.size(), sizeof crash_bytes[next]);
  std::memcpy(crash_bytes[next], bytes.data(), crash_length[next]);
  std::atomic_signal_fence(std::memory_order_release);
  crash_copy = next;
}

void drain_signal_pipe() {
  char drain[64];
  while (read(signal_pipe[0], drain, sizeof drain) > 0) {
  }
}

}  // namespace tutor
