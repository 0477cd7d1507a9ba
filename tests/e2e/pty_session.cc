// Runs a program on the slave side of a pseudo-terminal and emulates the terminal on the master
// side.
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "nobody.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll would take a negative timeout as "wait for ever". Part of a
// millisecond is cut off, so 0.9 ms left already gives 0, which the callers take as time up.
int remaining_ms(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Appends one code point, its bits split into groups of six behind a lead byte. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Gives the palette index, -1 for the default colour or -2 for a direct one. The default test must
// come first: libvterm marks a default with a flag on a colour that is also indexed or RGB.
int color_index(const VTermColor& color, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return -2;  // a direct colour
}

// Packs the colour as 0xRRGGBB, so 255, 128, 0 gives 0xFF8000. Defaults are ruled out as well,
// because they can carry RGB values of their own.
int direct_rgb(const VTermColor& color) {
  if (!VTERM_COLOR_IS_RGB(&color) || VTERM_COLOR_IS_DEFAULT_FG(&color) ||
      VTERM_COLOR_IS_DEFAULT_BG(&color))
    return -1;
  return color.rgb.red << 16 | color.rgb.green << 8 | color.rgb.blue;
}

}  // namespace

// The user pointer is the PtySession given at registration. libvterm keeps that address, so a
// session must stay where it was built for as long as its vt_ lives.
struct VtermCallbacks {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) session->cursor_visible_ = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) session->alternate_screen_ = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) session->cursor_shape_ = value->number;
    return 1;
  }
  static int bell(void* user) {
    static_cast<PtySession*>(user)->bells_++;
    return 1;
  }
  // Answers the terminal gives to queries go back to the program.
  static void reply(const char* s, size_t length, void* user) {
    // Runs from inside vterm_input_write, so an answer goes out while feed is still handling the
    // output that asked for it.
    auto* session = static_cast<PtySession*>(user);
    ssize_t ignored = write(session->master_, s, length);
    (void)ignored;
  }
};

