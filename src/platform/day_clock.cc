// The time of day as the PC's clock counts it, carried on from the start by a clock that never goes
// back.
#include "platform/day_clock.h"

#include "platform/platform.h"

namespace tutor {

uint32_t DayClock::hundredths(int64_t steady_ns) const {
  return static_cast<uint32_t>((since_midnight(steady_ns) / NS_PER_HUNDREDTH) % HUNDREDTHS_PER_DAY);
}

int64_t DayClock::after(int64_t steady_ns, uint32_t count) const {
  int64_t now = since_midnight(steady_ns);
  int64_t target = (now / NS_PER_HUNDREDTH + count) * NS_PER_HUNDREDTH;
  return steady_ns + (target - now);
}

}  // namespace tutor
