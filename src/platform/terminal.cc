// The terminal platform: takes the terminal over, wires its parts, and gives it back.
//
// ncurses sets the terminal's modes up and takes them down. The parts:
// terminal_caps (the terminfo table), terminal_signals (the handlers),
// terminal_input (keys and waits), terminal_glyphs and terminal_draw.
#include "platform/terminal.h"

#include <curses.h>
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

#include "platform/terminal_input.h"
#include "platform/terminal_signals.h"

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

TerminalPlatform::TerminalPlatform()
    : printer_(device_path("TUTOR_LPT1", "/dev/lp0"), *this),
      serial_(device_path("TUTOR_COM1", "/dev/ttyS0"), *this) {
  shown_.fill(UNKNOWN);
}

TerminalPlatform::~TerminalPlatform() { restore_terminal(); }

bool TerminalPlatform::start(std::string* problem) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *problem = "standard input and output must be a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    *problem = "the terminal type is not known: TERM is not set";
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
    *problem = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    *problem = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  // Before ncurses starts, so that it leaves these signals to us.
  install_handlers();

  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    *problem = std::string("the terminal type \"") + term + "\" is not supported";
    return false;
  }
  set_term(screen_);
  caps_.load();
  if (caps_[Cap::cup] == nullptr) {
    endwin();
    *problem = std::string("the terminal type \"") + term + "\" cannot place the cursor";
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keys are read and decoded here: ncurses would poll once more for each.
  key_bytes_.set_utf8(utf8_);
  key_bytes_.set_sequences(terminal_key_sequences());

  // The tty's output processing: ncurses leaves it on, and with ONLCR a line
  // feed also returns the carriage. Where it turns carriage returns or line
  // feeds into something else, cursor moves do without both.
  termios out_modes{};
  if (tcgetattr(STDOUT_FILENO, &out_modes) == 0 && (out_modes.c_oflag & OPOST)) {
    lf_returns_ = (out_modes.c_oflag & ONLCR) != 0;
    if (out_modes.c_oflag & (OCRNL | ONLRET)) caps_[Cap::cr] = caps_[Cap::cud1] = nullptr;
  }
  has_alternate_screen_ = caps_[Cap::smcup] != nullptr;

  const char* no_color = std::getenv("NO_COLOR");
  int colors = caps_.colors;
  if ((no_color != nullptr && *no_color != '\0') || colors < 8 || caps_[Cap::setaf] == nullptr ||
      caps_[Cap::setab] == nullptr) {
    color_mode_ = ColorMode::monochrome;
    equipment_ = EQUIPMENT_MONOCHROME;
  } else {
    color_mode_ = colors >= 16 ? ColorMode::sixteen : ColorMode::eight;
    equipment_ = EQUIPMENT_COLOR_80;
  }

  prepare_crash_bytes();
  terminal_taken = 1;
  // ncurses clears the screen and sends what it keeps for its first update;
  // from here on only this class draws.
  doupdate();
  cursor_known_ = true;
  cur_row_ = 0;
  cur_col_ = 0;
  cursor_shown_ = true;
  rendition_known_ = false;
  read_terminal_size();

  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  struct tm local {};
  localtime_r(&real.tv_sec, &local);
  start_local_ns_ =
      ((static_cast<int64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) *
          1'000'000'000 +
      real.tv_nsec;
  start_mono_ns_ = monotonic_ns();

#ifdef TUTOR_TRACE
  if (const char* trace = std::getenv("TUTOR_TRACE"); trace != nullptr && *trace != '\0')
    trace_fd_ = open(trace, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
#endif
  active_ = true;
  return true;
}

void TerminalPlatform::prepare_crash_bytes() {
  std::string bytes;
  append_cap_to(bytes, caps_[Cap::sgr0]);
  // The scrolling region is kept set while the tutorial runs.
  if (caps_[Cap::csr] != nullptr && term_rows_ > 0)
    append_cap_to(bytes, cap_param(caps_[Cap::csr], 0, term_rows_ - 1));
  append_cap_to(bytes, caps_[Cap::cnorm]);
  append_cap_to(bytes, caps_[Cap::rmkx]);
  append_cap_to(bytes, caps_[Cap::rmcup]);
  set_crash_bytes(bytes);
}

void TerminalPlatform::restore_terminal() {
  if (!active_) return;
  active_ = false;
  out_.clear();
  rendition_known_ = false;
  append_cap(caps_[Cap::sgr0]);
  reset_region(true);
  // Without an alternate screen the tutorial's text would stay behind.
  if (!has_alternate_screen_) append_cap(caps_[Cap::clear]);
  // ncurses believes the cursor stands at the top left; put it there, so that
  // its own last moves land where it means them to.
  append_cap(cap_param(caps_[Cap::cup], 0, 0));
  append_cap(caps_[Cap::cnorm]);
  flush_output();
  endwin();
  terminal_taken = 0;
  if (trace_fd_ >= 0) {
    close(trace_fd_);
    trace_fd_ = -1;
  }
}

void TerminalPlatform::write_stdout(std::string_view text) {
  write_all(STDOUT_FILENO, text.data(), text.size());
}

void TerminalPlatform::end_program(int status) {
  restore_terminal();
  std::exit(status);
}

uint32_t TerminalPlatform::time_of_day() {
  int64_t ns = start_local_ns_ + (monotonic_ns() - start_mono_ns_);
  return static_cast<uint32_t>((ns / NS_PER_HUNDREDTH) % DAY);
}

void TerminalPlatform::bell() {
  if (!active_) return;
  if (caps_[Cap::bel] != nullptr)
    append_cap(caps_[Cap::bel]);
  else
    out_ += '\a';
}
// --- Signals. ---

void TerminalPlatform::service_signals() {
  if (pending_termination) {
    int sig = pending_termination;
    restore_terminal();
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
  }
  if (!active_) return;
  if (pending_stop) {
    pending_stop = 0;
    suspend();
  }
  if (pending_continue) {
    // Whoever had the terminal while we were stopped may have changed it.
    pending_continue = 0;
    reset_prog_mode();
    must_clear_ = true;
    read_terminal_size();
  }
  if (pending_resize) {
    pending_resize = 0;
    read_terminal_size();
  }
}

void TerminalPlatform::suspend() {
  append_cap(caps_[Cap::sgr0]);
  reset_region(true);
  append_cap(caps_[Cap::cnorm]);
  flush_output();
  endwin();
  terminal_taken = 0;
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stopped here until continued
  note_signal_again(SIGTSTP);
  terminal_taken = 1;
  doupdate();  // back to the program's modes and screen
  cursor_known_ = false;
  cursor_shown_ = true;
  rendition_known_ = false;
  must_clear_ = true;
  read_terminal_size();
}

void TerminalPlatform::read_terminal_size() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    term_rows_ = ws.ws_row;
    term_cols_ = ws.ws_col;
  } else {
    term_rows_ = LINES;
    term_cols_ = COLS;
  }
  if (screen_ != nullptr && !isendwin()) resize_term(term_rows_, term_cols_);
  too_small_ = term_rows_ < SCREEN_ROWS || term_cols_ < SCREEN_COLS;
  origin_row_ = too_small_ ? 0 : (term_rows_ - SCREEN_ROWS) / 2;
  origin_col_ = too_small_ ? 0 : (term_cols_ - SCREEN_COLS) / 2;
  must_clear_ = true;
  cup_cache_.clear();
  cuf_cache_.clear();
  // A terminal may or may not reset its scrolling region when resized.
  region_top_ = -1;
  region_bottom_ = -1;
  if (screen_ != nullptr) prepare_crash_bytes();
}

void TerminalPlatform::flush_output() {
  if (out_.empty()) return;
  write_all(STDOUT_FILENO, out_.data(), out_.size());
  if (trace_fd_ >= 0) write_all(trace_fd_, out_.data(), out_.size());
  out_.clear();
}

}  // namespace tutor
