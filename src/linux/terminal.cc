// The terminal platform: takes the terminal over, wires its parts, and gives it back.
//
// The terminal's description comes from terminfo alone; the modes are set
// here and put back by terminal_signals, at every end. The parts:
// terminfo (the capability table), terminal_signals (the handlers),
// terminal_input (keys and waits); the drawing and the key decoder are the screen layer's.
#include "linux/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <tuple>

#include "linux/terminal_input.h"
#include "linux/terminal_signals.h"
#include "platform/shown_text.h"

namespace tutor {

namespace {

void write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      return;  // the terminal is gone; nothing to show it on
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace

TerminalPlatform::TerminalPlatform() : ports_(*this) {
  term_.unknown_rows = ALL_ROWS;
  // What a signal that ends the run ends and tells, kept ready.
  ports_.on_change([this] {
    set_child_to_end(ports_.print_command());
    prepare_exit_text();
  });
}

TerminalPlatform::~TerminalPlatform() { restore_terminal(); }

bool TerminalPlatform::start(std::string* problem) {
  termios modes{};
  if (!read_terminal_modes(modes, problem) || !load_description(problem) ||
      !prepare_signals(problem))
    return false;
  key_bytes_.set_utf8(utf8_);
  key_bytes_.set_sequences(terminal_key_sequences());
  make_raw_modes(modes);
  choose_colors();
  make_draw_caps();
  read_terminal_size();
  take_terminal(true);
  start_clock();
#ifdef TUTOR_TRACE
  if (const char* trace = std::getenv("TUTOR_TRACE"); trace != nullptr && *trace != '\0')
    trace_fd_ = open(trace, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
#endif
  active_ = true;
  return true;
}

bool TerminalPlatform::read_terminal_modes(termios& modes, std::string* problem) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *problem = "standard input and output must be a terminal";
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &modes) != 0) {
    *problem = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  set_saved_modes(modes);
  return true;
}

bool TerminalPlatform::load_description(std::string* problem) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    *problem = "the terminal type is not known: TERM is not set";
    return false;
  }
  std::string type = "\"" + shown_text(term) + "\"";
  bool missing = false;
  if (!set_up_terminal_description(STDOUT_FILENO, &missing)) {
    if (missing)
      *problem = "no terminfo entry was found for the terminal type " + type +
                 ".\nInstall the entries of more terminals (apt install ncurses-term), or start "
                 "tutor with TERM=xterm-256color, which every terminal of today understands.";
    else
      *problem = "the terminal type " + type + " is not supported";
    return false;
  }
  load_terminal_caps(caps_);
  if (caps_[Cap::cup] == nullptr) {
    *problem = "the terminal type " + type + " cannot place the cursor";
    return false;
  }
  has_alternate_screen_ = caps_[Cap::smcup] != nullptr;
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  return true;
}

bool TerminalPlatform::prepare_signals(std::string* problem) {
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    *problem = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  install_handlers();
  open_restore_output();
  open_exit_output();
  return true;
}

// Raw input, but the terminal's own keys of interrupt, quit and suspend
// still send their signals. Ctrl-S and Ctrl-Q are keys of the tutorial, not
// flow control. Output processing stays as it was: with ONLCR a line feed
// also returns the carriage; where it turns carriage returns or line feeds
// into something else, cursor moves do without both.
void TerminalPlatform::make_raw_modes(const termios& modes) {
  raw_modes_ = modes;
  raw_modes_.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw_modes_.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  raw_modes_.c_lflag |= ISIG;
  raw_modes_.c_cc[VMIN] = 1;
  raw_modes_.c_cc[VTIME] = 0;
  if (modes.c_oflag & OPOST) {
    lf_returns_ = (modes.c_oflag & ONLCR) != 0;
    if (modes.c_oflag & (OCRNL | ONLRET)) caps_[Cap::cr] = caps_[Cap::cud1] = nullptr;
  }
}

void TerminalPlatform::choose_colors() {
  const char* no_color = std::getenv("NO_COLOR");
  int colors = caps_.colors;
  if ((no_color != nullptr && *no_color != '\0') || colors < 8 || caps_[Cap::setaf] == nullptr ||
      caps_[Cap::setab] == nullptr) {
    color_mode_ = ColorMode::monochrome;
    equipment_ = EQUIPMENT_MONOCHROME;
  } else {
    // A direct-colour terminal takes the PC's colours by their red, green
    // and blue; it would read a palette number as one of them.
    if (caps_.direct_color)
      color_mode_ = ColorMode::direct;
    else
      color_mode_ = colors >= 16 ? ColorMode::sixteen : ColorMode::eight;
    equipment_ = EQUIPMENT_COLOR_80;
  }
}

// time_of_day carries the local time of now on by the monotonic clock.
void TerminalPlatform::start_clock() {
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  struct tm local {};
  localtime_r(&real.tv_sec, &local);
  start_local_ns_ =
      ((static_cast<int64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) *
          1'000'000'000 +
      real.tv_nsec;
  start_mono_ns_ = monotonic_ns();
}

void TerminalPlatform::take_terminal(bool enter_screen) {
  // Marked first: a signal from here on finds the terminal to put back.
  mark_terminal_taken();
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes_);
  if (enter_screen) {
    append_cap(caps_[Cap::smcup]);
    term_.cursor_shown = true;
  }
  append_cap(caps_[Cap::smkx]);
  flush_output();
  // Whoever had the terminal before may have left anything on it.
  terminal_unknown();
}

