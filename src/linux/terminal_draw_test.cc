// The drawing against libvterm: each change drawn shows what a full redraw of the memory shows.
#include "linux/terminal_draw.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/draw_check.h"

namespace tutor {
namespace {

void put_text(FakePlatform& m, int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); i++)
    m.store_cell(row * ROW_BYTES + (col + static_cast<int>(i)) * 2, static_cast<uint8_t>(text[i]),
                 attr);
}

struct Terminal {
  const char* name;
  int rows;
  int cols;
  ColorMode mode;
  unsigned optional;
};

class RandomChanges : public testing::TestWithParam<Terminal> {};

TEST_P(RandomChanges, EachDrawShowsWhatAFullRedrawShows) {
  const Terminal& t = GetParam();
  for (uint32_t seed = 1; seed <= 3; seed++) {
    DrawSetup setup;
    setup.rows = t.rows;
    setup.cols = t.cols;
    setup.mode = t.mode;
    setup.optional = t.optional;
    setup.lf_returns = seed == 2;
    ChangeSource in(seed);
    EXPECT_EQ(run_changes(setup, in, 150), "") << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RandomChanges,
    testing::Values(
        Terminal{"Colour", 25, 80, ColorMode::sixteen, OPT_ALL},
        Terminal{"EightColours", 25, 80, ColorMode::eight, OPT_ALL},
        Terminal{"Monochrome", 25, 80, ColorMode::monochrome, OPT_ALL},
        Terminal{"NoOptionalCaps", 25, 80, ColorMode::sixteen, 0},
        Terminal{"NoBackColourErase", 25, 80, ColorMode::sixteen, OPT_ALL & ~OPT_BCE},
        Terminal{"ScrollByLines", 25, 80, ColorMode::sixteen, OPT_ALL & ~OPT_CSR},
        Terminal{"NoEraseNoRepeat", 25, 80, ColorMode::monochrome, OPT_ALL & ~(OPT_EL | OPT_REP)},
        Terminal{"Centred", 30, 100, ColorMode::sixteen, OPT_ALL},
        Terminal{"CentredMonochrome", 31, 133, ColorMode::monochrome, OPT_ALL & ~OPT_SYNC}),
    [](const testing::TestParamInfo<Terminal>& info) { return std::string(info.param.name); });

// A coloured stretch that begins with blanks, drawn over text of another
// colour: the text after the blanks takes its own colour, not the one in
// force (the main menu's row 7 showed its description in colour 3).
TEST(DrawRegression, TextAfterBlanksTakesItsOwnColour) {
  for (ColorMode mode : {ColorMode::sixteen, ColorMode::monochrome}) {
    DrawCheck check({25, 80, mode, OPT_ALL, true, false});
    FakePlatform& m = check.memory;
    put_text(m, 0, 0, "aaaa", 0x07);
    put_text(m, 1, 0, "qqqqqqqq", 0x0A);
    ASSERT_EQ(check.check(), "");
    put_text(m, 0, 0, "bbbb", 0x07);
    put_text(m, 1, 0, "   XYZ  ", 0x0F);
    EXPECT_EQ(check.check(), "") << check.last_bytes();
  }
}

}  // namespace
}  // namespace tutor
