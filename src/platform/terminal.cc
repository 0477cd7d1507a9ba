// The terminal platform: shows the emulated video memory on an ncursesw terminal and reads its
// keys.
//
// ncurses sets the terminal's modes up and takes them down, and decodes the
// keys (keypad, escape delay). The screen is drawn here from terminfo
// strings: the cells that changed since the last present(), a scroll where
// rows moved, all of it gathered into one write so that the terminal never
// shows half a change.
#include "platform/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "driver/keyboard.h"

namespace tutor {

namespace {

constexpr int ESCAPE_DELAY_MS = 25;
constexpr uint32_t DAY = 8640000;  // hundredths
constexpr int64_t NS_PER_HUNDREDTH = 10'000'000;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to the
// ANSI order of setaf/setab.
constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's glyphs of the cells 0x00-0x1F, and of 0x7F.
const char* const PC_GLYPHS[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                   "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                   "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
const char* const PC_GLYPH_7F = "⌂";
// Stand-ins where the terminal cannot show them.
const char ASCII_GLYPHS[33] = " oOv+++*#o#mfdd*><|!PS_|^v><L-^v";
const char ASCII_GLYPH_7F = '^';

// --- State shared with the signal handlers. ---
int signal_pipe[2] = {-1, -1};
volatile sig_atomic_t pending_termination = 0;  // the signal that asks us to end
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_stop = 0;
volatile sig_atomic_t pending_continue = 0;
// For the crash handler: the modes to put back and the bytes that leave the
// alternate screen and show the cursor, prepared while all was well.
volatile sig_atomic_t terminal_taken = 0;
struct termios saved_modes;
char crash_bytes[256];
size_t crash_length = 0;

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
    ssize_t ignored = write(STDOUT_FILENO, crash_bytes, crash_length);
    (void)ignored;
  }
  sigaction(sig, &previous_crash_action[sig], nullptr);
  raise(sig);
}

void install_handlers() {
  struct sigaction note {};
  note.sa_handler = note_signal;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_RESTART;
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

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A terminfo string capability, or null where the terminal has none.
const char* capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1) || *s == '\0') return nullptr;
  return s;
}

bool flag(const char* name) { return tigetflag(name) > 0; }

