// A program run in a pseudo-terminal, its output fed into libvterm so that tests read the screen.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/temp_dir.h"

struct VTerm;
struct VTermScreen;

namespace e2e {

struct SessionOptions {
  std::string program;            // path of the program to run
  std::vector<std::string> args;  // after the program's name
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  std::string cwd = ".";
  // Set in the program's environment; an empty value unsets the variable.
  std::vector<std::pair<std::string, std::string>> env;
  // Shown on the terminal's normal screen before the program starts, as a
  // shell prompt would be.
  std::string before = "$ tutor";
  // The terminal's interrupt key, as `stty intr` sets it; 0 for none.
  int interrupt_key = 0x03;
  // Started with SIGHUP ignored, as nohup does.
  bool ignore_hangup = false;
  // The terminal is the program's controlling terminal, so that its closing
  // sends the program SIGHUP; without, the closing only ends the input.
  bool controlling_terminal = true;
  // The program's file size limit (RLIMIT_FSIZE) in bytes, as `ulimit -f`
  // sets it; -1 leaves the test's own.
  long long file_size_limit = -1;
  // As root, the program runs as uid and gid 65534, for the permissions an
  // ordinary user meets (nobody.h); its folder and program must be open to it.
  bool as_nobody = false;
};

// One cell of the emulated terminal.
struct Cell {
  std::string text;  // UTF-8; " " for an empty cell
  int fg = -1;       // palette index, -1 for the default colour, -2 for a direct colour
  int bg = -1;
  int fg_rgb = -1;  // a direct colour as 0xRRGGBB; -1 where the colour is none
  int bg_rgb = -1;
  bool bold = false;
  bool reverse = false;
};

class PtySession {
 public:
  explicit PtySession(const SessionOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types bytes at the terminal's keyboard.
  void send(std::string_view bytes);
  // Waits, reading the program's output, until the program has read all that
  // was typed; false when the time runs out first.
  bool wait_input_read(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits, reading the program's output, until `condition` holds; false when
  // the time runs out first.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool wait_for_text(std::string_view text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads the output that waits to be read now, without waiting for more.
  void read_waiting_output() { pump(0); }
  // Reads whatever output comes within `quiet` of the last (at most `limit`).
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(200),
              std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Waits for the program to end and gives its waitpid status, or -1 when it
  // is still running after `timeout`.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void signal(int sig);
  // Closes the terminal, as when its window goes away; the screen is not
  // read any more after this.
  void hang_up();
  // Changes the terminal's size, as a window manager would.
  void resize(int rows, int cols);
  // Tells the program its window has this size while the emulated screen
  // keeps its own: for sizes no emulator could hold.
  void set_window_size(int rows, int cols);
  // While paused, the program's output is left unread, as by a terminal
  // that has stopped taking it; waits go on without reading.
  void pause_output(bool paused) { output_paused_ = paused; }

  // --- The terminal as a person sees it. ---
  std::string row(int r) const;  // trailing blanks removed
  std::string screen_text() const;
  bool contains(std::string_view text) const;
  // The row and column where `text` first stands, or {-1, -1}.
  std::pair<int, int> find(std::string_view text) const;
  Cell cell(int r, int c) const;
  bool cursor_visible() const { return cursor_visible_; }
  // libvterm's VTERM_PROP_CURSORSHAPE: 1 block, 2 underline, 3 bar.
  int cursor_shape() const { return cursor_shape_; }
  std::pair<int, int> cursor() const;
  bool alternate_screen() const { return alternate_screen_; }
  int bells() const { return bells_; }
  // Every byte the program wrote to the terminal.
  const std::string& output() const { return output_; }
  // The screen with a frame, for failure messages.
  std::string dump() const;

  // The terminal's modes as the program left them, and as they were set up
  // before it started.
  termios modes() const;
  const termios& modes_before() const { return modes_before_; }
  pid_t pid() const { return pid_; }
  bool running() const { return !exited_; }

 private:
  void pump(int timeout_ms);
  void feed(const char* data, size_t length);
  friend struct VtermCallbacks;

  int rows_;
  int cols_;
  int master_ = -1;
  int slave_ = -1;  // kept open to read the modes after the program ends
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool output_paused_ = false;
  int status_ = -1;
  termios modes_before_{};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool alternate_screen_ = false;
  int bells_ = 0;
  std::string output_;
  std::string held_;  // the start of a sequence that libvterm is given once whole
};

// Same termios in every field a program changes.
bool same_modes(const termios& a, const termios& b);
std::string describe_modes(const termios& t);

using tutor::TempDir;

// The CPU time, user and system, a process has used so far, in nanoseconds;
// -1 where it cannot be read.
long long process_cpu_ns(pid_t pid);
// A count from the process's /proc status (voluntary_ctxt_switches, say); -1
// where it is missing.
long long process_status_count(pid_t pid, const std::string& name);

std::string read_file(const std::string& path);

}  // namespace e2e
