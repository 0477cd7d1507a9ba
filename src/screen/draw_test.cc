// The drawing against libvterm: each change drawn shows what a full redraw of the memory shows.
#include "screen/draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/draw_changes.h"

namespace tutor {
namespace {

void put_text(VideoMemory& m, int row, int col, const std::string& text, uint8_t attr) {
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
  bool auto_margin_trap = false;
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
    setup.auto_margin_trap = t.auto_margin_trap;
    ChangeSource in(seed);
    EXPECT_EQ(run_changes(setup, in, 150), "") << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RandomChanges,
    testing::Values(
        Terminal{"Colour", 25, 80, ColorMode::sixteen, OPT_ALL},
        Terminal{"EightColours", 25, 80, ColorMode::eight, OPT_ALL},
        Terminal{"DirectColour", 25, 80, ColorMode::direct, OPT_ALL},
        Terminal{"DirectColourNoBackColourErase", 25, 80, ColorMode::direct, OPT_ALL & ~OPT_BCE},
        Terminal{"Monochrome", 25, 80, ColorMode::monochrome, OPT_ALL},
        Terminal{"NoOptionalCaps", 25, 80, ColorMode::sixteen, 0},
        Terminal{"NoBackColourErase", 25, 80, ColorMode::sixteen, OPT_ALL & ~OPT_BCE},
        Terminal{"ScrollByLines", 25, 80, ColorMode::sixteen, OPT_ALL & ~OPT_CSR},
        Terminal{"NoEraseNoRepeat", 25, 80, ColorMode::monochrome, OPT_ALL & ~(OPT_EL | OPT_REP)},
        Terminal{"Centred", 30, 100, ColorMode::sixteen, OPT_ALL},
        Terminal{"CentredMonochrome", 31, 133, ColorMode::monochrome, OPT_ALL & ~OPT_SYNC},
        Terminal{"OneRowShort", 24, 80, ColorMode::sixteen, OPT_ALL},
        Terminal{"OneRowShortNoOptionalCaps", 24, 80, ColorMode::eight, 0, true},
        Terminal{"OneRowShortByLines", 24, 80, ColorMode::monochrome, OPT_ALL & ~OPT_CSR},
        Terminal{"AutoMarginTrap", 25, 80, ColorMode::sixteen, OPT_ALL, true},
        Terminal{"AutoMarginTrapNoBce", 25, 80, ColorMode::eight, OPT_ALL & ~OPT_BCE, true},
        Terminal{"AutoMarginTrapNoInsert", 25, 80, ColorMode::sixteen, OPT_ALL & ~OPT_INSERT_LINES,
                 true}),
    [](const testing::TestParamInfo<Terminal>& info) { return std::string(info.param.name); });

// A coloured stretch that begins with blanks, drawn over text of another
// colour: the text after the blanks takes its own colour, not the one in
// force (the main menu's row 7 showed its description in colour 3).
TEST(DrawRegression, TextAfterBlanksTakesItsOwnColour) {
  for (ColorMode mode : {ColorMode::sixteen, ColorMode::monochrome}) {
    DrawCheck check({25, 80, mode, OPT_ALL, true, false});
    VideoMemory& m = check.fake.video_memory();
    put_text(m, 0, 0, "aaaa", 0x07);
    put_text(m, 1, 0, "qqqqqqqq", 0x0A);
    ASSERT_EQ(check.check(), "");
    put_text(m, 0, 0, "bbbb", 0x07);
    put_text(m, 1, 0, "   XYZ  ", 0x0F);
    EXPECT_EQ(check.check(), "") << check.last_bytes();
  }
}

// The terminal's last cell, which a terminal that scrolls when it is written
// and cannot insert never gets, shows once a scroll of the terminal lifts it
// a row: the drawing does not take it as drawn, whether the rows were known
// before (a clear) or not (no clear: every row unknown at the first draw).
TEST(DrawRegression, LastCellNotWrittenShowsOnceAScrollLiftsIt) {
  struct Corner {
    uint8_t ch, attr;
  };
  const Corner corners[] = {{0x01, 0x0F}, {'x', 0x30}, {' ', 0x30}};
  const unsigned kinds[] = {OPT_ALL & ~OPT_INSERT_LINES, OPT_ALL & ~(OPT_INSERT_LINES | OPT_BCE),
                            OPT_ALL & ~(OPT_INSERT_LINES | OPT_CLEAR)};
  for (unsigned optional : kinds) {
    for (const Corner& corner : corners) {
      DrawCheck check({25, 80, ColorMode::sixteen, optional, true, false, true});
      VideoMemory& m = check.fake.video_memory();
      for (int r = 0; r < FRAME_ROWS; r++)
        put_text(m, r, 0, std::string(FRAME_COLS, static_cast<char>('a' + r)), 0x07);
      m.store_cell(24 * ROW_BYTES + 79 * 2, corner.ch, corner.attr);
      ASSERT_EQ(check.check(), "");
      m.scroll_window(true, 1, 10, 0, 24, 79, 0x07);
      EXPECT_EQ(check.check(), "") << "optional " << optional << ", corner " << +corner.ch << "\n"
                                   << check.last_bytes();
      EXPECT_NE(check.last_bytes().find("\x1b[11;25r"), std::string::npos) << check.last_bytes();
    }
  }
}

// Every way a blank reaches the terminal, on terminals with and without back
// colour erase and with the last cell that scrolls: each blank shows the
// background of its own attribute, never the terminal's default.
TEST(DrawBlanks, EachWayShowsTheBlanksOwnBackground) {
  auto fill_rows = [](VideoMemory& m, uint8_t attr) {
    for (int r = 0; r < FRAME_ROWS; r++)
      put_text(m, r, 0, std::string(FRAME_COLS, static_cast<char>('a' + r % 26)), attr);
  };
  struct Way {
    const char* name;
    void (*change)(VideoMemory& m);
  };
  const Way ways[] = {
      {"erase to the end of a row",
       [](VideoMemory& m) {
         put_text(m, 3, 0, "abc", 0x1F);
         put_text(m, 3, 3, std::string(FRAME_COLS - 3, ' '), 0x1F);
       }},
      {"a new screen",
       [](VideoMemory& m) {
         m.scroll_window(true, 0, 0, 0, FRAME_ROWS - 1, FRAME_COLS - 1, 0x17);
         put_text(m, 0, 0, " Header ", 0x30);
         put_text(m, 24, 70, "end", 0x30);
       }},
      {"a scroll with a blank row in",
       [](VideoMemory& m) { m.scroll_window(true, 1, 2, 0, 21, FRAME_COLS - 1, 0x17); }},
      {"a run of blanks between text",
       [](VideoMemory& m) {
         put_text(m, 0, 0, " Title" + std::string(30, ' ') + "page 1" + std::string(38, ' '), 0x30);
       }},
      {"the last column",
       [](VideoMemory& m) {
         put_text(m, 0, 79, " ", 0x40);
         put_text(m, 24, 0, std::string(FRAME_COLS, ' '), 0x30);
         put_text(m, 24, 79, " ", 0x17);
       }},
      {"the last cell in another colour than its row",
       [](VideoMemory& m) {
         put_text(m, 24, 0, " Space: next page" + std::string(62, ' '), 0x30);
         put_text(m, 24, 79, " ", 0x07);
       }},
  };
  struct Kind {
    const char* name;
    unsigned optional;
    bool trap;
  };
  const Kind kinds[] = {
      {"all caps", OPT_ALL, false},
      {"no bce", OPT_ALL & ~OPT_BCE, false},
      {"no el, no rep", OPT_ALL & ~(OPT_EL | OPT_REP), false},
      {"trap", OPT_ALL, true},
      {"trap, no bce", OPT_ALL & ~OPT_BCE, true},
  };
  for (const Kind& k : kinds) {
    for (const Way& w : ways) {
      for (bool first_draw : {false, true}) {
        DrawSetup setup;
        setup.optional = k.optional;
        setup.auto_margin_trap = k.trap;
        DrawCheck check(setup);
        VideoMemory& m = check.fake.video_memory();
        fill_rows(m, 0x07);
        if (!first_draw) {
          ASSERT_EQ(check.check(), "") << k.name;
        }
        w.change(m);
        EXPECT_EQ(check.check(), "")
            << k.name << ", " << w.name << (first_draw ? ", first" : "") << "\n"
            << check.last_bytes();
      }
    }
  }
}

// The row a terminal one row short leaves out: blank, not the cursor's, not
// in the scrolling band, the one before while it still may go.
TEST(LeaveOut, ABlankRowOutsideTheCursorAndTheBand) {
  struct Case {
    const char* name;
    std::vector<int> text_rows;  // rows that hold text; the others are blank
    bool cursor_visible;
    int cursor_row;
    int before, band_top, band_bottom;
    int want;
  };
  std::vector<int> page = {0, 2, 3, 4, 5, 24};
  std::vector<int> all(25);
  for (int r = 0; r < 25; r++) all[r] = r;
  const Case cases[] = {
      {"the first blank row", page, false, 0, -1, 0, -1, 1},
      {"the row before, still blank", page, false, 0, 22, 0, -1, 22},
      {"the row before now holds text", page, false, 0, 3, 0, -1, 1},
      {"not the cursor's row", page, true, 1, -1, 0, -1, 6},
      {"a hidden cursor's row may go", page, false, 1, -1, 0, -1, 1},
      {"not in the scrolling band", {0, 24}, false, 0, 5, 1, 21, 22},
      {"in the band where no other is blank", {0, 22, 23, 24}, false, 0, -1, 1, 21, 1},
      {"none blank", all, false, 0, -1, 0, -1, -1},
  };
  for (const Case& c : cases) {
    Frame f;
    for (uint16_t& cell : f.cells) cell = ' ' | 0x0700;
    for (int r : c.text_rows) f.cells[static_cast<size_t>(r) * FRAME_COLS + 40] = 'x' | 0x0700;
    f.cursor_visible = c.cursor_visible;
    f.cursor_row = c.cursor_row;
    f.cursor_col = 10;
    EXPECT_EQ(row_to_leave_out(f, c.before, c.band_top, c.band_bottom), c.want) << c.name;
  }
}

// A terminal one row short: the rows below the one left out stand a row
// higher, also after the row left out moves and after a scroll beneath it.
TEST(LeaveOut, RowsBelowTheOneLeftOutStandARowHigher) {
  DrawCheck check({24, 80, ColorMode::sixteen, OPT_ALL, true, false});
  VideoMemory& m = check.fake.video_memory();
  m.scroll_window(true, 0, 0, 0, 24, 79, 0x07);
  put_text(m, 0, 0, " header", 0x30);
  for (int r = 2; r <= 21; r++) put_text(m, r, 0, "line " + std::to_string(r), 0x07);
  put_text(m, 23, 0, "status", 0x07);
  put_text(m, 24, 0, " commands", 0x30);
  ASSERT_EQ(check.check(), "");
  m.scroll_window(true, 1, 2, 0, 21, 79, 0x07);
  put_text(m, 21, 0, "came in", 0x07);
  ASSERT_EQ(check.check(), "") << check.last_bytes();
  EXPECT_NE(check.last_bytes().find("\x1b[2;21r"), std::string::npos) << check.last_bytes();
  // Row 1 gets text: row 22, below the band, goes instead.
  put_text(m, 1, 0, "now row 1 holds text", 0x07);
  EXPECT_EQ(check.check(), "") << check.last_bytes();
}

// The band scrolled last is kept from frame to frame: the row left out keeps
// out of it until another band scrolls; a terminal of full height leaves none out.
TEST(LeaveOut, TheBandScrolledLastIsKeptUntilAnotherScrolls) {
  VideoMemory m;
  m.scroll_window(true, 0, 0, 0, 24, 79, 0x07);
  for (int r = 2; r <= 21; r++) put_text(m, r, 0, "line", 0x07);
  put_text(m, 0, 0, "header", 0x07);
  put_text(m, 23, 0, "status", 0x07);
  put_text(m, 24, 0, "commands", 0x07);
  m.scrolled = {true, 1, 21, 1};  // rows 1 and 22 are blank; the band holds row 1
  FrameMaker frames;
  Frame frame;
  frames.make(frame, m, 24, -1);
  EXPECT_EQ(frame.left_out, 22);
  m.scrolled = {};
  frames.make(frame, m, 24, -1);
  EXPECT_EQ(frame.left_out, 22) << "the band forgotten";
  frames.make(frame, m, 25, 22);
  EXPECT_EQ(frame.left_out, -1);
  m.scrolled = {true, 20, 24, 1};
  frames.make(frame, m, 24, -1);
  EXPECT_EQ(frame.left_out, 1);
}

// The cursor's shape goes out where the terminal can set it, once for each
// change while the cursor shows, and never where it cannot.
TEST(CursorShape, SetOnceForEachChangeAndOnlyWhereTheTerminalCan) {
  struct Step {
    CursorShape shape;
    int col;
    const char* sent;  // the shape's bytes expected, "" for none
  };
  const Step steps[] = {
      {CURSOR_BLOCK, 5, "\x1b[1 q"},     {CURSOR_BLOCK, 9, ""},
      {CURSOR_UNDERLINE, 9, "\x1b[3 q"}, {CURSOR_HIDDEN, 9, ""},
      {CURSOR_BLOCK, 9, "\x1b[1 q"},  // shown again: cnorm
  };
  for (bool can : {true, false}) {
    DrawCheck check(
        {25, 80, ColorMode::sixteen, can ? OPT_ALL : OPT_ALL & ~OPT_CURSOR_SHAPE, true, false});
    VideoMemory& m = check.fake.video_memory();
    put_text(m, 3, 0, "text", 0x07);
    for (const Step& step : steps) {
      m.set_cursor_shape(step.shape);
      m.set_cursor_position(3, step.col);
      ASSERT_EQ(check.check(), "");
      const std::string& bytes = check.last_bytes();
      std::string want = can ? step.sent : "";
      EXPECT_EQ(bytes.find(" q") == std::string::npos, want.empty()) << bytes;
      if (!want.empty()) {
        EXPECT_NE(bytes.find(want), std::string::npos) << bytes;
      }
    }
  }
}

// What scroll_window records for the drawing: one band scrolled one way,
// or that rows moved in more ways than that.
TEST(ScrollRecord, RecordsOneBandScrolledOneWay) {
  struct Scroll {
    bool up;
    int lines, top, left, bottom, right;
  };
  struct Case {
    const char* name;
    std::vector<Scroll> scrolls;
    ScrollRecord want;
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
    VideoMemory m;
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
TEST(ScrollRecord, OneLineScrollSendsTheScrollAndTheNewLine) {
  DrawCheck check({25, 80, ColorMode::sixteen, OPT_ALL, true, false});
  VideoMemory& m = check.fake.video_memory();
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