bool is_blank(uint32_t cell) {
  uint8_t ch = cell & 0xFF;
  return ch == ' ' || ch == 0;
}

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
    : printer_(device_path("TUTOR_LPT1", "/dev/lp0")),
      serial_(device_path("TUTOR_COM1", "/dev/ttyS0")) {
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
  cap_cup_ = capability("cup");
  if (cap_cup_ == nullptr) {
    endwin();
    *problem = std::string("the terminal type \"") + term + "\" cannot place the cursor";
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keys are read through a pad: reading from a pad never makes ncurses draw.
  input_pad_ = newpad(1, 1);
  keypad(input_pad_, TRUE);
  nodelay(input_pad_, TRUE);
  set_escdelay(ESCAPE_DELAY_MS);

  cap_cuf_ = capability("cuf");
  cap_civis_ = capability("civis");
  cap_cnorm_ = capability("cnorm");
  cap_sgr0_ = capability("sgr0");
  cap_bold_ = capability("bold");
  cap_rev_ = capability("rev");
  if (cap_rev_ == nullptr) cap_rev_ = capability("smso");
  cap_el_ = capability("el");
  cap_clear_ = capability("clear");
  cap_csr_ = capability("csr");
  cap_ind_ = capability("ind");
  cap_ri_ = capability("ri");
  cap_il1_ = capability("il1");
  cap_dl1_ = capability("dl1");
  cap_sync_ = capability("Sync");
  cap_bel_ = capability("bel");
  back_color_erase_ = flag("bce");
  auto_margin_trap_ = flag("am") && !flag("xenl");
  has_alternate_screen_ = capability("smcup") != nullptr;

  cap_setaf_ = capability("setaf");
  cap_setab_ = capability("setab");
  if (cap_setaf_ == nullptr || cap_setab_ == nullptr) {
    cap_setaf_ = capability("setf");
    cap_setab_ = capability("setb");
    ansi_colors_ = false;
  }
  const char* no_color = std::getenv("NO_COLOR");
  int colors = tigetnum("colors");
  if ((no_color != nullptr && *no_color != '\0') || colors < 8 || cap_setaf_ == nullptr ||
      cap_setab_ == nullptr) {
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
  out_.clear();
  append_cap(cap_sgr0_);
  append_cap(cap_cnorm_);
  append_cap(capability("rmkx"));
  append_cap(capability("rmcup"));
  crash_length = std::min(out_.size(), sizeof crash_bytes);
  std::memcpy(crash_bytes, out_.data(), crash_length);
  out_.clear();
}

void TerminalPlatform::restore_terminal() {
  if (!active_) return;
  active_ = false;
  out_.clear();
  rendition_known_ = false;
  append_cap(cap_sgr0_);
  // Without an alternate screen the tutorial's text would stay behind.
  if (!has_alternate_screen_) append_cap(cap_clear_);
  // ncurses believes the cursor stands at the top left; put it there, so that
  // its own last moves land where it means them to.
  append_cap(tiparm(cap_cup_, 0, 0));
  append_cap(cap_cnorm_);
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
  if (cap_bel_ != nullptr)
    append_cap(cap_bel_);
  else
    out_ += '\a';
}

// --- Input. ---

bool TerminalPlatform::key_available() {
  if (active_) {
    service_signals();
    take_in_keys();
  }
  return !keys_.empty();
}

uint8_t TerminalPlatform::read_key_byte() {
  for (;;) {
    present();
    if (active_) take_in_keys();
    if (!keys_.empty()) {
      uint8_t byte = keys_.front();
      keys_.pop_front();
      return byte;
    }
    if (!active_) exit_program(1);  // no terminal to wait on
    wait_event(-1);
  }
}

void TerminalPlatform::wait_for_key(uint32_t hundredths) {
  // Until the time of day has moved on by `hundredths`, so that a caller that
  // measures with it always sees its wait end.
  int64_t now = monotonic_ns();
  int64_t since_midnight = start_local_ns_ + (now - start_mono_ns_);
  int64_t target = (since_midnight / NS_PER_HUNDREDTH + hundredths) * NS_PER_HUNDREDTH;
  int64_t deadline = now + (target - since_midnight);
  for (;;) {
    present();
    if (!active_) return;
    take_in_keys();
    if (!keys_.empty()) return;
    now = monotonic_ns();
    if (now >= deadline) return;
    wait_event(static_cast<int>((deadline - now + 999'999) / 1'000'000));
  }
}

void TerminalPlatform::wait_event(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
  int n = poll(fds, 2, timeout_ms);
  if (n < 0) {
    service_signals();
    return;
  }
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(signal_pipe[0], drain, sizeof drain) > 0) {
    }
  }
  service_signals();
  if (!active_ || fds[0].revents == 0) return;
  int taken = take_in_keys();
  if (taken > 0) {
    empty_reads_ = 0;
    return;
  }
  // Readable and nothing came: the input has hung up or reached its end.
  int pending = 0;
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) end_on_closed_input();
  if (ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0 && ++empty_reads_ >= 3)
    end_on_closed_input();
}

void TerminalPlatform::end_on_closed_input() {
  restore_terminal();
  std::exit(1);
}

int TerminalPlatform::take_in_keys() {
  for (int taken = 0;; taken++) {
    wint_t wc = 0;
    int r = wget_wch(input_pad_, &wc);
    if (r == ERR) return taken;
    if (r == KEY_CODE_YES)
      decode_special(static_cast<int>(wc));
    else
      decode_char(static_cast<uint32_t>(wc));
  }
}

void TerminalPlatform::decode_special(int key) {
  switch (key) {
    case KEY_PPAGE:
      keys_.push_back(KEY_EXTENDED);
      keys_.push_back(SCAN_PGUP);
      return;
    case KEY_NPAGE:
      keys_.push_back(KEY_EXTENDED);
      keys_.push_back(SCAN_PGDN);
      return;
    case KEY_ENTER: keys_.push_back(0x0D); return;
    case KEY_BACKSPACE: keys_.push_back(0x08); return;
    case KEY_RESIZE:
    case KEY_MOUSE: return;
    default:
      // Arrows, function keys, Home and the rest mean nothing to the tutorial,
      // and must not read as a command either.
      keys_.push_back(KEY_EXTENDED);
      keys_.push_back(SCAN_NONE);
      return;
  }
}

void TerminalPlatform::decode_char(uint32_t wc) {
  if (wc == 0x1B) {
    // ncurses has waited the escape delay already: whatever follows at once
    // came with the Escape (Alt with a key, or a sequence it does not know).
    wint_t next = 0;
    int r = wget_wch(input_pad_, &next);
    if (r == ERR) {
      keys_.push_back(0x1B);
      return;
    }
    if (r == OK && (next == '[' || next == 'O')) skip_escape_sequence(next);
    keys_.push_back(KEY_EXTENDED);
    keys_.push_back(SCAN_NONE);
    return;
  }
  if (wc == 0) {
    // Ctrl-@ would otherwise read as the first byte of an extended key.
    keys_.push_back(KEY_EXTENDED);
    keys_.push_back(SCAN_NONE);
    return;
  }
  if (wc == 0x7F) {
    keys_.push_back(0x08);  // the Backspace key as the PC gives it
    return;
  }
  if (wc < 0x80) {
    keys_.push_back(static_cast<uint8_t>(wc));
    return;
  }
  keys_.push_back(KEY_EXTENDED);
  keys_.push_back(SCAN_NONE);
}

void TerminalPlatform::skip_escape_sequence(uint32_t introducer) {
  // SS3 is one more character; CSI runs to its final byte (0x40-0x7E).
  for (int i = 0; i < 32; i++) {
    wint_t c = 0;
    if (wget_wch(input_pad_, &c) != OK) return;
    if (introducer == 'O' || (c >= 0x40 && c <= 0x7E)) return;
  }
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
  append_cap(cap_sgr0_);
  append_cap(cap_cnorm_);
  flush_output();
  endwin();
  terminal_taken = 0;
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stopped here until continued
  struct sigaction note {};
  note.sa_handler = note_signal;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &note, nullptr);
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
}

// --- Output. ---

TerminalPlatform::Rendition TerminalPlatform::rendition_of(uint8_t attr) const {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  Rendition r;
  switch (color_mode_) {
    case ColorMode::monochrome:
      r.reverse = bg != 0;
      r.bold = (fg & 0x08) != 0;
      break;
    case ColorMode::eight:
      r.fg = ansi_colors_ ? PC_TO_ANSI[fg & 7] : fg & 7;
      r.bg = ansi_colors_ ? PC_TO_ANSI[bg] : bg;
      r.bold = (fg & 0x08) != 0;
      break;
    case ColorMode::sixteen:
      r.fg = (ansi_colors_ ? PC_TO_ANSI[fg & 7] : fg & 7) + (fg & 0x08);
      r.bg = ansi_colors_ ? PC_TO_ANSI[bg] : bg;
      break;
  }
  return r;
}

// An erase (a clear, a clear to the end of the line) leaves blanks that look
// like blanks drawn in this rendition.
bool TerminalPlatform::erase_keeps(const Rendition& r) const {
  return !r.reverse && (r.bg == -1 || back_color_erase_);
}

void TerminalPlatform::append_cap(const char* cap) {
  if (cap == nullptr) return;
  // Padding ($<n>) is for terminals of another age; it is left out.
  for (const char* p = cap; *p; p++) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out_ += *p;
  }
}