// The terminal, its modes and the emulator are all set up before the fork, so the program finds
// the right size and interrupt key from its first instruction.
PtySession::PtySession(const SessionOptions& options) : rows_(options.rows), cols_(options.cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  // Non-blocking, so that pump can read until nothing is left and send can turn to reading when
  // the input queue is full.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // A copy of the master held by another program would keep the terminal alive after hang_up
  // closes this one.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  tcgetattr(slave_, &modes_before_);
  // Changed in the saved copy too, so modes_before_ describes the terminal as the program first
  // sees it.
  modes_before_.c_cc[VINTR] = static_cast<cc_t>(options.interrupt_key);
  tcsetattr(slave_, TCSANOW, &modes_before_);

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, VtermCallbacks::reply, this);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer and does not copy the table.
  static const VTermScreenCallbacks callbacks = {
      nullptr, nullptr, nullptr, VtermCallbacks::settermprop, VtermCallbacks::bell,
      nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // Goes straight to the emulator, not through feed: it is on the screen before the program
  // starts, but output_ does not contain it.
  std::string before = options.before + "\r\n";
  vterm_input_write(vt_, before.data(), before.size());

  std::vector<std::string> argv_strings{options.program};
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  argv.reserve(argv_strings.size() + 1);
  // These pointers lead into argv_strings, which must not grow or go away before execv.
  for (auto& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Every run names its own devices: the machine's ports and print spooler
  // are never touched. Their folder does not exist, so that no printer or
  // serial file is made.
  std::vector<std::pair<std::string, std::string>> env = {
      {"TERM", options.term},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      {"TUTOR_COM1", options.cwd + "/no-such-folder/no-serial-port"},
      {"TUTOR_LPT1", options.cwd + "/no-such-folder/no-printer"},
      {"CUPS_SERVER", options.cwd + "/no-such-folder/no-spooler"},
      {"LPDEST", ""},
      {"PRINTER", ""},
      {"NO_COLOR", ""},
      {"LINES", ""},
      {"COLUMNS", ""},
      {"ESCDELAY", ""},
      {"TUTOR_TRACE", ""},
  };
  // Added last, so that a test's value wins over the defaults above when the child applies the
  // list in order. An empty value removes the variable.
  env.insert(env.end(), options.env.begin(), options.env.end());

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    // A new session has no controlling terminal yet, and only a session leader can take one with
    // TIOCSCTTY, so this comes first. Without the option the program runs with none.
    setsid();
    if (options.controlling_terminal) ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    // Must follow the dup2 calls, as it closes slave_ too, along with the master and whatever else
    // the test process had open.
    close_range(3, ~0U, 0);
    // The signal mask and ignored signals survive execv, so those of the test runner are undone
    // here.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGXFSZ})
      std::signal(sig, SIG_DFL);
    if (options.ignore_hangup) std::signal(SIGHUP, SIG_IGN);
    if (options.file_size_limit >= 0) {
      // The hard limit equals the soft one, so an unprivileged program cannot raise it again.
      // Writing past it raises SIGXFSZ, which was set back to its default above.
      rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                   static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (options.as_nobody && !drop_to_nobody()) _exit(125);
    // Comes after the change of user, so the folder must be open to that user. The exit codes tell
    // the failures apart: 125 for limit or user, 126 for the folder, 127 for execv.
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    for (auto& [name, value] : env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // A pidfd becomes readable when the process ends, which lets wait_exit poll for the exit and for
  // output in one call.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
}

PtySession::~PtySession() {
  // Once wait_exit has reaped the child, its pid may belong to another process, so it is killed
  // only if not yet reaped. SIGKILL cannot be caught, so the waitpid ends.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vt_ != nullptr) vterm_free(vt_);
}

// Writes all the bytes, in parts if the queue is short of room. Gives up silently on a hung-up
// terminal or on an error other than EINTR and EAGAIN.
void PtySession::send(std::string_view bytes) {
  while (master_ >= 0 && !bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Without this, both sides could block: the program on its full output, the test on the
        // full input.
        pump(10);  // the program is not reading; take its output meanwhile
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Asks the slave side how many input bytes still wait there. Output is pumped between checks, so a
// program stuck on writing can get back to reading.
bool PtySession::wait_input_read(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    int unread = 0;
    if (ioctl(slave_, FIONREAD, &unread) == 0 && unread == 0) return true;
    if (remaining_ms(deadline) == 0) return false;
    pump(1);
  }
}

// libvterm reads a direct colour only without its colour space: the
// "38:2::R:G:B" of xterm's direct-colour entry (an empty colour space) would
// give a red of 255. The empty parameter is dropped on the way in, as a
// terminal that reads it skips it; a start of such a sequence at the end of
// a read waits for the rest. Only the end of a control sequence not yet
// finished can be one: a "[" or ";" of the text goes to the screen at once.
void PtySession::feed(const char* data, size_t length) {
  // The leading "[" or ";" makes sure that 38 or 48 is a whole parameter and not the end of a
  // longer number.
  static constexpr std::string_view COLOURS[] = {"[38:2::", ";38:2::", "[48:2::", ";48:2::"};
  // Keeps the bytes as the program wrote them, including any held back below, so settle sees every
  // arrival.
  output_.append(data, length);
  std::string in = held_ + std::string(data, length);
  held_.clear();
  for (std::string_view colour : COLOURS) {
    for (size_t at = in.find(colour); at != std::string::npos; at = in.find(colour, at))
      in.erase(at + colour.size() - 1, 1);
  }
  // Where the control sequence still open at the end begins, its "[".
  size_t esc = in.rfind('\x1b');
  // Stays npos unless the bytes after the last "ESC [" are all parameter or intermediate bytes. A
  // byte from 0x40 up would have ended the sequence.
  size_t open = std::string::npos;
  if (esc != std::string::npos && esc + 1 < in.size() && in[esc + 1] == '[' &&
      std::all_of(in.begin() + static_cast<long>(esc) + 2, in.end(),
                  [](char c) { return c >= 0x20 && c <= 0x3F; }))
    open = esc + 1;
  // Tries the longest tail first; six is one less than a full pattern, which was already rewritten
  // above. If a read ends in "ESC[0;38:2", then ";38:2" is held and "ESC[0" goes on. A next read
  // of "::1:2:3m" completes it to ";38:2::1:2:3m", which loses its extra colon.
  for (size_t keep = 6; open != std::string::npos && keep > 0 && held_.empty(); keep--) {
    if (in.size() < keep || in.size() - keep < open) continue;
    std::string_view tail(in.data() + in.size() - keep, keep);
    for (std::string_view colour : COLOURS) {
      if (colour.starts_with(tail)) {
        held_ = std::string(tail);
        in.resize(in.size() - keep);
        break;
      }
    }
  }
  if (!in.empty()) vterm_input_write(vt_, in.data(), in.size());
}

// Waits for output up to the timeout, then reads all there is. It returns as soon as output has
// been handled, so callers loop with their own deadline. When paused or hung up it only sleeps,
// which keeps those loops from spinning.
void PtySession::pump(int timeout_ms) {
  if (master_ < 0 || output_paused_) {
    poll(nullptr, 0, timeout_ms);
    return;
  }
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      feed(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

bool PtySession::wait_until(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so a zero timeout still gets one check and the output of the
    // last pump still counts.
    if (condition()) return true;
    int left = remaining_ms(deadline);
    if (left == 0) return false;
    pump(left);
  }
}

bool PtySession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return contains(text); }, timeout);
}

// Returns once a whole wait brings no new output, or when the limit is reached; the caller is not
// told which. While output is paused the size cannot change, so one wait ends it.
void PtySession::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  for (;;) {
    size_t before = output_.size();
    int left = remaining_ms(deadline);
    if (left == 0) return;
    pump(std::min(left, static_cast<int>(quiet.count())));
    if (output_.size() == before) return;
  }
}

// Returns the raw wait status, not the exit code: exit(3) gives 768, and death by SIGKILL gives 9.
// A timeout gives -1. Output is read meanwhile, so that a program blocked on a full terminal can
// finish.
int PtySession::wait_exit(std::chrono::milliseconds timeout) {
  if (exited_) return status_;
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // A closed master (-1) is skipped.
    pollfd fds[2] = {{output_paused_ ? -1 : master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    int left = remaining_ms(deadline);
    if (left == 0) return -1;
    if (poll(fds, 2, left) <= 0) continue;
    if (fds[0].revents & POLLIN) pump(0);
    if (fds[1].revents & POLLIN) {
      int status = 0;
      if (waitpid(pid_, &status, 0) == pid_) {
        // From here on the pid is no longer ours: signal and the destructor check this flag, and
        // later calls return the stored status.
        exited_ = true;
        status_ = status;
        if (!output_paused_) pump(0);  // what it wrote last
        return status_;
      }
    }
  }
}

// Closing the master hangs up the terminal, and the kernel sends SIGHUP if it is the program's
// controlling terminal. The -1 tells send, pump and wait_exit that it is gone.
void PtySession::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtySession::signal(int sig) {
  if (!exited_) kill(pid_, sig);
}

void PtySession::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator changes first, so that what the program redraws on SIGWINCH lands on a screen of
  // the new size.
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

// Unlike resize, this changes only the size the kernel reports; the emulator, rows_ and cols_ keep
// the old one.
void PtySession::set_window_size(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);
}

Cell PtySession::cell(int r, int c) const {
  Cell result;
  VTermScreenCell vc{};
  // A position off the screen gives a default Cell.
  if (vterm_screen_get_cell(screen_, VTermPos{r, c}, &vc) == 0) return result;
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0; i++) {
    // libvterm marks the right half of a wide character with -1. That cell reads as a space, so
    // each column still has its own text.
    if (vc.chars[i] == static_cast<uint32_t>(-1)) break;
    append_utf8(text, vc.chars[i]);
  }
  result.text = text.empty() ? std::string(1, ' ') : std::move(text);
  result.fg = color_index(vc.fg, true);
  result.bg = color_index(vc.bg, false);
  result.fg_rgb = direct_rgb(vc.fg);
  result.bg_rgb = direct_rgb(vc.bg);
  result.bold = vc.attrs.bold;
  result.reverse = vc.attrs.reverse;
  return result;
}

