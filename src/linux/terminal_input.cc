// Key input and waits of the terminal platform: reads key bytes, decodes them, waits in poll().
#include "linux/terminal_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "linux/terminal.h"
#include "linux/terminal_signals.h"
#include "platform/platform.h"
#include "screen/key_intake.h"

namespace tutor {

namespace {

constexpr int ESCAPE_DELAY_MS = 25;
constexpr int64_t ESCAPE_DELAY_NS = int64_t{ESCAPE_DELAY_MS} * 1'000'000;
// While keys keep coming, the screen is shown at least this often, so that
// what the tutorial draws meanwhile is seen, and a bell is heard.
constexpr int64_t SHOW_EVERY_NS = 20'000'000;

}  // namespace

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool TerminalPlatform::key_available() {
  if (active_) {
    // A resize, a return from a stop, and what was drawn are shown also
    // while keys keep coming and no wait for a key comes to show them. The
    // keys are taken first, and with none the screen waits for the wait: a
    // screen that drops the keys typed ahead of it (the menu, a page's start)
    // shows once that is done, so that no key typed at the sight of it is
    // taken for one typed ahead.
    bool signalled = pending_resize || pending_stop || pending_continue;
    service_signals();
    take_in_keys();
    int64_t now = monotonic_ns();
    if (signalled || (!keys_.empty() && now - shown_ns_ >= SHOW_EVERY_NS)) {
      shown_ns_ = now;
      present();
    }
  }
  return !keys_.empty();
}

uint8_t TerminalPlatform::read_key_byte() {
  // The screen is shown before the wait, not before each key typed ahead.
  // Those keys wait in the kernel, where the poll of wait_event sees them at
  // once: there is no need to ask before it.
  for (;;) {
    if (!keys_.empty()) return keys_.pop();
    present();
    if (!active_) exit_program(1);  // no terminal to wait on
    // While the terminal is too small, present() waits and takes keys in;
    // keys the decoder held back for want of room come in without a wait.
    if (keys_.empty()) wait_event(-1);
  }
}

void TerminalPlatform::wait_for_key(uint32_t hundredths) {
  // Until the time of day has moved on by `hundredths`, so that a caller that
  // measures with it always sees its wait end.
  int64_t now = monotonic_ns();
  int64_t deadline = day_clock_.after(now, hundredths);
  for (;;) {
    present();
    if (!active_ || !keys_.empty()) return;
    now = monotonic_ns();
    if (now >= deadline) return;
    // A key already waiting in the kernel ends this poll at once.
    wait_event(static_cast<int>((deadline - now + 999'999) / 1'000'000));
  }
}

bool TerminalPlatform::wait_event(int timeout_ms, int device_fd, short device_events) {
  // Keys the decoder held back come in at once. With no room for keys the
  // terminal is not polled: what it sends waits in the kernel (but for Q at
  // the notice, which is looked for in all that is typed). The start of a
  // longer key is over when the escape delay passes without its rest.
  bool room = keys_.room() > 0;
  bool held_back = (room || notice_shown_) && key_bytes_.held_back();
  bool partial = key_bytes_.waiting() && !key_bytes_.held_back();
  if (held_back)
    timeout_ms = 0;
  else if (partial && (timeout_ms < 0 || timeout_ms > ESCAPE_DELAY_MS))
    timeout_ms = ESCAPE_DELAY_MS;
  int keyboard = room || notice_shown_ ? STDIN_FILENO : -1;
  pollfd fds[4] = {{keyboard, POLLIN, 0},
                   {signal_pipe[0], POLLIN, 0},
                   {device_waiting_ ? -1 : wait_fd_, POLLIN, 0},
                   {device_fd, device_events, 0}};
  int n = poll(fds, 4, timeout_ms);
  if (n < 0) {
    service_signals();
    return false;
  }
  bool device_ready = fds[3].revents != 0;
  if (fds[1].revents & POLLIN) {
    drain_signal_pipe();
  }
  service_signals();
  if (active_ && fds[2].revents != 0) {
    // A descriptor that fails would wake every poll: it is dropped.
    if (fds[2].revents & (POLLERR | POLLNVAL)) wait_fd_ = -1;
    if (wait_ready_) wait_ready_();
  }
  if (!active_) return device_ready;
  if (held_back || (partial && fds[0].revents == 0)) {
    take_in_keys((fds[0].revents & POLLIN) != 0);
    return device_ready;
  }
  if (fds[0].revents == 0) return device_ready;
  // What came, read at once: the poll saw it.
  if (take_in_keys((fds[0].revents & POLLIN) != 0)) {
    empty_reads_ = 0;
    return device_ready;
  }
  // Readable and nothing came: the input has hung up or reached its end.
  int pending = 0;
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) end_on_closed_input();
  if (ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0 && ++empty_reads_ >= 3)
    end_on_closed_input();
  return device_ready;
}

// A terminal's input ends only when the terminal hangs up, and the kernel's
// SIGHUP for that may come after the read that finds it, or never (where the
// terminal is no controlling terminal): the end is the one SIGHUP gives all
// the same, so that the parent always learns the same cause. Where SIGHUP is
// ignored (under nohup) the end is status 1.
void TerminalPlatform::end_on_closed_input() {
  ports_.end_print_command();
  restore_terminal();
  raise(SIGHUP);  // its handler ends the process by it; ignored, it returns
  tell_device_faults();
  std::exit(1);
}

bool TerminalPlatform::take_in_keys(bool ready) {
  // While the notice shows, all that is typed is taken, to be looked at for
  // Q; what is past the keys held is dropped after.
  size_t room = notice_shown_ ? SIZE_MAX / 2 : keys_.room();
  if (room == 0) return false;
  KeyIntake intake(keys_, key_bytes_, room);
  // Keys held back for want of room come first; more is read only once they
  // are all in, so that neither the keys nor the decoder's bytes grow.
  bool came = intake.decode(false) > 0;
  if (!key_bytes_.held_back()) {
    came = TerminalIo::read_key_bytes(ready, key_bytes_) || came;
    intake.decode(false);
  }
  // The start of a longer key: the rest comes at once or it is no key. A
  // string being swallowed goes on as long as its bytes keep coming, taken
  // in here for an escape delay at most; the next call goes on with it.
  int64_t started = monotonic_ns();
  int64_t deadline = started + ESCAPE_DELAY_NS;
  while (intake.awaiting_rest()) {
    int64_t now = monotonic_ns();
    if (now - started >= ESCAPE_DELAY_NS) break;
    int64_t left = deadline - now;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>((left + 999'999) / 1'000'000)) <= 0 ||
        !TerminalIo::read_key_bytes(true, key_bytes_)) {
      intake.decode(true);
      break;
    }
    came = true;
    intake.decode(false);
    deadline = monotonic_ns() + ESCAPE_DELAY_NS;
  }
  intake.end(bell_gate_, monotonic_ns());
  return came;
}

std::vector<TerminalKeys::Sequence> terminal_key_sequences() { return key_sequences(capability); }

}  // namespace tutor
