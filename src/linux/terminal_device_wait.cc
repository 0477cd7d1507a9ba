// The terminal platform's wait for a printer or serial device: the device, the keyboard, signals.
#include <poll.h>

#include <algorithm>

#include "linux/terminal.h"

namespace tutor {

DeviceWait::Wake TerminalPlatform::wait(int fd, short events, DeviceClock::time_point deadline,
                                        bool keys_end_it) {
  if (!active_) return DeviceOnlyWait().wait(fd, events, deadline, keys_end_it);
  struct Mark {
    bool& flag;
    explicit Mark(bool& f) : flag(f) { flag = true; }
    ~Mark() { flag = false; }
  } mark(device_waiting_);
  for (;;) {
    // Acts on the signals that came (a termination has ended the run in its
    // handler already) and shows what they changed: a resize, the screen
    // after a suspend.
    present();
    if (keys_end_it) {
      take_in_keys();
      if (!keys_.empty()) return Wake::key;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - DeviceClock::now());
    if (left.count() <= 0) return Wake::timed_out;
    int timeout_ms = static_cast<int>(std::min<long long>(left.count(), 1'000'000'000));
    if (wait_event(timeout_ms, fd, events)) return Wake::ready;
  }
}

}  // namespace tutor