// Trailing blanks are cut, so spaces the program wrote at the end look the same as untouched
// cells. A blank row gives an empty string.
std::string PtySession::row(int r) const {
  std::string text;
  for (int c = 0; c < cols_; c++) text += cell(r, c).text;
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string PtySession::screen_text() const {
  std::string text;
  for (int r = 0; r < rows_; r++) text += row(r) + "\n";
  return text;
}

bool PtySession::contains(std::string_view text) const { return find(text).first >= 0; }

// Gives the zero-based row and column of the first match, reading from the top left, or -1, -1.
// Text that wraps onto the next row is not found.
std::pair<int, int> PtySession::find(std::string_view text) const {
  for (int r = 0; r < rows_; r++) {
    // Columns count cells, not bytes: build the row cell by cell.
    std::vector<std::string> cells;
    cells.reserve(static_cast<size_t>(cols_));
    for (int c = 0; c < cols_; c++) cells.push_back(cell(r, c).text);
    for (int c = 0; c < cols_; c++) {
      std::string joined;
      // Stops once enough bytes are joined; the last cell may bring more than needed, so only the
      // first text.size() bytes are compared.
      for (int k = c; k < cols_ && joined.size() < text.size(); k++) joined += cells[k];
      if (joined.compare(0, text.size(), text) == 0) return {r, c};
    }
  }
  return {-1, -1};
}

std::pair<int, int> PtySession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row, pos.col};
}

