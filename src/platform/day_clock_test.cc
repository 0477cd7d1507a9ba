// The time of day carried on by a steady clock: hundredths from the start, past midnight, and the
// end of a wait.
#include "platform/day_clock.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace tutor {
namespace {

constexpr int64_t MS = 1'000'000;

TEST(DayClock, CountsHundredthsFromTheStartAndPastMidnight) {
  DayClock clock;
  clock.start(3600'000 * MS + 5 * MS, 1'000 * MS);  // 01:00:00.005
  EXPECT_EQ(clock.hundredths(1'000 * MS), 360000u);
  EXPECT_EQ(clock.hundredths(1'005 * MS), 360001u);
  EXPECT_EQ(clock.hundredths(1'014 * MS), 360001u);
  EXPECT_EQ(clock.hundredths(1'015 * MS), 360002u);
  // Just before midnight, then past it.
  clock.start(int64_t{HUNDREDTHS_PER_DAY} * NS_PER_HUNDREDTH - 20 * MS, 0);
  EXPECT_EQ(clock.hundredths(19 * MS), HUNDREDTHS_PER_DAY - 1);
  EXPECT_EQ(clock.hundredths(20 * MS), 0u);
  EXPECT_EQ(clock.hundredths(35 * MS), 1u);
}

// A wait of n hundredths ends where the time of day has moved on by n: less
// than n whole hundredths of time where it starts within one.
TEST(DayClock, AWaitEndsWhereTheTimeOfDayHasMovedOn) {
  DayClock clock;
  clock.start(7 * MS, 500 * MS);  // 00:00:00.007
  const struct {
    int64_t now_ms;
    uint32_t count;
    int64_t end_ms;
  } cases[] = {{500, 1, 503}, {500, 10, 593}, {503, 1, 513}, {509, 0, 503}, {600, 2, 613}};
  for (const auto& c : cases) {
    int64_t end = clock.after(c.now_ms * MS, c.count);
    EXPECT_EQ(end, c.end_ms * MS) << c.now_ms << " + " << c.count;
    EXPECT_EQ(clock.hundredths(end), clock.hundredths(c.now_ms * MS) + c.count);
  }
}

}  // namespace
}  // namespace tutor
