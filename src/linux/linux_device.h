// What the Linux ports share: which device stands for a PC port, and waiting in poll() on it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tutor {

// The device named by the environment variable, or the fallback when it is
// unset or empty (TUTOR_LPT1 -> /dev/lp0, TUTOR_COM1 -> /dev/ttyS0).
std::string device_path(const char* env_name, const char* fallback);

// Whether `path` is a character device (a printer's, say), following links.
bool is_character_device(const char* path);

// Whether `fd` is a regular file that has reached the process's file size
// limit (RLIMIT_FSIZE): no byte more can be written to it.
bool at_file_size_limit(int fd);

// Why the devices failed during a run, each reason once, in the order met:
// "printer /dev/lp0: No such file or directory". Told on standard error when
// the run is over and the terminal is back.
class DeviceFaults {
 public:
  // Notes a reason once, made safe to show (shown_text): it may hold a
  // path, or a server's words.
  void note(const std::string& reason);
  const std::vector<std::string>& reasons() const { return reasons_; }
  // The reasons as standard error gets them: a line "`program`: reason" each.
  std::string told(std::string_view program) const;
  // Called after each reason that is new.
  void on_change(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  std::vector<std::string> reasons_;
  std::function<void()> changed_;
};

// "30 s", or "200 ms" for a time of less than whole seconds.
std::string duration_text(std::chrono::milliseconds time);

// A device that tells why it failed.
class FaultReporter {
 public:
  // Where the reasons are noted; nowhere by default.
  void report_faults_to(DeviceFaults* faults) { faults_ = faults; }
  // The reason last noted since forget_fault(), for the screen.
  const std::string& last_fault() const { return last_fault_; }
  void forget_fault() { last_fault_.clear(); }

 protected:
  void note_fault(const std::string& reason) {
    last_fault_ = reason;
    if (faults_ != nullptr) faults_->note(reason);
  }

 private:
  DeviceFaults* faults_ = nullptr;
  std::string last_fault_;
};

// Whether `fd` is the terminal the program runs on: the device or file of its
// standard input or output, or its controlling terminal (/dev/tty). Such a
// device is never a port: it would take the program's own screen.
bool is_programs_terminal(int fd);

using DeviceClock = std::chrono::steady_clock;

// How a port waits while its device would block: in poll() on the device,
// together with whatever the program must not leave unattended meanwhile.
// The terminal's version also watches the keyboard and the signals: it acts
// on termination, suspend and resize during the wait and takes keys in.
class DeviceWait {
 public:
  enum class Wake { ready, key, timed_out };
  virtual ~DeviceWait() = default;
  // Blocks until `fd` shows one of `events` (an fd of -1 is not watched),
  // `deadline` passes, or, when `keys_end_it`, a key is waiting to be read.
  virtual Wake wait(int fd, short events, DeviceClock::time_point deadline, bool keys_end_it) = 0;
};

// Watches the device alone: for a program without a terminal, and tests.
class DeviceOnlyWait : public DeviceWait {
 public:
  Wake wait(int fd, short events, DeviceClock::time_point deadline, bool keys_end_it) override;
};

// Writes one byte to a non-blocking descriptor; while the device would block,
// waits with `wait` until it takes the byte or `deadline` passes. With
// `keys_end_it` a key ends the wait (key_waiting), the byte not sent.
enum class ByteWrite { written, timed_out, key_waiting, failed };
ByteWrite write_byte_bounded(int fd, unsigned char byte, DeviceClock::time_point deadline,
                             DeviceWait& wait, bool keys_end_it, int* error);

}  // namespace tutor
