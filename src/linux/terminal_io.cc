// The terminal's descriptors: modes, size, key bytes in, and the queued bytes out in one write.
#include "linux/terminal_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linux/terminfo.h"

namespace tutor {

// Output gathers in out_ until flush() sends it to standard output and, while a trace is open, to
// the trace file too. Key bytes go the other way, from standard input straight into the caller's
// TerminalKeys. make_raw_modes() has to run before set_raw_modes(), since raw_ starts as all
// zeros.
TerminalIo::~TerminalIo() { end_trace(""); }

bool TerminalIo::read_modes(termios& modes, std::string* problem) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *problem = "standard input and output must be a terminal";
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &modes) != 0) {
    *problem = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void TerminalIo::make_raw_modes(const termios& modes) {
  raw_ = modes;
  raw_.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw_.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  raw_.c_lflag |= ISIG;
  // A read returns as soon as one byte is there, but blocks while there is none, hence the poll in
  // read_key_bytes().
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  // Without OPOST the tty ignores the other output flags, so neither field is set from them.
  if (modes.c_oflag & OPOST) {
    lf_returns_ = (modes.c_oflag & ONLCR) != 0;
    changes_cr_or_lf_ = (modes.c_oflag & (OCRNL | ONLRET)) != 0;
  }
}

void TerminalIo::set_raw_modes() const { tcsetattr(STDIN_FILENO, TCSANOW, &raw_); }

std::pair<int, int> TerminalIo::measure(std::pair<int, int> fallback) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    return {ws.ws_row, ws.ws_col};
  return fallback;
}

void TerminalIo::add_cap(const char* cap) { append_cap_to(out_, cap); }

void TerminalIo::flush() {
  if (out_.empty()) return;
  write_all(STDOUT_FILENO, out_);
  if (trace_fd_ >= 0) write_all(trace_fd_, out_);
  out_.clear();
}

void TerminalIo::write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A full descriptor is waited on for up to a second at a time, then the write is tried
        // again whatever poll() gave.
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      return;  // the terminal is gone; nothing to show it on
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void TerminalIo::open_trace(const char* path) {
  // An earlier trace is closed first, or its descriptor would leak.
  end_trace("");
  trace_fd_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void TerminalIo::end_trace(std::string_view last) {
  if (trace_fd_ < 0) return;
  write_all(trace_fd_, last);
  close(trace_fd_);
  trace_fd_ = -1;
}

bool TerminalIo::read_key_bytes(bool ready, TerminalKeys& keys) {
  if (!ready) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
  }
  char bytes[256];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, bytes, sizeof bytes);
  } while (n < 0 && errno == EINTR);
  // End of input and a failed read both give false; wait_event() looks further into the cause.
  if (n <= 0) return false;
  keys.add(bytes, static_cast<size_t>(n));
  return true;
}

}  // namespace tutor