void TerminalPlatform::set_rendition(const Rendition& r) {
  if (rendition_known_ && r == rendition_) return;
  bool reset = !rendition_known_ || (rendition_.bold && !r.bold) ||
               (rendition_.reverse && !r.reverse) || (rendition_.fg != -1 && r.fg == -1) ||
               (rendition_.bg != -1 && r.bg == -1);
  if (reset) {
    append_cap(cap_sgr0_);
    rendition_ = Rendition{};
    rendition_known_ = true;
  }
  if (r.bold && !rendition_.bold) append_cap(cap_bold_);
  if (r.reverse && !rendition_.reverse) append_cap(cap_rev_);
  if (r.fg != rendition_.fg) append_cap(tiparm(cap_setaf_, r.fg));
  if (r.bg != rendition_.bg) append_cap(tiparm(cap_setab_, r.bg));
  rendition_ = r;
}

void TerminalPlatform::move_to(int row, int col) {
  int tr = origin_row_ + row;
  int tc = origin_col_ + col;
  if (cursor_known_ && cur_row_ == tr && cur_col_ == tc) return;
  if (cursor_known_ && cur_row_ == tr && tc > cur_col_ && cap_cuf_ != nullptr)
    append_cap(tiparm(cap_cuf_, tc - cur_col_));
  else
    append_cap(tiparm(cap_cup_, tr, tc));
  cursor_known_ = true;
  cur_row_ = tr;
  cur_col_ = tc;
}

