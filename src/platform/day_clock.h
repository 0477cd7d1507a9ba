// The time of day as the PC's clock counts it, carried on from the start by a clock that never goes
// back.
#pragma once

#include <cstdint>

namespace tutor {

constexpr int64_t NS_PER_HUNDREDTH = 10'000'000;

// Read on a steady clock (nanoseconds that never go back), so that a change
// of the system's time does not make a wait end early or never.
class DayClock {
 public:
  // At `steady_ns`, the local time was `since_midnight_ns` past midnight.
  void start(int64_t since_midnight_ns, int64_t steady_ns) {
    start_local_ns_ = since_midnight_ns;
    start_steady_ns_ = steady_ns;
  }
  // Hundredths of a second since midnight at `steady_ns`, 0 after the last of a day.
  uint32_t hundredths(int64_t steady_ns) const;
  // When the time of day, as it is at `steady_ns`, has moved on by `count`
  // hundredths: a caller that measures a wait with it always sees it end.
  int64_t after(int64_t steady_ns, uint32_t count) const;

 private:
  int64_t since_midnight(int64_t steady_ns) const {
    return start_local_ns_ + (steady_ns - start_steady_ns_);
  }

  int64_t start_local_ns_ = 0;
  int64_t start_steady_ns_ = 0;
};

}  // namespace tutor
