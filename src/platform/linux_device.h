// What the Linux ports share: which device stands for a PC port, and bounded waiting.
#pragma once

#include <chrono>
#include <string>

namespace tutor {

// The device named by the environment variable, or the fallback when it is
// unset or empty (TUTOR_LPT1 -> /dev/lp0, TUTOR_COM1 -> /dev/ttyS0).
std::string device_path(const char* env_name, const char* fallback);

// Whether `fd` is the terminal the program runs on: the device or file of its
// standard input or output, or its controlling terminal (/dev/tty). Such a
// device is never a port: it would take the program's own screen.
bool is_programs_terminal(int fd);

// Asked between the tries of a device wait; when it gives true the wait ends
// at once as a time-out. The terminal sets it: a termination signal waits to
// be acted on, and a stuck printer must not hold the program past it.
extern bool (*device_wait_cancelled)();

// Writes one byte to a non-blocking descriptor, retrying with short sleeps
// while the device would block, for at most `bound` (or until the wait is
// cancelled).
enum class ByteWrite { written, timed_out, failed };
ByteWrite write_byte_bounded(int fd, unsigned char byte, std::chrono::milliseconds bound,
                             int* error);

}  // namespace tutor