void TerminalPlatform::put_glyph(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) {
    out_ += static_cast<char>(ch);
  } else if (ch < 0x20 || ch == 0x7F) {
    if (utf8_)
      out_ += ch == 0x7F ? PC_GLYPH_7F : PC_GLYPHS[ch];
    else
      out_ += ch == 0x7F ? ASCII_GLYPH_7F : ASCII_GLYPHS[ch];
  } else {
    out_ += '?';
  }
  // After the last column the cursor waits to wrap: its place is not sure.
  if (++cur_col_ >= term_cols_) cursor_known_ = false;
}

void TerminalPlatform::flush_output() {
  if (out_.empty()) return;
  write_all(STDOUT_FILENO, out_.data(), out_.size());
  if (trace_fd_ >= 0) write_all(trace_fd_, out_.data(), out_.size());
  out_.clear();
}

void TerminalPlatform::clear_whole(const Rendition& r) {
  set_rendition(r);
  append_cap(cap_clear_);
  cursor_known_ = true;
  cur_row_ = 0;
  cur_col_ = 0;
}

void TerminalPlatform::scroll_band(bool up, int top, int bottom, int lines) {
  int t = origin_row_ + top;
  int b = origin_row_ + bottom;
  // Rows that come in are erased in the default rendition and drawn after.
  set_rendition(Rendition{});
  if (cap_csr_ != nullptr && (up ? cap_ind_ : cap_ri_) != nullptr) {
    append_cap(tiparm(cap_csr_, t, b));
    append_cap(tiparm(cap_cup_, up ? b : t, 0));
    for (int i = 0; i < lines; i++) append_cap(up ? cap_ind_ : cap_ri_);
    append_cap(tiparm(cap_csr_, 0, term_rows_ - 1));
  } else {
    for (int i = 0; i < lines; i++) {
      append_cap(tiparm(cap_cup_, up ? t : b, 0));
      append_cap(cap_dl1_);
      append_cap(tiparm(cap_cup_, up ? b : t, 0));
      append_cap(cap_il1_);
    }
  }
  cursor_known_ = false;
  int height = bottom - top + 1;
  for (int i = 0; i < height; i++) {
    int dst = up ? top + i : bottom - i;
    int src = up ? dst + lines : dst - lines;
    for (int c = 0; c < SCREEN_COLS; c++)
      shown_[dst * SCREEN_COLS + c] = i < height - lines ? shown_[src * SCREEN_COLS + c] : UNKNOWN;
  }
}

