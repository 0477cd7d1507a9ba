// One take-in of keys: within the room, the start of a longer key awaited, the bell gate told.
#include "screen/key_intake.h"

#include <gtest/gtest.h>

#include <string>

namespace tutor {
namespace {

constexpr int64_t MS = 1'000'000;

struct IntakeCase {
  const char* name;
  std::string held;     // keys already held before the take-in
  std::string partial;  // bytes the decoder has and has not made a key of yet
  std::string typed;    // bytes that come in the take-in
  size_t room;
  size_t count;     // keys that came in
  bool typed_ring;  // a bell right after rings, though one rang just before
};

class Intake : public testing::TestWithParam<IntakeCase> {};

TEST_P(Intake, CountsTheKeysAndTellsTheGateWhetherTheyWereTyped) {
  const IntakeCase& c = GetParam();
  HeldKeys keys;
  TerminalKeys decoder;
  decoder.add(c.held.data(), c.held.size());
  decoder.decode(keys.bytes(), true);
  decoder.add(c.partial.data(), c.partial.size());
  decoder.decode(keys.bytes(), false);
  BellGate bells;
  ASSERT_TRUE(bells.ring(0));

  KeyIntake intake(keys, decoder, c.room);
  decoder.add(c.typed.data(), c.typed.size());
  EXPECT_EQ(intake.decode(false), c.count);
  intake.end(bells, 10 * MS);
  EXPECT_EQ(bells.ring(10 * MS), c.typed_ring);
}

INSTANTIATE_TEST_SUITE_P(
    TakeIns, Intake,
    testing::Values(IntakeCase{"typed", "", "", "ab", 15, 2, true},
                    IntakeCase{"a_paste", "", "", "abcdefgh", 15, 8, false},
                    IntakeCase{"behind_a_key_held", "x", "", "a", 15, 1, false},
                    // The rest of a PgUp that waited: it was not typed at the sight of the bell.
                    IntakeCase{"behind_a_partial_key", "", "\x1b[5", "~", 15, 1, false},
                    IntakeCase{"no_more_than_the_room", "", "", "abc", 2, 2, true},
                    IntakeCase{"none", "", "", "", 15, 0, false}),
    [](const testing::TestParamInfo<IntakeCase>& info) { return std::string(info.param.name); });

// The start of a longer key is awaited until the escape delay is over, and
// then is a key of its own; keys held back for want of room come next time.
TEST(Intake, AwaitsTheRestOfALongerKeyButNotRoom) {
  HeldKeys keys;
  TerminalKeys decoder;
  KeyIntake intake(keys, decoder, 15);
  decoder.add("\x1b[", 2);
  EXPECT_EQ(intake.decode(false), 0u);
  EXPECT_TRUE(intake.awaiting_rest());
  EXPECT_EQ(intake.decode(true), 1u);
  EXPECT_FALSE(intake.awaiting_rest());

  KeyIntake full(keys, decoder, 1);
  decoder.add("\x1b[5~x", 5);
  EXPECT_EQ(full.decode(false), 1u);
  EXPECT_FALSE(full.awaiting_rest());  // x waits for room, not for more bytes
  EXPECT_EQ(full.decode(false), 1u);
}

}  // namespace
}  // namespace tutor
