// The capabilities as data: padding left out of a string, direct colour told from what a
// description says.
#include "screen/caps.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

namespace tutor {
namespace {

TEST(AppendCap, LeavesThePaddingOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"\x1b[K", "\x1b[K"},
      {"\x1b[H\x1b[2J$<50>", "\x1b[H\x1b[2J"},
      {"$<5*/>\x1b[L$<2>x", "\x1b[Lx"},
      {"$5 and $<unclosed", "$5 and $<unclosed"},  // no padding but what is closed
  };
  for (const auto& [cap, bytes] : cases) {
    std::string out = "<";
    append_cap_to(out, cap);
    EXPECT_EQ(out, std::string("<") + bytes) << cap;
  }
  std::string out = "kept";
  append_cap_to(out, nullptr);
  EXPECT_EQ(out, "kept");
}

struct DirectCase {
  const char* name;
  int rgb_number;  // 0 or less: none
  const char* rgb_string;
  bool rgb_flag;
  int colors;
  bool direct;
  RgbBits bits;
};

void PrintTo(const DirectCase& c, std::ostream* out) { *out << c.name; }

class DirectColour : public testing::TestWithParam<DirectCase> {};

TEST_P(DirectColour, IsToldByTheRgbOrTheColours) {
  const DirectCase& c = GetParam();
  TerminalCaps caps;
  caps.colors = c.colors;
  set_direct_color(caps, c.rgb_number, c.rgb_string, c.rgb_flag);
  EXPECT_EQ(caps.direct_color, c.direct);
  if (c.direct) {
    const RgbBits& b = caps.rgb_bits;
    EXPECT_EQ(b, c.bits) << b.red << "/" << b.green << "/" << b.blue;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, DirectColour,
    testing::Values(DirectCase{"flag", 0, nullptr, true, 1 << 24, true, {8, 8, 8}},
                    DirectCase{"number", 5, nullptr, false, 1 << 15, true, {5, 5, 5}},
                    DirectCase{"string", 0, "5/6/5", false, 1 << 16, true, {5, 6, 5}},
                    DirectCase{"colours_alone", 0, nullptr, false, 1 << 24, true, {8, 8, 8}},
                    // The bits of 256 colours shared out: red and green take theirs first.
                    DirectCase{"flag_of_256", 0, nullptr, true, 256, true, {3, 3, 2}},
                    // A flag with no number of colours: 2^24.
                    DirectCase{"flag_no_colours", 0, nullptr, true, -1, true, {8, 8, 8}},
                    // A number past ten bits, a string that is no layout: the colours' bits.
                    DirectCase{"number_too_large", 11, nullptr, true, 1 << 24, true, {8, 8, 8}},
                    DirectCase{"string_too_wide", 0, "11/11/11", false, 1 << 15, true, {5, 5, 5}},
                    DirectCase{"string_no_layout", 0, "yes", false, 1 << 24, true, {8, 8, 8}},
                    DirectCase{"palette", 0, nullptr, false, 256, false, {}},
                    DirectCase{"eight", 0, nullptr, false, 8, false, {}}),
    [](const testing::TestParamInfo<DirectCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tutor