bool TerminalPlatform::try_scroll() {
  bool by_region = cap_csr_ != nullptr && cap_ind_ != nullptr && cap_ri_ != nullptr;
  bool by_lines = cap_il1_ != nullptr && cap_dl1_ != nullptr;
  if (!by_region && !by_lines) return false;
  auto cell = [this](int r, int c) -> uint32_t {
    return video[r * ROW_BYTES + c * 2] | video[r * ROW_BYTES + c * 2 + 1] << 8;
  };
  auto same = [&](int new_row, int old_row) {
    for (int c = 0; c < SCREEN_COLS; c++)
      if (cell(new_row, c) != shown_[old_row * SCREEN_COLS + c]) return false;
    return true;
  };
  bool unchanged[SCREEN_ROWS];
  for (int r = 0; r < SCREEN_ROWS; r++) unchanged[r] = same(r, r);

  // The best shift: rows s..e now show what stood k rows below (up) or above.
  int best_gain = 1;
  bool best_up = true;
  int best_top = 0, best_bottom = 0, best_k = 0;
  for (int k = 1; k < SCREEN_ROWS; k++) {
    for (int up = 0; up < 2; up++) {
      int r = up ? 0 : k;
      int last = up ? SCREEN_ROWS - 1 - k : SCREEN_ROWS - 1;
      while (r <= last) {
        if (!same(r, up ? r + k : r - k)) {
          r++;
          continue;
        }
        int s = r;
        while (r <= last && same(r, up ? r + k : r - k)) r++;
        int e = r - 1;
        while (s <= e && unchanged[s]) s++;
        while (e >= s && unchanged[e]) e--;
        if (s > e) continue;
        int gain = 0;
        for (int i = s; i <= e; i++) gain += unchanged[i] ? 0 : 1;
        // The rows the scroll empties are drawn again.
        int top = up ? s : s - k;
        int bottom = up ? e + k : e;
        for (int i = 0; i < k; i++) gain -= unchanged[up ? e + 1 + i : s - k + i] ? 1 : 0;
        if (gain > best_gain) {
          best_gain = gain;
          best_up = up;
          best_top = top;
          best_bottom = bottom;
          best_k = k;
        }
      }
    }
  }
  if (best_k == 0) return false;
  scroll_band(best_up, best_top, best_bottom, best_k);
  return true;
}

void TerminalPlatform::draw_row(int row) {
  auto cell = [this, row](int c) -> uint32_t {
    return video[row * ROW_BYTES + c * 2] | video[row * ROW_BYTES + c * 2 + 1] << 8;
  };
  uint32_t* shown = &shown_[row * SCREEN_COLS];
  bool bottom_right =
      origin_row_ + row == term_rows_ - 1 && origin_col_ + SCREEN_COLS == term_cols_;

  // A run of blanks at the end of the row goes out as one erase where that
  // looks the same and the screen reaches the terminal's right edge.
  int erase_from = SCREEN_COLS;
  if (cap_el_ != nullptr && origin_col_ + SCREEN_COLS == term_cols_ &&
      is_blank(cell(SCREEN_COLS - 1))) {
    uint8_t attr = cell(SCREEN_COLS - 1) >> 8;
    int k = SCREEN_COLS - 1;
    while (k > 0 && is_blank(cell(k - 1)) && (cell(k - 1) >> 8) == attr) k--;
    bool differs = false;
    for (int c = k; c < SCREEN_COLS; c++) differs |= shown[c] != cell(c);
    if (SCREEN_COLS - k >= 5 && differs && erase_keeps(rendition_of(attr))) erase_from = k;
  }

  for (int c = 0; c < erase_from; c++) {
    uint32_t want = cell(c);
    if (shown[c] == want) continue;
    if (bottom_right && c == SCREEN_COLS - 1 && auto_margin_trap_) {
      shown[c] = want;  // writing there would scroll the whole terminal
      continue;
    }
    // A short gap of cells already right in this rendition is cheaper to
    // write again than to move over.
    int tr = origin_row_ + row;
    int gap = origin_col_ + c - cur_col_;
    if (cursor_known_ && cur_row_ == tr && gap > 0 && gap <= 3 && c - gap >= 0) {
      int from = c - gap;
      bool plain = true;
      for (int g = from; g < c; g++)
        plain &= rendition_known_ && rendition_of(cell(g) >> 8) == rendition_;
      if (plain)
        for (int g = from; g < c; g++) put_glyph(cell(g) & 0xFF);
    }
    move_to(row, c);
    set_rendition(rendition_of(want >> 8));
    put_glyph(want & 0xFF);
    shown[c] = want;
  }
  if (erase_from < SCREEN_COLS) {
    move_to(row, erase_from);
    set_rendition(rendition_of(cell(erase_from) >> 8));
    append_cap(cap_el_);
    for (int c = erase_from; c < SCREEN_COLS; c++) shown[c] = cell(c);
  }
}

void TerminalPlatform::show_cursor_state() {
  bool want = cursor_visible() && cursor_row >= 0 && cursor_row < SCREEN_ROWS && cursor_col >= 0 &&
              cursor_col < SCREEN_COLS;
  if (want) {
    move_to(cursor_row, cursor_col);
    if (!cursor_shown_) append_cap(cap_cnorm_);
    cursor_shown_ = true;
  } else if (cursor_shown_ && cap_civis_ != nullptr) {
    append_cap(cap_civis_);
    cursor_shown_ = false;
  }
}

