// The weighing of the drawing's ways: what each way is counted to cost on small frames, and the
// bytes of the way chosen, on an xterm's strings.
#include "screen/weigh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/draw_check.h"

namespace tutor {
namespace {

using Cells = std::array<uint16_t, FRAME_CELLS>;

void put(Cells& cells, int row, const std::string& text, uint8_t attr = 0x07) {
  for (size_t i = 0; i < text.size(); i++)
    cells[static_cast<size_t>(row) * FRAME_COLS + i] =
        static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attr << 8);
}

// Rows 2 to `last` hold a letter each, from `first` on; a header and a
// footer stand around them.
void letters(Cells& cells, char first, int last) {
  put(cells, 0, "head");
  for (int r = 2; r <= last; r++) put(cells, r, std::string(1, static_cast<char>(first + r - 2)));
  put(cells, 24, "foot");
}

uint32_t rows(int top, int bottom) { return ((1u << (bottom - top + 1)) - 1) << top; }

struct Weighed {
  int bytes;
  uint32_t rows;  // left to draw
};

struct Case {
  const char* name;
  void (*before)(Cells&);
  void (*after)(Cells&);
  ScrollRecord hint = {};
  std::vector<Weighed> scrolls = {};  // each scroll worth trying
  Weighed cells = {};
  int clear = -1;               // -1: not worth weighing
  const char* drawn = nullptr;  // the way chosen, where it is short
  unsigned optional = OPT_ALL;
  bool trap = false;   // writing the last cell scrolls the terminal
  int term_rows = 25;  // 24: one row short, frame row 1 left out
  int region_top = 0;  // the terminal's scrolling region, set
  int region_bottom = 24;
};

// Each way's count, by the rules: a move is 6 bytes, a gap of up to three
// cells is written again, blanks to the row's end are an erase (3 bytes, and
// a move unless the cursor is there), setting the region is 8 bytes and a
// line scrolls by a line feed (1 byte) or by a line deleted and one inserted
// (3 bytes each, with two moves).
TEST(Weigh, EachWayCostsWhatItsCellsAndStepsCount) {
  auto band_before = [](Cells& c) { letters(c, 'a', 21); };
  auto band_after = [](Cells& c) {
    letters(c, 'b', 20);
    put(c, 21, "new");
  };
  auto page_before = [](Cells& c) {
    for (int r = 0; r < FRAME_ROWS; r++) put(c, r, std::string(FRAME_COLS, 'x'));
  };
  const Case cases[] = {
      {.name = "two cells changed: a move, a letter, the gap written again, a letter",
       .before = [](Cells& c) { put(c, 5, "abcd"); },
       .after = [](Cells& c) { put(c, 5, "xbcz"); },
       .cells = {6 + 1 + 2 + 1, 1u << 5},
       .drawn = "\x1b[6;1Hxbcz"},
      {.name = "a band scrolled up a line: the region, a line feed and the new line beat 20 rows",
       .before = band_before,
       .after = band_after,
       .hint = {true, 2, 21, 1},
       // The whole terminal, the region set, spoils the header, row 1 and
       // the footer's two rows: 1 + 10 + 7 + 9 (the new line) + 9 + 10.
       .scrolls = {{8 + 1 + 9, 1u << 21}, {46, 1u << 0 | 1u << 1 | 1u << 21 | 1u << 23 | 1u << 24}},
       .cells = {19 * 7 + 9, rows(2, 21)},
       .drawn = "\x1b[3;22r\x1b[22;1H\nnew"},
      {.name = "the region already set: scrolled one row deeper, it costs no region",
       .before = [](Cells& c) { letters(c, 'a', 20); },
       .after =
           [](Cells& c) {
             letters(c, 'b', 19);
             put(c, 20, "new");
           },
       .hint = {true, 2, 20, 1},
       .scrolls = {{8 + 1 + 9, 1u << 20}, {1 + 9, 1u << 20}},
       .cells = {18 * 7 + 9, rows(2, 20)},
       .drawn = "\x1b[22;1H\n\x1b[21;1Hnew",
       .region_top = 2,
       .region_bottom = 21},
      {.name = "no scrolling region: a line deleted and one inserted",
       .before = band_before,
       .after = band_after,
       .hint = {true, 2, 21, 1},
       .scrolls = {{12 + 3 + 3 + 9, 1u << 21}},
       .cells = {19 * 7 + 9, rows(2, 21)},
       .drawn = "\x1b[3;1H\x1b[M\x1b[22;1H\x1b[L\x1b[22;1Hnew",
       .optional = OPT_ALL & ~OPT_CSR},
      {.name = "writing the last cell scrolls: the region set back after the scroll",
       .before = band_before,
       .after = band_after,
       .hint = {true, 2, 21, 1},
       .scrolls = {{8 + 1 + 8 + 9, 1u << 21},
                   {46 + 8, 1u << 0 | 1u << 1 | 1u << 21 | 1u << 23 | 1u << 24}},
       .cells = {19 * 7 + 9, rows(2, 21)},
       .drawn = "\x1b[3;22r\x1b[22;1H\n\x1b[1;25r\x1b[22;1Hnew",
       .trap = true},
      {.name = "a new page: the clear and one word beat an erase of every row",
       .before = page_before,
       .after = [](Cells& c) { put(c, 0, "title"); },
       // Row 0: a move, five letters, an erase; each other row a move and an
       // erase.
       .cells = {6 + 5 + 3 + 24 * (6 + 3), ALL_ROWS},
       .clear = 7 + 6 + 5,
       .drawn = "\x1b[H\x1b[2Jtitle"},
      {.name = "a new page of reverse blanks, which a clear would not show: every cell written",
       .before = page_before,
       .after = [](Cells& c) { c.fill(' ' | 0x7000); },
       .cells = {25 * (6 + 80), ALL_ROWS}},
      {.name = "one row short: the row left out costs nothing, though it is drawn",
       .before = [](Cells& c) { put(c, 5, "a"); },
       .after =
           [](Cells& c) {
             put(c, 1, std::string(FRAME_COLS, ' '), 0x70);
             put(c, 5, "b");
           },
       .cells = {7, 1u << 1 | 1u << 5},
       .drawn = "\x1b[5;1Hb",
       .term_rows = 24,
       .region_bottom = 23},
  };
  for (const Case& c : cases) {
    DrawSetup setup;
    setup.rows = c.term_rows;
    setup.mode = ColorMode::monochrome;  // attribute 7 is the default rendition
    setup.optional = c.optional;
    setup.auto_margin_trap = c.trap;
    AnsiParams params;
    DrawCaps caps = ansi_caps(setup, &params);
    TermState st;
    st.rows = c.term_rows;
    st.cols = FRAME_COLS;
    st.left_out = c.term_rows < FRAME_ROWS ? 1 : -1;
    st.contents_known = true;
    st.cells.fill(' ' | 0x0700);
    c.before(st.cells);
    st.unknown_rows = 0;
    st.rendition_known = true;
    st.cursor_known = true;
    st.cur_row = c.term_rows - 1;
    st.cursor_shown = false;
    st.region_top = c.region_top;
    st.region_bottom = c.region_bottom;
    Frame frame;
    frame.cells.fill(' ' | 0x0700);
    c.after(frame.cells);
    frame.left_out = st.left_out;

    constexpr int NO_LIMIT = 1 << 30;
    Painter p(caps, frame, st);
    uint32_t differ = 0;
    ASSERT_TRUE(changed_rows(p, st, frame, differ)) << c.name;
    ScrollRecord ways[2];
    int scrolls = scroll_ways(p, caps, c.hint, ways);
    ASSERT_EQ(scrolls, static_cast<int>(c.scrolls.size())) << c.name;
    for (int i = 0; i < scrolls; i++) {
      Way way = weigh_scroll(p, caps, frame, ways[i], differ, NO_LIMIT);
      EXPECT_EQ(way.bytes, c.scrolls[i].bytes) << c.name << ", scroll " << i;
      EXPECT_EQ(way.rows, c.scrolls[i].rows) << c.name << ", scroll " << i;
    }
    Way cells = weigh_cells(p, caps, frame, differ, NO_LIMIT);
    EXPECT_EQ(cells.bytes, c.cells.bytes) << c.name;
    EXPECT_EQ(cells.rows, c.cells.rows) << c.name;
    std::optional<Way> clear = weigh_clear(p, caps, frame, NO_LIMIT);
    EXPECT_EQ(clear ? clear->bytes : -1, c.clear) << c.name;

    // The way of fewest bytes, drawn.
    std::string drawn = new_frame(st, frame, caps, c.hint);
    if (c.drawn != nullptr) {
      EXPECT_EQ(drawn, "\x1b[?2026h" + std::string(c.drawn) + "\x1b[?2026l") << c.name;
    }
  }
}

// A way is weighed only as far as the limit: where it reaches it, it comes
// to at least the limit, so that the chooser passes it over.
TEST(Weigh, AWayStopsAtTheLimit) {
  DrawSetup setup;
  setup.mode = ColorMode::monochrome;
  AnsiParams params;
  DrawCaps caps = ansi_caps(setup, &params);
  TermState st;
  st.rows = FRAME_ROWS;
  st.cols = FRAME_COLS;
  st.contents_known = true;
  st.cells.fill(' ' | 0x0700);
  st.unknown_rows = 0;
  Frame frame;
  frame.cells.fill(' ' | 0x0700);
  for (int r = 0; r < FRAME_ROWS; r++) put(frame.cells, r, "ab");  // 8 bytes a row
  Painter p(caps, frame, st);
  uint32_t differ = 0;
  changed_rows(p, st, frame, differ);
  for (int limit : {1, 8, 9, 100}) {
    int bytes = weigh_cells(p, caps, frame, differ, limit).bytes;
    EXPECT_GE(bytes, limit) << limit;
    EXPECT_LT(bytes, limit + 8) << limit;
  }
  EXPECT_EQ(weigh_cells(p, caps, frame, differ, 201).bytes, 200);
}

}  // namespace
}  // namespace tutor
