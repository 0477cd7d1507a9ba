// The terminal's descriptors: its modes, its size, the key bytes read and the bytes queued for it.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>
#include <utility>

#include "screen/keys.h"

namespace tutor {

// Standard input gives the key bytes, standard output takes the bytes queued
// since the last flush(), in one write; a trace file, where one is open, gets
// a copy of every byte sent.
class TerminalIo {
 public:
  TerminalIo() = default;
  ~TerminalIo();
  TerminalIo(const TerminalIo&) = delete;
  TerminalIo& operator=(const TerminalIo&) = delete;

  // The modes standard input has; both it and standard output must be a
  // terminal. On failure *problem says why.
  static bool read_modes(termios& modes, std::string* problem);
  // The modes of the run made from `modes`: raw input, but the terminal's
  // own keys of interrupt, quit and suspend still send their signals; Ctrl-S
  // and Ctrl-Q are keys, not flow control. Output processing stays as it was.
  void make_raw_modes(const termios& modes);
  void set_raw_modes() const;
  const termios& raw_modes() const { return raw_; }
  // The tty sends a line feed as CR LF (ONLCR).
  bool lf_returns() const { return lf_returns_; }
  // The tty turns carriage returns or line feeds into something else
  // (OCRNL, ONLRET): cursor moves do without both.
  bool changes_cr_or_lf() const { return changes_cr_or_lf_; }
  // The size (rows, columns) the terminal's window gives, else `fallback`.
  static std::pair<int, int> measure(std::pair<int, int> fallback);

  // Queues bytes, or a capability's (null: none), for the next flush.
  TerminalIo& operator+=(std::string_view bytes) {
    out_ += bytes;
    return *this;
  }
  TerminalIo& operator+=(char byte) {
    out_ += byte;
    return *this;
  }
  void add_cap(const char* cap);
  void flush();
  // Drops what is queued (the terminal is being put back another way).
  void drop() { out_.clear(); }
  // Writes all of `bytes` to `fd`, waiting while it is full; gives up where
  // the terminal is gone.
  static void write_all(int fd, std::string_view bytes);

  // Copies what is sent to the file `path` from here on.
  void open_trace(const char* path);
  // Writes `last` to the trace, where one is open, and closes it.
  void end_trace(std::string_view last);

  // Adds the key bytes that have come to `keys` (`ready`: a poll has just
  // seen them); gives whether any came.
  static bool read_key_bytes(bool ready, TerminalKeys& keys);

 private:
  termios raw_{};
  bool lf_returns_ = false;
  bool changes_cr_or_lf_ = false;
  std::string out_;
  int trace_fd_ = -1;
};

}  // namespace tutor
