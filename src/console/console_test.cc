// Tests of render_line and the console services on the fake platform.
#include "console/console.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/compiled_text.h"
#include "testing/fake_session.h"

namespace tutor {
namespace {

// Checks line drawing, scrolling, clock and text output by calling the console functions and
// reading back the fake platform's video memory, cursor and clock. A test places compiled bytes
// behind text_ptr, calls render_line, then compares the returned code, the distance text_ptr moved
// and the cells drawn. The console keeps its state in globals, so successive calls in a test build
// on each other, which the pause and colour tests rely on. Colour attributes are selected before
// each test; the monochrome test switches them off itself.
struct ConsoleTest : ::testing::Test {
  FakeSession s;
  FakePlatform& fake = s.fake;
  std::vector<uint8_t> text;

  void SetUp() override { color_adapter = 1; }

  // Points text_ptr at a copy of the bytes.
  void use(std::initializer_list<uint8_t> bytes) {
    // The assignment may move the vector's storage, so text_ptr is taken after it. The vector is a
    // fixture member and so outlives the calls that read it.
    text.assign(bytes.begin(), bytes.end());
    text_ptr = text.data();
  }
  size_t pos() const { return static_cast<size_t>(text_ptr - text.data()); }
  std::string row(int r, int width = 10) const { return fake.row(r).substr(0, width); }
};

TEST_F(ConsoleTest, EmptyLineDrawsNothingAndSteps) {
  use({0x00, 'x'});
  EXPECT_EQ(render_line(3), 0);
  EXPECT_EQ(pos(), 1u);
  EXPECT_EQ(row(3), "          ");
}

TEST_F(ConsoleTest, EndBytesStopAndStay) {
  for (uint8_t end : {CODE_END_PAGE, CODE_END_TEXT}) {
    use({'a', 'b', end});
    EXPECT_EQ(render_line(1), end);
    EXPECT_EQ(pos(), 2u);
    EXPECT_EQ(row(1, 3), "ab ");
    // The end byte is not stepped over, so a second call returns it again and draws nothing,
    // whatever the row.
    EXPECT_EQ(render_line(2), end);
    EXPECT_EQ(pos(), 2u);
    EXPECT_EQ(row(2, 3), "   ");
  }
}

TEST_F(ConsoleTest, PauseStopsTheLineAndTheNextCallContinuesIt) {
  use({'a', CODE_PAUSE_1, 'b', CODE_PAUSE_4, 'c', 0x00, 'n', 0x00});
  EXPECT_EQ(render_line(5), CODE_PAUSE_1);
  EXPECT_EQ(resume_pending, 1);
  EXPECT_EQ(fake.video_memory().cursor_row, 5);
  EXPECT_EQ(fake.video_memory().cursor_col, 1);
  EXPECT_TRUE(fake.video_memory().cursor_visible());
  // A continued call takes its place from the saved offset and column instead of its row argument:
  // 'b' goes to column 1, right after 'a'.
  EXPECT_EQ(render_line(5), CODE_PAUSE_4);
  EXPECT_EQ(render_line(5), 0);
  EXPECT_EQ(resume_pending, 0);
  EXPECT_EQ(row(5, 4), "abc ");
  EXPECT_EQ(render_line(6), 0);
  EXPECT_EQ(row(6, 2), "n ");
}

TEST_F(ConsoleTest, PauseRightBeforeLineEnd) {
  use({'a', CODE_PAUSE_2, 0x00, 'z'});
  EXPECT_EQ(render_line(0), CODE_PAUSE_2);
  // The pause had already moved text_ptr past its own byte, to index 2. This call meets the line
  // end at once, draws nothing and leaves index 3.
  EXPECT_EQ(render_line(0), 0);
  EXPECT_EQ(pos(), 3u);
  EXPECT_EQ(row(0, 2), "a ");
}

TEST_F(ConsoleTest, WaitAndTransmitAreReportedAtTheLineEnd) {
  struct Case {
    std::vector<int> bytes;
    uint8_t result;
    int cursor_col;
  } cases[] = {
      {{'a', CODE_WAIT, 'b', 0x00}, CODE_WAIT, 1},
      {{CODE_TX_BEGIN, 'x', 0x00}, CODE_TX_BEGIN, 0},
      {{'a', CODE_TX_BEGIN, 'b', CODE_WAIT, 0x00}, CODE_WAIT, 2},  // the later code is reported
      {{'a', CODE_WAIT, CODE_TX_BEGIN, 0x00}, CODE_TX_BEGIN, 1},   // one placement for one place
  };
  for (const Case& c : cases) {
    text.assign(c.bytes.begin(), c.bytes.end());
    text_ptr = text.data();
    // Moves the cursor away between cases, so a position left by the previous case cannot satisfy
    // the checks.
    hide_cursor();
    EXPECT_EQ(render_line(7), c.result);
    // Unlike a pause, these codes do not stop the line: the rest is drawn and text_ptr ends past
    // the line end. The cursor stays at the code, so in the first case it is at column 1, where
    // 'b' is then drawn.
    EXPECT_EQ(pos(), c.bytes.size());
    EXPECT_EQ(fake.video_memory().cursor_row, 7);
    EXPECT_EQ(fake.video_memory().cursor_col, c.cursor_col);
    EXPECT_TRUE(fake.video_memory().cursor_visible());
  }
}

TEST_F(ConsoleTest, AContinuedCallStartsItsResultAgain) {
  use({CODE_WAIT, 'a', CODE_PAUSE_1, 'b', 0x00});
  // The pause returns at once and replaces the wait noted before it. The next call starts from 0,
  // so that wait is not reported later either.
  EXPECT_EQ(render_line(2), CODE_PAUSE_1);
  EXPECT_EQ(render_line(2), 0);
}

TEST_F(ConsoleTest, ColourCodesTakeNoCellAndCarryOver) {
  use({'a', CODE_COLOR_1, 'b', CODE_COLOR_3, 0x00, 'c', 0x00, 0x8C, 'd', 0xFE, 0x00});
  render_line(0);
  render_line(1);
  render_line(2);
  EXPECT_EQ(row(0, 3), "ab ");
  EXPECT_EQ(fake.video_memory().attr_at(0, 0), 0x0A);
  EXPECT_EQ(fake.video_memory().attr_at(0, 1), 0x30);
  // The second line has no colour code of its own; 'c' takes colour 3 from the end of the line
  // before.
  EXPECT_EQ(fake.video_memory().attr_at(1, 0), 0x0F);
  EXPECT_EQ(cur_attr, CODE_COLOR_3);
  EXPECT_EQ(row(2, 2), "d ");  // bytes without meaning are skipped
}

TEST_F(ConsoleTest, AFixedTextLeavesThePlayingLineAsItWas) {
  // A page line in colour 2 stopped at a pause after "ab".
  use({CODE_COLOR_2, 'a', 'b', CODE_PAUSE_1, 'c', 0x00});
  ASSERT_EQ(render_line(5), CODE_PAUSE_1);
  const uint8_t* stopped_at = text_ptr;

  const uint8_t fixed[] = {'x', CODE_COLOR_3, 'y', 0x00, 'z'};
  // Row 9 is drawn although a line is pending on row 5, because the pending flag is cleared for
  // the call and then put back. The saved offset and column are not copied aside; they survive
  // because this text holds no pause code.
  draw_text_line(fixed, 9, CODE_COLOR_1);
  EXPECT_EQ(row(9, 3), "xy ");
  EXPECT_EQ(fake.video_memory().attr_at(9, 0), 0x30);
  EXPECT_EQ(fake.video_memory().attr_at(9, 1), 0x0F);
  EXPECT_EQ(text_ptr, stopped_at);
  EXPECT_EQ(cur_attr, CODE_COLOR_2);
  EXPECT_EQ(resume_pending, 1);

  // The stopped line goes on where it stopped, in its own colour.
  EXPECT_EQ(render_line(5), 0);
  EXPECT_EQ(row(5, 4), "abc ");
  EXPECT_EQ(fake.video_memory().attr_at(5, 2), 0x0E);
}

TEST_F(ConsoleTest, MonochromeAttributes) {
  color_adapter = 0;
  use({CODE_COLOR_0, 'a', CODE_COLOR_1, 'b', CODE_COLOR_2, 'c', CODE_COLOR_3, 'd', 0x00});
  render_line(0);
  EXPECT_EQ(fake.video_memory().attr_at(0, 0), 0x07);
  EXPECT_EQ(fake.video_memory().attr_at(0, 1), 0x70);
  // Colours 0 and 2 share an attribute in monochrome, so 'a' and 'c' look alike.
  EXPECT_EQ(fake.video_memory().attr_at(0, 2), 0x07);
  EXPECT_EQ(fake.video_memory().attr_at(0, 3), 0x0F);
}

TEST_F(ConsoleTest, LongLinesRunIntoTheNextRowAndWritesOutsideMemoryAreDropped) {
  std::vector<int> bytes(85, 'x');
  bytes.push_back(0x00);
  text.assign(bytes.begin(), bytes.end());
  text_ptr = text.data();
  render_line(0);
  // The offset just keeps growing: 80 of the 85 characters fill row 0 and five run on into row 1.
  EXPECT_EQ(row(1, 6), "xxxxx ");
  // A line far below the screen must not write past video memory.
  std::vector<uint8_t> big(20000, 'y');
  big.push_back(0x00);
  text_ptr = big.data();
  EXPECT_EQ(render_line(20), 0);
  // Dropped cells still consume their bytes, so text_ptr ends after the line end and the next line
  // would start correctly.
  EXPECT_EQ(text_ptr, big.data() + big.size());
}

TEST_F(ConsoleTest, ClearScreenResetsTheState) {
  // Stops in colour 2 at a pause with the cursor showing, so each value checked below had
  // something to reset.
  use({'a', CODE_COLOR_2, CODE_PAUSE_1, 'b', 0x00});
  video_on();
  render_line(4);
  clear_screen();
  EXPECT_EQ(cur_attr, CODE_COLOR_0);
  EXPECT_EQ(resume_pending, 0);
  EXPECT_FALSE(fake.video_memory().display_enabled);
  EXPECT_EQ(retrace_wait, 0);
  EXPECT_FALSE(fake.video_memory().cursor_visible());
  EXPECT_EQ(fake.video_memory().cursor_row, 24);
  EXPECT_EQ(fake.video_memory().cursor_col, 79);
  EXPECT_EQ(row(4, 2), "  ");
  // The blank takes the attribute of colour 0, not that of the colour in force before the clear.
  EXPECT_EQ(fake.video_memory().attr_at(4, 0), 0x0A);
}

TEST_F(ConsoleTest, ScrollsMoveOnlyTheBand) {
  for (int r = 0; r < 5; r++)
    fake.video_memory().store_cell(r * ROW_BYTES, static_cast<uint8_t>('0' + r), 0x07);
  scroll_up(1, 3);
  EXPECT_EQ(fake.row(0)[0], '0');
  // Rows 1 to 3 held 1, 2, 3 and now hold 2, 3 and a blank in the fill attribute; rows 0 and 4 lie
  // outside the band.
  EXPECT_EQ(fake.row(1)[0], '2');
  EXPECT_EQ(fake.row(2)[0], '3');
  EXPECT_EQ(fake.row(3)[0], ' ');
  EXPECT_EQ(fake.row(4)[0], '4');
  EXPECT_EQ(fake.video_memory().attr_at(3, 0), 0x0A);
  scroll_down(1, 3);
  EXPECT_EQ(fake.row(1)[0], ' ');
  EXPECT_EQ(fake.row(2)[0], '2');
  EXPECT_EQ(fake.row(3)[0], '3');
  // A band of one row has nothing to move, so scrolling it just blanks it.
  scroll_up(4, 4);
  EXPECT_EQ(fake.row(4)[0], ' ');
  EXPECT_FALSE(fake.video_memory().cursor_visible());
}

TEST_F(ConsoleTest, ElapsedSinceCountsAcrossMidnight) {
  fake.clock = 30;
  // A clock below the start has passed midnight: 30 + 8640000 - 8639950 = 80 hundredths.
  EXPECT_EQ(elapsed_since(8639950), 80u);
  fake.clock = 100;
  // Equal times count as 0, not as a whole day.
  EXPECT_EQ(elapsed_since(100), 0u);
}

TEST_F(ConsoleTest, WriteTextStopsAtDollarAndWrapsLikeATeletype) {
  fake.video_memory().set_cursor_position(3, 76);
  fake.video_memory().store_cell(3 * ROW_BYTES + 76 * 2, ' ', 0x30);
  write_text("abcdef$gh");
  EXPECT_EQ(fake.row(3).substr(76), "abcd");
  EXPECT_EQ(fake.video_memory().attr_at(3, 76), 0x30);  // the cell keeps its attribute
  // Four characters fill columns 76 to 79, "ef" wraps to the next row, and the '$' ends the text
  // before "gh".
  EXPECT_EQ(row(4, 3), "ef ");
  EXPECT_EQ(fake.video_memory().cursor_row, 4);
  EXPECT_EQ(fake.video_memory().cursor_col, 2);
  write_console_text("x\ny");
  // The carriage return sent before the line feed brings 'y' to column 0; a bare line feed would
  // leave it further right.
  EXPECT_EQ(row(5, 2), "y ");
  // A line feed on the last row scrolls the screen.
  fake.video_memory().set_cursor_position(24, 0);
  write_console_text("last\n");
  EXPECT_EQ(row(23, 5), "last ");
  EXPECT_EQ(fake.video_memory().cursor_row, 24);
  // The top bit is dropped for the character drawn but kept in the value returned.
  EXPECT_EQ(put_char('7' | 0x80), '7' | 0x80);
  EXPECT_EQ(fake.row(24)[0], '7');
}

TEST_F(ConsoleTest, IdleUntilWaitsForTheRestOfTheTimeOrAKey) {
  fake.clock = 1000;
  idle_until(1000, 50);
  EXPECT_EQ(fake.clock, 1050u);
  fake.add_key('k', 100);  // due 100 hundredths after the fake's start
  // The key falls due at 1100, so the wait ends there instead of running to 1450.
  idle_until(1050, 400);
  EXPECT_EQ(fake.clock, 1100u);
  EXPECT_TRUE(key_available());
  idle_until(1050, 400);  // a waiting key ends the wait at once
  EXPECT_EQ(fake.clock, 1100u);
}

}  // namespace
}  // namespace tutor
