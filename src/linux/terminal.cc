// The terminal platform: takes the terminal over, wires its parts, and gives it back.
//
// The terminal's description comes from terminfo alone; the modes are set
// here and put back by terminal_signals, at every end. The parts:
// terminfo (the capability table), terminal_signals (the handlers),
// terminal_io (the terminal's descriptors), terminal_input (keys and waits),
// device_ports (LPT1 and COM1); the drawing, the key decoder, the keys held
// and the bell gate are the screen layer's.
#include "linux/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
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
#include "screen/setup.h"

namespace tutor {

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
  if (!TerminalIo::read_modes(modes, problem)) return false;
  set_saved_modes(modes);
  if (!load_description(problem) || !prepare_signals(problem)) return false;
  key_bytes_.set_utf8(utf8_);
  key_bytes_.set_sequences(terminal_key_sequences());
  io_.make_raw_modes(modes);
  if (io_.changes_cr_or_lf()) caps_[Cap::cr] = caps_[Cap::cud1] = nullptr;
  choose_colors();
  draw_caps_ = draw_caps_for(caps_, params_, color_mode_, utf8_, io_.lf_returns());
  read_terminal_size();
  take_terminal(true);
  start_clock();
#ifdef TUTOR_TRACE
  if (const char* trace = std::getenv("TUTOR_TRACE"); trace != nullptr && *trace != '\0')
    io_.open_trace(trace);
#endif
  active_ = true;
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

void TerminalPlatform::choose_colors() {
  const char* no_color = std::getenv("NO_COLOR");
  color_mode_ = color_mode_for(caps_, no_color != nullptr && *no_color != '\0');
  equipment_ = color_mode_ == ColorMode::monochrome ? EQUIPMENT_MONOCHROME : EQUIPMENT_COLOR_80;
}

// time_of_day carries the local time of now on by the monotonic clock.
void TerminalPlatform::start_clock() {
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  struct tm local {};
  localtime_r(&real.tv_sec, &local);
  day_clock_.start(((static_cast<int64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) *
                           1'000'000'000 +
                       real.tv_nsec,
                   monotonic_ns());
}

void TerminalPlatform::take_terminal(bool enter_screen) {
  // Marked first: a signal from here on finds the terminal to put back.
  mark_terminal_taken();
  io_.set_raw_modes();
  if (enter_screen) {
    io_.add_cap(caps_[Cap::smcup]);
    term_.cursor_shown = true;
  }
  io_.add_cap(caps_[Cap::smkx]);
  io_.flush();
  // Whoever had the terminal before may have left anything on it.
  terminal_unknown();
}

void TerminalPlatform::prepare_restore_bytes() {
  restore_bytes_ = give_back_bytes(caps_, params_, term_rows_);
  set_restore_bytes(restore_bytes_);
}

void TerminalPlatform::restore_terminal() {
  if (!active_) return;
  active_ = false;
  io_.drop();
  put_terminal_back();
  io_.end_trace(restore_bytes_);
}

void TerminalPlatform::write_stdout(std::string_view text) {
  TerminalIo::write_all(STDOUT_FILENO, text);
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

uint32_t TerminalPlatform::time_of_day() { return day_clock_.hundredths(monotonic_ns()); }

// Queued with the drawing and sent by the next present(), which comes before
// every wait, for a key or for a device: a bell rung during a printout sounds
// while the printer holds the program. (Sent at once, it would come before
// the menu drops the keys typed ahead, and a key typed at the bell be lost.)
//
// A burst of keys that each beep rings once in a while (bell_gate.h).
void TerminalPlatform::bell() {
  if (!active_ || !bell_gate_.ring(monotonic_ns())) return;
  if (caps_[Cap::bel] != nullptr)
    io_.add_cap(caps_[Cap::bel]);
  else
    io_ += '\a';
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
  io_.drop();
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
  // Else the size the terminal's description gives, or the common one.
  return TerminalIo::measure(
      {caps_.lines > 0 ? caps_.lines : 24, caps_.cols > 0 ? caps_.cols : 80});
}

void TerminalPlatform::read_terminal_size() {
  std::tie(term_rows_, term_cols_) = measure_terminal();
  Placement place = place_screen(term_rows_, term_cols_);
  too_small_ = place.too_small;
  origin_row_ = place.origin_row;
  origin_col_ = place.origin_col;
  terminal_resized();
  prepare_restore_bytes();
}

}  // namespace tutor
