// The bell gate on a clock of its own: typed keys, bursts, and the gap between bells.
#include "screen/bell_gate.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tutor {
namespace {

// One thing that happens at `ms`: keys taken in, or a bell asked for.
struct Step {
  int ms;
  bool is_bell;
  size_t count = 0;          // keys taken in at once
  bool none_waited = false;  // no key was waiting before them
  bool sounds = false;       // the bell's answer
};

Step keys(int ms, size_t count, bool none_waited) { return {ms, false, count, none_waited}; }
Step bell(int ms, bool sounds) { return {ms, true, 0, false, sounds}; }

struct GateCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class Bells : public testing::TestWithParam<GateCase> {};

TEST_P(Bells, SoundAsTheKeysCame) {
  BellGate gate;
  std::string got, want;
  for (const Step& step : GetParam().steps) {
    int64_t now = int64_t{step.ms} * 1'000'000;
    if (!step.is_bell) {
      gate.keys_taken(now, step.count, step.none_waited);
      continue;
    }
    std::string at = std::to_string(step.ms) + (step.sounds ? ":ring " : ":quiet ");
    want += at;
    got += std::to_string(step.ms) + (gate.ring(now) ? ":ring " : ":quiet ");
  }
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Gate, Bells,
    testing::Values(
        // Each typed key rings, however close the last bell was.
        GateCase{"typed_keys_ring_each_time",
                 {keys(0, 1, true), bell(0, true), keys(10, 1, true), bell(10, true),
                  keys(12, 4, true), bell(13, true)}},
        // One bell per key typed: the second of the same key waits for the gap.
        GateCase{"a_typed_key_rings_once", {keys(0, 1, true), bell(0, true), bell(5, false)}},
        // A paste: the first bell sounds, then one when 50 ms have passed.
        GateCase{"a_burst_rings_once_a_gap",
                 {keys(0, 20, true), bell(0, true), bell(35, false), bell(49, false),
                  bell(50, true), bell(60, false), bell(100, true)}},
        // Keys behind keys not yet read are the rest of a burst, one at a time.
        GateCase{"keys_behind_waiting_keys_are_a_burst",
                 {keys(0, 1, false), bell(0, true), keys(10, 1, false), bell(10, false),
                  keys(20, 2, false), bell(20, false)}},
        GateCase{"five_at_once_are_a_burst",
                 {keys(0, 5, true), bell(0, true), keys(10, 5, true), bell(10, false)}},
        // A key typed within the gap of a burst is still the burst's; after
        // it, typed keys ring at once again.
        GateCase{"typed_rings_again_after_the_burst",
                 {keys(0, 10, true), bell(30, true), keys(40, 1, true), bell(41, false),
                  keys(50, 1, true), bell(51, true)}},
        // A look at the input that took no key changes nothing.
        GateCase{"no_keys_taken_no_new_ring",
                 {keys(0, 1, true), bell(0, true), keys(5, 0, true), bell(6, false)}}),
    [](const testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tutor