std::string PtySession::dump() const {
  std::ostringstream out;
  out << "screen (" << rows_ << " x " << cols_ << ", cursor " << cursor().first << ","
      << cursor().second << (cursor_visible_ ? " visible" : " hidden")
      << (alternate_screen_ ? ", alternate screen" : "") << (exited_ ? ", exited" : ", running")
      << "):\n";
  out << "+" << std::string(cols_, '-') << "+\n";
  for (int r = 0; r < rows_; r++) {
    std::string text = row(r);
    int cells = 0;
    // Counts the bytes that start a character, to pad the row to the right border: "é" is two
    // bytes, C3 A9, but counts once.
    for (unsigned char ch : text) cells += (ch & 0xC0) != 0x80;
    out << "|" << text << std::string(cols_ - cells, ' ') << "|\n";
  }
  out << "+" << std::string(cols_, '-') << "+\n";
  return out.str();
}

// Reads through the slave descriptor that the test keeps open, so the modes can still be read
// after the program has exited.
termios PtySession::modes() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

// Compares field by field, since a memcmp of the whole struct would also take in any padding. The
// line discipline is not compared.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describe_modes(const termios& t) {
  std::ostringstream out;
  out << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag
      << " lflag " << t.c_lflag << " cc";
  // The cast makes the stream print a number; an unsigned char would come out as a character.
  for (unsigned char c : t.c_cc) out << " " << static_cast<int>(c);
  return out.str();
}

// Gives the CPU time used so far in nanoseconds, or -1 if neither file can be read, as when the
// process is gone.
long long process_cpu_ns(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (schedstat >> ns) return ns;
  // Clock ticks of user and system time, where schedstat is missing: fields
  // 14 and 15 of stat, counted from the pid, after the name in brackets.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name may itself contain spaces and brackets, so the last ")" is the one that ends it.
  size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string skipped;
  for (int field = 3; field <= 13; field++) fields >> skipped;
  long long utime = 0;
  long long stime = 0;
  if (!(fields >> utime >> stime)) return -1;
  // At 100 ticks a second a tick is 10,000,000 ns, so 7 user and 3 system ticks give 100,000,000.
  return (utime + stime) * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

long long process_status_count(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // The name must start the line and be followed by a colon, so "voluntary_ctxt_switches" does not
  // match the "nonvoluntary" line. stoll skips the blanks and stops at a unit: "VmRSS:  1234 kB"
  // gives 1234. A field that does not begin with a number makes it throw.
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name + ":", 0) == 0) return std::stoll(line.substr(name.size() + 1));
  return -1;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace e2e
