// Tests of page play by kind: the key tables of every wait, the rows each kind fills, scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "content/topic.h"
#include "testing/fake_session.h"
#include "testing/page_player.h"
#include "testing/topic_fixture.h"
#include "viewer/viewer.h"

namespace tutor {
namespace {

// The waits a key can meet during a page, as the page in the middle of a topic.
struct Wait {
  const char* name;
  const char* page;  // header and text of the page
};
// by_wait in KEYS is indexed by position here, and the key test loops to a fixed 5, so a wait
// added or moved needs the same change in both places. Each page ends with its line end so that
// another header can follow directly.
const Wait WAITS[] = {
    {"wait for Enter", "~S1 Waiting\nbefore~WI\nafter\n"},
    {"timed pause", "~S1 Pausing\nbefore~P4after\n"},
    {"S1 after its text", "~S1 Plain\ntext\n"},
    {"S2 after its text", "~S2 Live\ntext\n"},
    {"S3 region", "~S3 Scrolled\ntext\n"},
};

// The tests tell the outcomes apart by a closing R: it stays unread after ENDS, and ends the play
// itself after BEEPS or QUIET.
enum Outcome {
  ENDS,   // the play ends with the key's command
  BEEPS,  // one beep, and the wait goes on
  QUIET,  // no beep, and the wait goes on (or the play does)
};

struct KeyCase {
  const char* name;
  std::string bytes;
  // Compared only where the outcome is ENDS; in the other cells the play returns R's command, so a
  // wrong value here would go unnoticed.
  int command;
  Outcome by_wait[5];  // in the order of WAITS
};

// Extended keys are two bytes, zero first. The explicit length 2 keeps them whole, since a string
// made from the bare literal would stop at the zero and be empty. Enter is QUIET only in the first
// column, where it ends the wait and the page plays on to the R.
const KeyCase KEYS[] = {
    {"R", "r", CMD_RETURN, {ENDS, ENDS, ENDS, ENDS, ENDS}},
    {"G", "G", CMD_GO_TO_PAGE, {ENDS, ENDS, ENDS, ENDS, ENDS}},
    {"P", "p", CMD_PRINT, {ENDS, ENDS, ENDS, ENDS, ENDS}},
    {"Space", " ", CMD_NEXT_PAGE, {ENDS, ENDS, ENDS, ENDS, ENDS}},
    {"B", "b", CMD_BACK_UP, {ENDS, ENDS, ENDS, ENDS, ENDS}},
    {"Enter", "\r", CMD_ENTER, {QUIET, BEEPS, BEEPS, BEEPS, BEEPS}},
    {"Ctrl-S", "\x13", CMD_PAUSE, {BEEPS, QUIET, BEEPS, BEEPS, BEEPS}},
    {"Ctrl-Q", "\x11", CMD_RESUME, {BEEPS, BEEPS, BEEPS, BEEPS, BEEPS}},
    {"U", "u", CMD_SCROLL_UP, {BEEPS, BEEPS, BEEPS, BEEPS, QUIET}},
    {"PgUp", std::string("\0\x49", 2), CMD_SCROLL_UP, {BEEPS, BEEPS, BEEPS, BEEPS, QUIET}},
    {"D", "D", CMD_SCROLL_DOWN, {BEEPS, BEEPS, BEEPS, BEEPS, QUIET}},
    {"PgDn", std::string("\0\x51", 2), CMD_SCROLL_DOWN, {BEEPS, BEEPS, BEEPS, BEEPS, QUIET}},
    {"Q", "q", CMD_QUIT, {BEEPS, BEEPS, BEEPS, BEEPS, BEEPS}},
    {"1", "1", CMD_TOPIC_1, {BEEPS, BEEPS, BEEPS, BEEPS, BEEPS}},
    {"H", "h", CMD_ORDER, {BEEPS, BEEPS, BEEPS, BEEPS, BEEPS}},
    {"x", "x", CMD_NONE, {BEEPS, BEEPS, BEEPS, BEEPS, BEEPS}},
    {"?", "?", CMD_HELP, {ENDS, ENDS, ENDS, ENDS, ENDS}},
    {"F1", std::string("\0\x3b", 2), CMD_HELP, {ENDS, ENDS, ENDS, ENDS, ENDS}},
    {"Home", std::string("\0\x47", 2), CMD_SCROLL_HOME, {BEEPS, BEEPS, BEEPS, BEEPS, QUIET}},
    {"End", std::string("\0\x4f", 2), CMD_SCROLL_END, {BEEPS, BEEPS, BEEPS, BEEPS, QUIET}},
    {"F2", std::string("\0\x3c", 2), CMD_NONE, {BEEPS, BEEPS, BEEPS, BEEPS, BEEPS}},
};

// The page under test gets index 1 with a neighbour on either side, so ends_page lets both Space
// and B through. As first or last page one of them would beep instead.
std::string middle_of_three(const char* page) {
  return std::string("Keys\n~S1 One\none\n") + page + "~S1 Three\nthree\n";
}

TEST(PageKeys, EachWaitAnswersEachKeyAsItsTableSays) {
  for (const KeyCase& key : KEYS) {
    for (int w = 0; w < 5; w++) {
      SCOPED_TRACE(std::string(key.name) + " during " + WAITS[w].name);
      PagePlayer p;
      // Both keys come during the pause of four seconds.
      for (char b : key.bytes) p.s.fake.add_key(static_cast<uint8_t>(b), 10);
      // Due after the key under test, this ends a play that the key did not end, so the BEEPS and
      // QUIET cases finish too.
      p.s.fake.add_key('R', 20);
      int command = p.play(middle_of_three(WAITS[w].page), 1);
      switch (key.by_wait[w]) {
        case ENDS:
          EXPECT_EQ(command, key.command);
          EXPECT_EQ(p.s.fake.bells, 0);
          // The one key left is the R, which shows that the tested key alone ended the play.
          EXPECT_EQ(p.s.fake.keys_left(), 1u);
          break;
        case BEEPS:
          EXPECT_EQ(command, CMD_RETURN);
          EXPECT_EQ(p.s.fake.bells, 1);
          break;
        case QUIET:
          EXPECT_EQ(command, CMD_RETURN);
          EXPECT_EQ(p.s.fake.bells, 0);
          break;
      }
    }
  }
}

// Enter arrives at 10 and R at 20. Row 3 is filled only if play continues past the ~WI, so this
// sees what the QUIET cell of the key table cannot.
TEST(PageKeys, EnterEndsTheWaitAndThePageGoesOn) {
  PagePlayer p;
  p.type("\rR");
  p.play("Wait\n~S1 Waiting\nbefore~WI\nafter\n");
  EXPECT_EQ(p.text(2), "before");
  EXPECT_EQ(p.text(3), "after");
}

// Each topic has two pages, so a move is refused for the place of the page and not for want of
// another page. The R that follows shows that the wait outlived the refusal.
TEST(PageKeys, MovesOffTheEndsOfTheTopicBeepInEveryWait) {
  for (const Wait& wait : WAITS) {
    SCOPED_TRACE(wait.name);
    PagePlayer first;
    first.type("bR");
    EXPECT_EQ(first.play(std::string("Ends\n") + wait.page + "~S1 Two\ntwo\n", 0), CMD_RETURN);
    EXPECT_EQ(first.s.fake.bells, 1);

    PagePlayer last;
    last.type(" R");
    EXPECT_EQ(last.play(std::string("Ends\n~S1 One\none\n") + wait.page, 1), CMD_RETURN);
    EXPECT_EQ(last.s.fake.bells, 1);
  }
}

TEST(PagePlay, KeysTypedBeforeThePageAreDiscarded) {
  PagePlayer p;
  p.s.fake.add_keys("xR");  // waiting already when the page starts
  p.type("R");
  EXPECT_EQ(p.play(numbered_pages(1)), CMD_RETURN);
  EXPECT_EQ(p.s.fake.bells, 0);
  // The clock stands at the time of the typed R. Had the early R been kept, the play would have
  // ended before 10, and a kept x would have beeped.
  EXPECT_EQ(p.s.fake.clock, 10u);
}

TEST(PagePlay, AnS1PageShowsItsFirst21Lines) {
  PagePlayer p;
  p.type("R");
  p.play("Long\n~S1 Long page\n" + numbered_lines(1, 25));
  for (int r = 2; r <= 22; r++) EXPECT_EQ(p.text(r), "line " + std::to_string(r - 1));
  EXPECT_EQ(p.text(23), "");
  // draw_page_frame leaves the display off, so it is the play that must turn it on.
  EXPECT_TRUE(p.s.fake.video_memory().display_enabled);
}

TEST(PagePlay, StatusLinesOfS2AndS3Pages) {
  struct Case {
    const char* kind;
    int column;
    std::string text;
  } cases[] = {
      {"~S2", 24, " Ctrl-S: pause    Ctrl-Q: resume "},
      {"~S3", 15, " U or PgUp: scroll up     D or PgDn: scroll down "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PagePlayer p;
    color_adapter = 1;
    p.type("R");
    p.play(std::string("Status\n") + c.kind + " Page\ntext\n");
    // One past the last cell of the status text: for S2 it is 24 + 33 = 57, so columns 24 to 56
    // have the status colour. The text's own blanks at both ends are coloured too, which the four
    // attribute checks pin down at the borders.
    int end = c.column + static_cast<int>(c.text.size());
    EXPECT_EQ(p.s.fake.row(23), std::string(c.column, ' ') + c.text + std::string(80 - end, ' '));
    EXPECT_EQ(p.s.fake.video_memory().attr_at(23, c.column - 1), 0x0A);
    EXPECT_EQ(p.s.fake.video_memory().attr_at(23, c.column), 0x30);
    EXPECT_EQ(p.s.fake.video_memory().attr_at(23, end - 1), 0x30);
    EXPECT_EQ(p.s.fake.video_memory().attr_at(23, end), 0x0A);
  }
}

// Row 23 of S2 and S3 pages, without its trailing blanks.
const std::string S2_STATUS = std::string(25, ' ') + "Ctrl-S: pause    Ctrl-Q: resume";
// The 16 blanks are the 15 columns before the text and the blank it begins with; text() trims only
// trailing blanks.
const std::string S3_STATUS =
    std::string(16, ' ') + "U or PgUp: scroll up     D or PgDn: scroll down";

TEST(LiveRegion, APageThatFitsLosesItsFirstLine) {
  PagePlayer p;
  p.type("R");
  p.play("Live\n~S2 Short\n" + numbered_lines(1, 3));
  EXPECT_EQ(p.text(2), "line 2");
  EXPECT_EQ(p.text(3), "line 3");
  EXPECT_EQ(p.text(4), "");
  EXPECT_EQ(p.text(23), S2_STATUS);
}

TEST(LiveRegion, ScrollsTheRestInAndEndsOneRowHigher) {
  PagePlayer p;
  p.type("R");
  p.play("Live\n~S2 Long\n" + numbered_lines(1, 25));
  for (int r = 2; r <= 20; r++) EXPECT_EQ(p.text(r), "line " + std::to_string(r + 5));
  EXPECT_EQ(p.text(21), "");
  EXPECT_EQ(p.text(22), "");
  EXPECT_EQ(p.text(23), S2_STATUS);
  EXPECT_EQ(p.text(0).substr(0, 6), " Live ");
  EXPECT_EQ(p.text(24).substr(0, 19), "   Space: next page");
}

TEST(LiveRegion, APausedLineGoesOnAtTheSameRowWithoutScrolling) {
  const std::string markup = "Live\n~S2 Paced\n" + numbered_lines(1, 20) + "left ~P1right\nlast\n";
  // Ended during the pause: the line has come in at row 21 with one scroll.
  PagePlayer during;
  // At 40 hundredths the one-second pause is still running, so the play ends before "right", the
  // last line and the closing scroll.
  during.s.fake.add_key('R', 40);
  during.play(markup);
  EXPECT_EQ(during.text(21), "left");
  EXPECT_EQ(during.text(2), "line 2");

  PagePlayer after;
  after.s.fake.add_key('R', 100);
  after.play(markup);
  EXPECT_EQ(after.text(2), "line 4");
  EXPECT_EQ(after.text(19), "left right");
  EXPECT_EQ(after.text(20), "last");
  EXPECT_EQ(after.text(21), "");
}

// type() gives each byte a time of its own, so the second byte of such a key is due 10 hundredths
// after the first.
const std::string HOME("\0\x47", 2);
const std::string END("\0\x4f", 2);

// A scrollable page of 25 lines; `keys` then R.
struct ScrollCase {
  std::string keys;
  int top;  // the line on row 2
};

// The region is rows 2 to 21, so with 25 lines the top line ranges from 1 to 25 - 20 + 1 = 6.
TEST(ScrollRegion, MovesOneLinePerKeyAndStopsQuietlyAtBothEnds) {
  // Keys beyond an end are dropped, not saved up: eight D go from 1 to 6 with three ignored, and
  // two U then give 4.
  const ScrollCase cases[] = {
      {"", 1},
      {"u", 1},
      {std::string("\0\x49", 2), 1},
      {"d", 2},
      {std::string("\0\x51", 2), 2},
      {"ddd", 4},
      {"dddddddd", 6},
      {"dddddddduu", 4},
      {"dddddddduuuuuuuu", 1},
      {"ddud", 3},
      {"ddudu", 2},
      // Home and End: all the way, as many U or D would go.
      {HOME, 1},
      {END, 6},
      {"ddd" + END, 6},
      {END + END, 6},
      {END + "u", 5},
      {END + HOME, 1},
      {"dd" + HOME + "d", 2},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE("keys \"" + c.keys + "\"");
    PagePlayer p;
    p.type(c.keys);
    p.type("R");
    EXPECT_EQ(p.play("Scroll\n~S3 Twenty-five\n" + numbered_lines(1, 25)), CMD_RETURN);
    for (int r = 2; r <= 21; r++) EXPECT_EQ(p.text(r), "line " + std::to_string(c.top + r - 2));
    EXPECT_EQ(p.text(22), "");
    EXPECT_EQ(p.text(23), S3_STATUS);
    EXPECT_EQ(p.s.fake.bells, 0);
  }
}

// The page has 22 lines, and with a line end on the last one the top could reach 3. It stops at 2,
// whether reached by single steps or by End.
TEST(ScrollRegion, ALastLineWithoutLineEndNeverScrollsIn) {
  for (const std::string& keys : {std::string("dd"), END}) {
    SCOPED_TRACE("keys \"" + keys + "\"");
    PagePlayer p;
    p.type(keys + "R");
    p.play("Scroll\n~S3 Unended\n" + numbered_lines(1, 21) + "unended");
    EXPECT_EQ(p.text(2), "line 2");
    EXPECT_EQ(p.text(21), "line 21");
    EXPECT_EQ(p.s.fake.bells, 0);
  }
}

TEST(ScrollRegion, LinesKeepTheirColoursWhenScrolledInEitherWay) {
  PagePlayer p;
  color_adapter = 1;
  p.type("dduu");
  p.type("R");
  p.play("Scroll\n~S3 Colours\n" + numbered_lines(1, 20) + "~C3hot\nstill hot\n");
  EXPECT_EQ(p.text(2), "line 1");
  EXPECT_EQ(p.s.fake.video_memory().attr_at(2, 0), 0x0A);
  EXPECT_EQ(p.s.fake.video_memory().attr_at(3, 0), 0x0A);

  PagePlayer q;
  color_adapter = 1;
  q.type("ddR");
  q.play("Scroll\n~S3 Colours\n" + numbered_lines(1, 20) + "~C3hot\nstill hot\n");
  EXPECT_EQ(q.text(20), "hot");
  EXPECT_EQ(q.text(21), "still hot");
  EXPECT_EQ(q.s.fake.video_memory().attr_at(20, 0), 0x0F);
  EXPECT_EQ(q.s.fake.video_memory().attr_at(21, 0), 0x0F);
  EXPECT_EQ(q.s.fake.video_memory().attr_at(19, 0), 0x0A);
}

TEST(ScrollRegion, CodesInLinesScrolledInAreNotCarriedOut) {
  PagePlayer p;
  // One D for each of the four lines below the region; the top line becomes 5, and row 18 shows
  // the line with the pause.
  p.type("dddd");
  p.type("\r");  // no wait is running: Enter beeps
  p.type("R");
  p.play("Scroll\n~S3 Codes\n" + numbered_lines(1, 20) + "ab~P4cd\nwait~WI\n~TX\ndata~ET\n");
  EXPECT_EQ(p.text(18), "abcd");
  EXPECT_EQ(p.text(19), "wait");
  EXPECT_EQ(p.text(20), "");
  EXPECT_EQ(p.text(21), "data");
  EXPECT_EQ(p.s.fake.bells, 1);
  EXPECT_EQ(p.s.fake.clock, 60u);  // no pause was waited out
  // The text between ~TX and ~ET is drawn like other text, but nothing goes out.
  EXPECT_EQ(p.s.fake.sent, "");
  EXPECT_EQ(resume_pending, 0);
}

TEST(PagePlay, AnUnknownKindIsAnInternalError) {
  PagePlayer p;
  // The steps of PagePlayer::play are done by hand here, because play() loads the markup again and
  // would replace the changed kind.
  load_markup(numbered_pages(1));
  toc[0].kind = 0x5334;
  text_ptr = toc[0].text;
  EXPECT_THROW(play_page(), ProgramExit);
  EXPECT_EQ(p.s.fake.stdout_text, "  Internal error: error in table of contents. \n");
}

// Compiled text laid out by hand: a page of three lines, then the end of the topic.
struct LinesCase {
  std::vector<uint8_t> bytes;
  // The first start is 1, not 0, as byte 0 is the end mark before the page. A start may be a
  // colour byte, and in the S3 case the one at 10 stands alone before the end mark and still
  // counts as a line start.
  std::vector<int> starts;  // offsets of the line starts, in order
  bool last_has_no_next;    // next_line of the last start is null
};

TEST(LineSteps, NextAndPrevLineWalkThePageLines) {
  const LinesCase cases[] = {
      // An S1 page: no colour byte after the line ends.
      {{CODE_END_PAGE, CODE_COLOR_0, 'a', 0, 'b', 'c', 0, 0, CODE_END_TEXT}, {1, 4, 7}, false},
      // An S3 page: each line after the first begins with its colour byte.
      {{CODE_END_PAGE, CODE_COLOR_0, 'a', 0, CODE_COLOR_2, 'b', 0, CODE_COLOR_0, 'c', 0,
        CODE_COLOR_0, CODE_END_PAGE},
       {1, 4, 7, 10},
       true},
      // The last line of a topic without its line end.
      {{CODE_END_PAGE, CODE_COLOR_0, 'a', 0, 'b', CODE_END_TEXT}, {1, 4}, true},
      // An empty page.
      {{CODE_END_PAGE, CODE_COLOR_0, CODE_END_PAGE}, {1}, true},
  };
  for (const LinesCase& c : cases) {
    // A copy that can be written to, since the line functions take plain uint8_t pointers and the
    // cases are const.
    std::vector<uint8_t> text = c.bytes;
    SCOPED_TRACE("case of " + std::to_string(text.size()) + " bytes");
    size_t n = c.starts.size();
    for (size_t i = 0; i < n; i++) {
      uint8_t* line = text.data() + c.starts[i];
      uint8_t* next = next_line(line);
      // For the last start, the result is checked only when it must be null; the S1 case leaves it
      // open.
      if (i + 1 < n) {
        EXPECT_EQ(next, text.data() + c.starts[i + 1]) << "after line " << i;
      } else if (c.last_has_no_next) {
        EXPECT_EQ(next, nullptr);
      }
      // Walking back must give the same starts in reverse and null before the first, so prev_line
      // must not step over the end mark into the page before.
      uint8_t* prev = prev_line(line);
      uint8_t* expected_prev = i == 0 ? nullptr : text.data() + c.starts[i - 1];
      EXPECT_EQ(prev, expected_prev) << "before line " << i;
    }
  }
}

}  // namespace
}  // namespace tutor