void TerminalPlatform::prepare_restore_bytes() {
  std::string bytes;
  append_cap_to(bytes, caps_[Cap::sgr0]);
  // The scrolling region is kept set while the tutorial runs.
  if (caps_[Cap::csr] != nullptr && term_rows_ > 0)
    append_cap_to(bytes, cap_param(caps_[Cap::csr], 0, term_rows_ - 1));
  // Without an alternate screen the tutorial's text would stay behind.
  if (!has_alternate_screen_) append_cap_to(bytes, caps_[Cap::clear]);
  append_cap_to(bytes, caps_[Cap::cnorm]);
  // The terminal's own cursor shape, where the tutorial may have set another.
  if (caps_[Cap::Ss] != nullptr)
    append_cap_to(bytes, caps_[Cap::Se] != nullptr ? caps_[Cap::Se] : cap_param(caps_[Cap::Ss], 0));
  append_cap_to(bytes, caps_[Cap::rmkx]);
  append_cap_to(bytes, caps_[Cap::rmcup]);
  restore_bytes_ = bytes;
  set_restore_bytes(restore_bytes_);
}

void TerminalPlatform::restore_terminal() {
  if (!active_) return;
  active_ = false;
  out_.clear();
  put_terminal_back();
  if (trace_fd_ >= 0) {
    write_all(trace_fd_, restore_bytes_.data(), restore_bytes_.size());
    close(trace_fd_);
    trace_fd_ = -1;
  }
}

void TerminalPlatform::write_stdout(std::string_view text) {
  write_all(STDOUT_FILENO, text.data(), text.size());
}

void TerminalPlatform::end_program(int status) {
  // A run can end while the print command works (an internal error, say).
  ports_.end_print_command();
  restore_terminal();
  tell_device_faults();
  std::exit(status);
}

void TerminalPlatform::tell_device_faults() {
  set_exit_text("");  // told here, not again by a signal
  write_stderr(ports_.exit_text(program_));
}

void TerminalPlatform::prepare_exit_text() { set_exit_text(ports_.exit_text(program_)); }

uint32_t TerminalPlatform::time_of_day() {
  int64_t ns = start_local_ns_ + (monotonic_ns() - start_mono_ns_);
  return static_cast<uint32_t>((ns / NS_PER_HUNDREDTH) % HUNDREDTHS_PER_DAY);
}

// Queued with the drawing and sent by the next present(), which comes before
// every wait, for a key or for a device: a bell rung during a printout sounds
// while the printer holds the program. (Sent at once, it would come before
// the menu drops the keys typed ahead, and a key typed at the bell be lost.)
//
// A burst of keys that each beep rings once in a while (bell_gate.h).
void TerminalPlatform::bell() {
  if (!active_ || !bell_gate_.ring(monotonic_ns())) return;
  if (caps_[Cap::bel] != nullptr)
    append_cap(caps_[Cap::bel]);
  else
    out_ += '\a';
}
// --- Signals. ---

void TerminalPlatform::service_signals() {
  if (!active_) return;
  if (pending_stop) {
    pending_stop = 0;
    suspend();
  }
  if (pending_continue) {
    // Whoever had the terminal while we were stopped may have changed its
    // modes and contents; the alternate screen was not left.
    pending_continue = 0;
    take_terminal(false);
    read_terminal_size();
  }
  if (pending_resize) {
    // A signal that leaves the size as it was changes nothing shown.
    pending_resize = 0;
    if (measure_terminal() != std::pair(term_rows_, term_cols_)) read_terminal_size();
  }
}

void TerminalPlatform::suspend() {
  out_.clear();
  put_terminal_back();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stopped here until continued
  // The SIGCONT that continued us is served by taking the terminal here.
  pending_continue = 0;
  note_signal_again(SIGTSTP);
  take_terminal(true);
  read_terminal_size();
}

std::pair<int, int> TerminalPlatform::measure_terminal() const {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    return {ws.ws_row, ws.ws_col};
  // The size the terminal's description gives, or the common one.
  return {caps_.lines > 0 ? caps_.lines : 24, caps_.cols > 0 ? caps_.cols : 80};
}

void TerminalPlatform::read_terminal_size() {
  std::tie(term_rows_, term_cols_) = measure_terminal();
  too_small_ = term_rows_ < SCREEN_ROWS - 1 || term_cols_ < SCREEN_COLS;
  origin_row_ = too_small_ || term_rows_ < SCREEN_ROWS ? 0 : (term_rows_ - SCREEN_ROWS) / 2;
  origin_col_ = too_small_ ? 0 : (term_cols_ - SCREEN_COLS) / 2;
  terminal_resized();
  prepare_restore_bytes();
}

void TerminalPlatform::flush_output() {
  if (out_.empty()) return;
  write_all(STDOUT_FILENO, out_.data(), out_.size());
  if (trace_fd_ >= 0) write_all(trace_fd_, out_.data(), out_.size());
  out_.clear();
}

}  // namespace tutor
