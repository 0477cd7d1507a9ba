// The drawing against libvterm: each change drawn shows what a full redraw of the memory shows.
#include "linux/terminal_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/draw_changes.h"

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

// What scroll_window records for the drawing: one band scrolled one way,
// or that rows moved in more ways than that.
TEST(ScrollHint, RecordsOneBandScrolledOneWay) {
  struct Scroll {
    bool up;
    int lines, top, left, bottom, right;
  };
  struct Case {
    const char* name;
    std::vector<Scroll> scrolls;
    Platform::ScrollRecord want;
  };
  const Case cases[] = {
      {"one line up", {{true, 1, 2, 0, 21, 79}}, {true, 2, 21, 1}},
      {"twice down", {{false, 1, 2, 0, 21, 79}, {false, 2, 2, 0, 21, 79}}, {false, 2, 21, 3}},
      {"up, then down", {{true, 1, 2, 0, 21, 79}, {false, 1, 2, 0, 21, 79}}, {true, 2, 21, -1}},
      {"two bands", {{true, 1, 2, 0, 21, 79}, {true, 1, 3, 0, 21, 79}}, {true, 2, 21, -1}},
      {"part of the rows", {{true, 1, 2, 0, 21, 40}}, {true, 0, 0, -1}},
      {"a clear moves nothing", {{true, 0, 0, 0, 24, 79}}, {true, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    FakePlatform m;
    for (const Scroll& s : c.scrolls)
      m.scroll_window(s.up, s.lines, s.top, s.left, s.bottom, s.right, 7);
    EXPECT_EQ(m.scrolled.lines, c.want.lines) << c.name;
    if (c.want.lines > 0) {
      EXPECT_EQ(m.scrolled.up, c.want.up) << c.name;
      EXPECT_EQ(m.scrolled.top, c.want.top) << c.name;
      EXPECT_EQ(m.scrolled.bottom, c.want.bottom) << c.name;
    }
  }
}

// With the hint, a one-line scroll of a band goes out as a scroll of the
// terminal and the one new line, not as every row drawn again.
TEST(ScrollHint, OneLineScrollSendsTheScrollAndTheNewLine) {
  DrawCheck check({25, 80, ColorMode::sixteen, OPT_ALL, true, false});
  FakePlatform& m = check.memory;
  for (int r = 2; r <= 21; r++)
    put_text(m, r, 0, "line " + std::to_string(r) + " of the text", 0x07);
  ASSERT_EQ(check.check(), "");
  m.scroll_window(true, 1, 2, 0, 21, 79, 0x07);
  put_text(m, 21, 0, "the line that came in", 0x07);
  ASSERT_EQ(check.check(), "");
  EXPECT_NE(check.last_bytes().find("\x1b[3;22r"), std::string::npos) << check.last_bytes();
  EXPECT_LT(check.last_bytes().size(), 60u) << check.last_bytes();
}

}  // namespace
}  // namespace tutor