void TerminalPlatform::show_notice() {
  if (notice_shown_ && !must_clear_) return;
  set_rendition(Rendition{});
  append_cap(cap_clear_);
  std::string lines[2] = {"The tutorial needs a terminal of at least 80 x 25 characters.",
                          "Please enlarge this one (it has " + std::to_string(term_cols_) + " x " +
                              std::to_string(term_rows_) + ")."};
  for (int i = 0; i < 2 && i < term_rows_; i++) {
    append_cap(tiparm(cap_cup_, i, 0));
    out_ += lines[i].substr(0, static_cast<size_t>(term_cols_ > 1 ? term_cols_ - 1 : 1));
  }
  if (cursor_shown_) append_cap(cap_cnorm_);
  cursor_known_ = false;
  flush_output();
  shown_.fill(UNKNOWN);
  notice_shown_ = true;
  must_clear_ = false;
}

void TerminalPlatform::present() {
  if (!active_) return;
  service_signals();
  while (active_ && too_small_) {
    show_notice();
    wait_event(-1);
    take_in_keys();  // kept for when the tutorial goes on
  }
  if (!active_) return;
  if (notice_shown_) {
    notice_shown_ = false;
    must_clear_ = true;
  }
  if (!display_enabled) {
    flush_output();  // a bell, say; nothing of the screen
    return;
  }
  auto cell = [this](int i) -> uint32_t { return video[i * 2] | video[i * 2 + 1] << 8; };
  bool dirty = must_clear_;
  for (int i = 0; i < SCREEN_ROWS * SCREEN_COLS && !dirty; i++) dirty = shown_[i] != cell(i);
  bool cursor_wanted = cursor_visible() && cursor_row >= 0 && cursor_row < SCREEN_ROWS &&
                       cursor_col >= 0 && cursor_col < SCREEN_COLS;
  bool cursor_moves =
      cursor_wanted ? (!cursor_shown_ || !cursor_known_ || cur_row_ != origin_row_ + cursor_row ||
                       cur_col_ != origin_col_ + cursor_col)
                    : cursor_shown_ && cap_civis_ != nullptr;
  if (!dirty && !cursor_moves) {
    flush_output();
    return;
  }
  if (cap_sync_ != nullptr) append_cap(tiparm(cap_sync_, 1));
  if (dirty && cursor_shown_ && cap_civis_ != nullptr && cap_sync_ == nullptr) {
    append_cap(cap_civis_);
    cursor_shown_ = false;
  }
  bool whole_terminal = origin_row_ == 0 && origin_col_ == 0 && term_rows_ == SCREEN_ROWS &&
                        term_cols_ == SCREEN_COLS;
  if (dirty) {
    // The blank attribute most of the new screen shows.
    int counts[256] = {};
    for (int i = 0; i < SCREEN_ROWS * SCREEN_COLS; i++)
      if (is_blank(cell(i)) && shown_[i] != cell(i)) counts[cell(i) >> 8]++;
    int blank_attr = 0;
    for (int a = 1; a < 256; a++)
      if (counts[a] > counts[blank_attr]) blank_attr = a;
    Rendition blank = rendition_of(static_cast<uint8_t>(blank_attr));
    bool clear_fits = whole_terminal && erase_keeps(blank) && cap_clear_ != nullptr;
    if (must_clear_ || (clear_fits && counts[blank_attr] > 600)) {
      // Start from an empty terminal: after a resize, or when most of the
      // screen becomes blank anyway.
      if (clear_fits) {
        clear_whole(blank);
        for (int i = 0; i < SCREEN_ROWS * SCREEN_COLS; i++)
          shown_[i] = ' ' | static_cast<uint32_t>(blank_attr) << 8;
      } else {
        clear_whole(Rendition{});
        shown_.fill(UNKNOWN);
      }
      must_clear_ = false;
    } else {
      try_scroll();
    }
    for (int r = 0; r < SCREEN_ROWS; r++) draw_row(r);
  }
  show_cursor_state();
  if (cap_sync_ != nullptr) append_cap(tiparm(cap_sync_, 0));
  flush_output();
}

}  // namespace tutor
