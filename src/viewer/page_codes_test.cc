// Tests of the in-page codes on the virtual clock: timed pauses, holds, waits, transmit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "content/topic.h"
#include "frame/frame.h"
#include "testing/fake_session.h"
#include "testing/page_player.h"
#include "testing/topic_fixture.h"
#include "viewer/viewer.h"

namespace tutor {
namespace {

// Runs small pages on the fake platform and checks what their codes do to the screen, clock, bell
// and serial port. The PagePlayer tests script the keys first, then play a whole page until a key
// ends it, and look at what is left. The PageCode tests draw one line themselves and pass its code
// straight to handle_page_code, so they can see the display before play_page would have switched
// it on.
constexpr char CTRL_S = 0x13;
constexpr char CTRL_Q = 0x11;

struct TimedKey {
  char key;
  uint32_t due;
};

struct PauseCase {
  const char* name;
  const char* line;  // the page's one line
  // Sets the time of day alone; the keys' due times still count from 0.
  uint32_t clock;    // time of day when the page starts
  std::vector<TimedKey> keys;
  const char* shown;  // row 2 once R has ended the page
  int bells;
};

TEST(TimedPause, RevealsTheRestOfTheLineWhenItsTimeIsUp) {
  // Most limits are tested from both sides, a hundredth apart. With ~P1 the pause is 50: R at 49
  // is read inside it and ends the page at "a", while at 50 timed_pause checks the time before the
  // key, so "b" is drawn first. From 8639950, a pause of 100 runs past midnight and must still
  // last 100. Two ~P1 in a row add up to 100.
  const PauseCase cases[] = {
      {"half a second, ended early", "a~P1b", 0, {{'R', 49}}, "a", 0},
      {"half a second, run out", "a~P1b", 0, {{'R', 50}}, "ab", 0},
      {"one second, ended early", "a~P2b", 0, {{'R', 99}}, "a", 0},
      {"one second, run out", "a~P2b", 0, {{'R', 100}}, "ab", 0},
      {"two seconds, ended early", "a~P3b", 0, {{'R', 199}}, "a", 0},
      {"two seconds, run out", "a~P3b", 0, {{'R', 200}}, "ab", 0},
      {"four seconds, ended early", "a~P4b", 0, {{'R', 399}}, "a", 0},
      {"four seconds, run out", "a~P4b", 0, {{'R', 400}}, "ab", 0},
      {"across midnight, ended early", "a~P2b", 8639950, {{'R', 99}}, "a", 0},
      {"across midnight, run out", "a~P2b", 8639950, {{'R', 100}}, "ab", 0},
      {"two pauses in a row, ended early", "a~P1~P1b", 0, {{'R', 99}}, "a", 0},
      {"two pauses in a row, run out", "a~P1~P1b", 0, {{'R', 100}}, "ab", 0},
      {"keys that mean nothing beep",
       "a~P2b",
       0,
       {{'x', 10}, {CTRL_Q, 20}, {'\r', 30}, {'R', 100}},
       "ab",
       3},
      // Ctrl-S holds; the time held counts towards the pause.
      {"released early, the rest still runs",
       "a~P2b",
       0,
       {{CTRL_S, 10}, {CTRL_Q, 50}, {'R', 99}},
       "a",
       0},
      {"released early, then run out",
       "a~P2b",
       0,
       {{CTRL_S, 10}, {CTRL_Q, 50}, {'R', 100}},
       "ab",
       0},
      {"held past its end", "a~P2b", 0, {{CTRL_S, 10}, {'R', 300}}, "a", 0},
      {"released after its end goes on at once",
       "a~P2b",
       0,
       {{CTRL_S, 10}, {CTRL_Q, 300}, {'R', 300}},
       "ab",
       0},
      {"keys during a hold beep",
       "a~P2b",
       0,
       {{CTRL_S, 10}, {'x', 20}, {CTRL_S, 30}, {'\r', 40}, {CTRL_Q, 50}, {'R', 200}},
       "ab",
       3},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    PagePlayer p;
    p.s.fake.clock = c.clock;
    for (const TimedKey& k : c.keys) p.s.fake.add_key(static_cast<uint8_t>(k.key), k.due);
    // R gives the same command inside a pause or after the page is drawn; the row's text tells the
    // two apart.
    EXPECT_EQ(p.play(std::string("Timing\n~S1 Paused\n") + c.line + "\n"), CMD_RETURN);
    EXPECT_EQ(p.text(2), c.shown);
    EXPECT_EQ(p.s.fake.bells, c.bells);
    EXPECT_EQ(p.s.fake.keys_left(), 0u);
  }
}

TEST(TimedPause, ThePauseStopsTheLineWithTheCursorOnItsPlace) {
  PagePlayer p;
  // R comes long before the 400 of ~P4 are up, so the screen is left as the pause had it.
  p.s.fake.add_key('R', 10);
  p.play("Timing\n~S1 Paused\nabc~P4def\n");
  EXPECT_TRUE(p.s.fake.video_memory().display_enabled);
  EXPECT_TRUE(p.s.fake.video_memory().cursor_visible());
  EXPECT_EQ(p.s.fake.video_memory().cursor_row, 2);
  EXPECT_EQ(p.s.fake.video_memory().cursor_col, 3);
}

// The codes handled one at a time, on a page framed with the display still off.
class PageCode : public ::testing::Test {
 protected:
  FakeSession s;
  // Frames the page and draws its first line; gives what render_line reported.
  uint8_t first_line(std::string_view markup) {
    load_markup(markup);
    draw_page_frame();
    // Steps over the page's start byte, as play_page does.
    text_ptr = cur_page->text + 1;
    return render_line(2);
  }
};

TEST_F(PageCode, AWaitSwitchesTheDisplayOnAndGoesOnWithEnter) {
  ASSERT_EQ(first_line("T\n~S1 P\nwait~WI\nnext\n"), CODE_WAIT);
  EXPECT_FALSE(s.fake.video_memory().display_enabled);
  // Enter is due at once and still counts, because the discarding of early keys is in play_page,
  // which is not run here.
  s.fake.add_keys("\r");
  EXPECT_EQ(handle_page_code(CODE_WAIT), CMD_NONE);
  EXPECT_TRUE(s.fake.video_memory().display_enabled);
}

TEST_F(PageCode, APauseSwitchesTheDisplayOnAndWaitsWithoutKeys) {
  ASSERT_EQ(first_line("T\n~S1 P\nx~P3y\n"), CODE_PAUSE_3);
  EXPECT_EQ(handle_page_code(CODE_PAUSE_3), CMD_NONE);
  EXPECT_TRUE(s.fake.video_memory().display_enabled);
  // The clock began at 0 and ~P3 lasts 200, so the pause neither stops short nor overshoots. With
  // no keys scripted, an attempt to read one would throw KeysExhausted.
  EXPECT_EQ(s.fake.clock, 200u);
}

TEST_F(PageCode, ATransmitSendsWithTheDisplayStillOff) {
  ASSERT_EQ(first_line("T\n~S1 P\nsend~TX\nAB~ET\nrest\n"), CODE_TX_BEGIN);
  EXPECT_EQ(handle_page_code(CODE_TX_BEGIN), CMD_NONE);
  EXPECT_FALSE(s.fake.video_memory().display_enabled);
  EXPECT_EQ(s.fake.sent.substr(0, 2), "AB");
}

TEST_F(PageCode, AnyOtherCodeIsAnInternalError) {
  first_line("T\n~S1 P\nx\n");
  // An end of block met by itself matches no branch of handle_page_code; the fake turns the
  // program's end into this exception.
  EXPECT_THROW(handle_page_code(CODE_TX_END), ProgramExit);
  EXPECT_EQ(s.fake.stdout_text, "  Internal error: invalid control char detected. \n");
}

TEST(Transmit, ABlockInAPageIsSentAndNotDrawn) {
  PagePlayer p;
  p.type("R");
  p.play("Send\n~S1 Download\nsending~TX\nAB\nCD~ET\nrest\n");
  const std::string& sent = p.s.fake.sent;
  EXPECT_EQ(sent.substr(0, 2), "AB");
  EXPECT_NE(sent.find("CD"), std::string::npos);
  EXPECT_EQ(sent.find("rest"), std::string::npos);
  EXPECT_EQ(p.text(2), "sending");
  EXPECT_EQ(p.text(3), "");  // the rest of the line that ends the block
  // The block's own lines take up no rows, so the text goes on right below the line that ended it.
  EXPECT_EQ(p.text(4), "rest");
  EXPECT_EQ(p.s.fake.screen().find("AB"), std::string::npos);
}

}  // namespace
}  // namespace tutor
