// Tests of the topic loop, the page frame, ends_page and next_opr.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "content/topic.h"
#include "frame/frame.h"
#include "testing/fake_session.h"
#include "testing/topic_fixture.h"
#include "viewer/viewer.h"

namespace tutor {
namespace {

std::string pad(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

TEST(HeaderLine, PageNineEndsInColumn78AndPageTenFillsTheRow) {
  FakeSession s;
  load_markup(numbered_pages(10));

  cur_page = &toc[8];
  std::string nine =
      " " + pad("Numbered", 21) + " " + pad("Page 9", 35) + std::string(14, ' ') + "page 9 ";
  EXPECT_EQ(std::string(make_header_line()), nine);
  EXPECT_EQ(nine.size(), 79u);

  cur_page = &toc[9];
  std::string ten =
      " " + pad("Numbered", 21) + " " + pad("Page 10", 35) + std::string(14, ' ') + "page 10 ";
  EXPECT_EQ(std::string(make_header_line()), ten);
  EXPECT_EQ(ten.size(), 80u);
}

TEST(HeaderLine, LongTitlesStandInTheirColumns) {
  FakeSession s;
  load_markup("A topic title of thirty chars\n~S1 " + std::string(40, 'x') + "\nline\n");
  std::string line = make_header_line();
  EXPECT_EQ(line.substr(0, 23), " A topic title of thir ");
  EXPECT_EQ(line.substr(23, 35), std::string(35, 'x'));
  EXPECT_EQ(line.substr(58), std::string(14, ' ') + "page 1 ");
}

const char FIRST[] =
    "   Space: next page       G: go to page      P: print      R: return to menu   ";
const char FULL[] =
    " Space: next page    B: back up   G: go to page   P: print   R: return to menu ";
const char LAST[] =
    "     B: back up       G: go to page       P: print       R: return to menu     ";

TEST(PageFrame, ChoosesTheCommandLineByPlace) {
  struct Case {
    int pages;
    int index;
    const char* commands;
  } cases[] = {
      {3, 0, FIRST}, {3, 1, FULL}, {3, 2, LAST}, {1, 0, FIRST}, {2, 1, LAST},
  };
  for (const Case& c : cases) {
    FakeSession s;
    color_adapter = 1;
    load_markup(numbered_pages(c.pages));
    cur_page = &toc[c.index];
    uint8_t* before = text_ptr;
    draw_page_frame();
    SCOPED_TRACE("page " + std::to_string(c.index + 1) + " of " + std::to_string(c.pages));
    EXPECT_EQ(s.fake.row(24), std::string(c.commands) + " ");
    EXPECT_EQ(s.fake.row(0).substr(0, 10), " Numbered ");
    for (int r = 1; r < 24; r++) EXPECT_EQ(s.fake.row(r), std::string(80, ' ')) << "row " << r;
    // Both lines in colour 1; column 79 of the bottom row stays as cleared.
    EXPECT_EQ(s.fake.video_memory().attr_at(0, 0), 0x30);
    EXPECT_EQ(s.fake.video_memory().attr_at(24, 0), 0x30);
    EXPECT_EQ(s.fake.video_memory().attr_at(24, 78), 0x30);
    EXPECT_EQ(s.fake.video_memory().attr_at(24, 79), 0x0A);
    EXPECT_FALSE(s.fake.video_memory().display_enabled);
    EXPECT_EQ(cur_attr, CODE_COLOR_0);
    EXPECT_EQ(text_ptr, before);
  }
}

TEST(EndsPage, FollowsThePlaceOfThePage) {
  FakeSession s;
  load_markup(numbered_pages(3));
  struct Place {
    int index;
    bool next;
    bool back;
  } places[] = {{0, true, false}, {1, true, true}, {2, false, true}};
  for (const Place& p : places) {
    cur_page = &toc[p.index];
    SCOPED_TRACE("page index " + std::to_string(p.index));
    EXPECT_TRUE(ends_page(CMD_RETURN));
    EXPECT_TRUE(ends_page(CMD_GO_TO_PAGE));
    EXPECT_TRUE(ends_page(CMD_PRINT));
    EXPECT_TRUE(ends_page(CMD_HELP));
    EXPECT_EQ(ends_page(CMD_NEXT_PAGE), p.next);
    EXPECT_EQ(ends_page(CMD_BACK_UP), p.back);
    for (int command : {CMD_NONE, CMD_PAUSE, CMD_RESUME, CMD_QUIT, CMD_SCROLL_UP, CMD_SCROLL_DOWN,
                        CMD_TOPIC_1, CMD_TOPIC_2, CMD_TOPIC_3, CMD_TOPIC_4, CMD_ORDER, CMD_ENTER,
                        CMD_SCROLL_HOME, CMD_SCROLL_END})
      EXPECT_FALSE(ends_page(command)) << "command " << command;
  }
  // A topic of one page is both first and last.
  load_markup(numbered_pages(1));
  EXPECT_FALSE(ends_page(CMD_NEXT_PAGE));
  EXPECT_FALSE(ends_page(CMD_BACK_UP));
}

TEST(NextOpr, MovesThroughThePages) {
  FakeSession s;
  load_markup(numbered_pages(3));
  resume_pending = 1;
  next_opr(CMD_NEXT_PAGE);
  EXPECT_EQ(cur_page, &toc[1]);
  EXPECT_EQ(resume_pending, 0);
  EXPECT_FALSE(s.fake.video_memory().cursor_visible());
  next_opr(CMD_NEXT_PAGE);
  EXPECT_EQ(cur_page, &toc[2]);
  next_opr(CMD_BACK_UP);
  EXPECT_EQ(cur_page, &toc[1]);
}

TEST(NextOpr, RefusesOtherCommandsAsAnInternalError) {
  for (int command : {CMD_RETURN, CMD_ENTER, CMD_NONE}) {
    FakeSession s;
    load_markup(numbered_pages(2));
    try {
      next_opr(command);
      ADD_FAILURE() << "next_opr returned for " << command;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(s.fake.stdout_text, "  Internal error: invalid command to next_opr (). \n");
  }
}

// The topic loop on files of the current directory, as the menu starts it.
class TopicLoop : public ::testing::Test {
 protected:
  FakeSession s;
  ContentDir dir;
  uint32_t due = 0;
  // Each key comes a little after the one before, so that it is typed after
  // the page has been shown and is not discarded as type-ahead.
  void type(std::string_view keys) {
    for (char k : keys) s.fake.add_key(static_cast<uint8_t>(k), due += 10);
  }
  void run(const std::string& markup) {
    dir.write("LOGICDES", markup);
    run_topic("LOGICDES");
  }
};

TEST_F(TopicLoop, MovesThroughThePagesAndReturnsToTheMenu) {
  type(" ");  // to page 2
  type(" ");  // to page 3, the last
  type(" ");  // refused on the last page
  type("b");  // back to page 2
  type("r");
  run(numbered_pages(3));
  EXPECT_EQ(s.fake.bells, 1);
  EXPECT_EQ(s.fake.keys_left(), 0u);
  EXPECT_EQ(doc_base, nullptr);
  // The screen keeps page 2 as it was left.
  EXPECT_EQ(s.fake.row(2).substr(0, 15), "text of page 2 ");
  EXPECT_EQ(s.fake.row(24), std::string(FULL) + " ");
  EXPECT_EQ(s.fake.row(0).substr(72), "page 2  ");
}

TEST_F(TopicLoop, BackUpIsRefusedOnTheFirstPage) {
  type("Br");
  run(numbered_pages(2));
  EXPECT_EQ(s.fake.bells, 1);
  EXPECT_EQ(s.fake.row(0).substr(72), "page 1  ");
}

TEST_F(TopicLoop, PrintAndGoToPageWithoutChoicePlayThePageAgain) {
  type(" ");   // to page 2, which stops at its wait
  type("p");   // ends the page during the wait
  type("n");   // the print is declined
  type("\r");  // page 2 again from its start: the same wait
  type("g");   // directory
  type("\r");  // no page chosen
  type("r");   // page 2 again, at its wait once more
  run("Replay\n~S1 One\nfirst\n~S1 Two\nwait here~WI\nafter\n~S1 Three\nthird\n");
  EXPECT_EQ(s.fake.bells, 0);
  EXPECT_EQ(s.fake.keys_left(), 0u);
  EXPECT_EQ(s.fake.row(2).substr(0, 10), "wait here ");
  EXPECT_EQ(s.fake.row(3), std::string(80, ' '));  // stopped before "after"
  EXPECT_EQ(s.fake.row(0).substr(72), "page 2  ");
}

const char REPLAY[] = "Replay\n~S1 One\nfirst\n~S1 Two\nwait here~WI\nafter\n~S1 Three\nthird\n";

TEST_F(TopicLoop, HelpShowsTheKeysOfAPageUntilAnyKey) {
  type(" ");  // to page 2, which stops at its wait
  type("?");  // ends the page during the wait
  EXPECT_THROW(run(REPLAY), KeysExhausted);
  EXPECT_NE(s.fake.row(0).find("Keys of a page"), std::string::npos);
  EXPECT_NE(s.fake.screen().find("Home"), std::string::npos);
  EXPECT_TRUE(s.fake.video_memory().display_enabled);
  EXPECT_EQ(s.fake.bells, 0);
}

TEST_F(TopicLoop, AfterHelpThePagePlaysAgain) {
  const std::string f1("\0\x3b", 2);
  type(" ");   // to page 2, which stops at its wait
  type("?");   // help
  type("\r");  // any key returns; page 2 again from its start: the same wait
  type(f1);    // help again, by F1
  type(f1);    // F1 also returns, read whole
  type("r");   // page 2 again, at its wait once more
  run(REPLAY);
  EXPECT_EQ(s.fake.bells, 0);
  EXPECT_EQ(s.fake.keys_left(), 0u);
  EXPECT_EQ(s.fake.row(2).substr(0, 10), "wait here ");
  EXPECT_EQ(s.fake.row(3), std::string(80, ' '));  // stopped before "after"
  EXPECT_EQ(s.fake.row(0).substr(72), "page 2  ");
}

TEST_F(TopicLoop, ReturnDuringAPauseLeavesAtOnce) {
  type("R");
  run("Pauses\n~S1 Slow\nfirst~P4 second\n~S1 Next\nx\n");
  EXPECT_EQ(s.fake.row(2).substr(0, 8), "first   ");
  EXPECT_EQ(s.fake.clock, 10u);
  EXPECT_EQ(doc_base, nullptr);
}

TEST_F(TopicLoop, ATopicWithoutPagesBeepsAndReturns) {
  type("x");  // never read: nothing is played
  run("No pages\nonly some text\nand more\n");
  EXPECT_EQ(s.fake.bells, 1);
  EXPECT_EQ(s.fake.keys_left(), 1u);
  EXPECT_EQ(s.fake.row(0), std::string(80, ' '));
  EXPECT_EQ(doc_base, nullptr);
}

TEST_F(TopicLoop, ALoadedTopicPlaysFromTheChosenPageOrItsLast) {
  struct Case {
    int first;
    const char* page;
  } cases[] = {{0, "page 1  "}, {1, "page 2  "}, {2, "page 3  "}, {7, "page 3  "}};
  for (const Case& c : cases) {
    load_markup(numbered_pages(3));
    type("r");
    play_loaded_topic(c.first);
    EXPECT_EQ(s.fake.row(0).substr(72), c.page) << c.first;
    release_topic();
  }
}

TEST_F(TopicLoop, AMissingTopicFileIsAnInternalError) {
  EXPECT_THROW(run_topic("INTRO"), ProgramExit);
  EXPECT_EQ(s.fake.stdout_text, "  Internal error: required file not found. \n");
}

}  // namespace
}  // namespace tutor
