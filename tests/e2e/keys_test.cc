// The real tutor answering the keys of help, Esc and help in the directory, and Home and End.
#include <gtest/gtest.h>

#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

// F1 as the terminal's description names it (application keypad) and as
// other terminals send it, and ?.
const char* const HELP_KEYS[] = {"\x1bOP", "\x1b[11~", "?"};

TEST(Keys, HelpOnTheMenuShowsItsKeysUntilAnyKey) {
  TutorRun run;
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  for (const char* help : HELP_KEYS) {
    SCOPED_TRACE(testing::PrintToString(std::string(help)));
    s.send(help);
    ASSERT_TEXT(s, "Keys of the menu");
    EXPECT_EQ(s.find("Keys of the menu"), std::make_pair(0, 31));
    EXPECT_EQ(s.cell(0, 0).bg, 6);  // the title bar in colour 1
    EXPECT_TRUE(s.contains("F1 or ?      this screen of keys"));
    EXPECT_EQ(s.find("Press any key to return to the menu"), std::make_pair(23, 22));
    EXPECT_EQ(s.cell(24, 78).bg, 6);
    EXPECT_FALSE(s.contains("E2E MENU"));
    s.send("\x1b[A");  // any key, a special one too, and read whole
    ASSERT_TEXT(s, "E2E MENU");
  }
  s.settle();
  EXPECT_EQ(s.bells(), 0);
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

TEST(Keys, HelpOnAPageShowsItsKeysAndThenPlaysThePageAgain) {
  TutorRun run(INTRO_TOPIC);
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  for (const char* help : HELP_KEYS) {
    SCOPED_TRACE(testing::PrintToString(std::string(help)));
    s.send(help);
    ASSERT_TEXT(s, "Keys of a page");
    EXPECT_TRUE(s.contains("Home               back to its first 20 lines"));
    EXPECT_FALSE(s.contains("Page one text."));
    s.send("x");
    ASSERT_TEXT(s, "Page one text.");
    EXPECT_EQ(s.row(0).substr(72), "page 1");
  }

  // In the middle of a timed pause: the page is left at once, and afterwards
  // it plays from its start, up to the pause again.
  ASSERT_NO_FATAL_FAILURE(run.go_to(4));
  ASSERT_TEXT(s, "Reveal");
  s.send("?");
  ASSERT_TEXT(s, "Keys of a page");
  s.send(" ");
  ASSERT_SCREEN(s, s.row(2) == "Reveal");
  EXPECT_TRUE(s.contains("page 4"));
  ASSERT_TEXT(s, "Reveal after pause");
  s.settle();
  EXPECT_EQ(s.bells(), 0);
}

TEST(Keys, EscLeavesTheDirectoryForTheSamePage) {
  TutorRun run(INTRO_TOPIC);
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  // Esc alone, and Esc after a digit: the digit is thrown away.
  for (const char* keys : {"\x1b", "3\x1b"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(keys)));
    s.send("g");
    ASSERT_TEXT(s, "DIRECTORY");
    s.send(keys);
    ASSERT_TEXT(s, "Page one text.");
    EXPECT_EQ(s.row(0).substr(72), "page 1");
  }
  s.settle();
  EXPECT_EQ(s.bells(), 0);
}

// The directory's own keys, and back to its prompt with the digit typed
// before them; the prompt names Esc.
TEST(Keys, HelpInTheDirectoryShowsItsKeysAndKeepsTheDigitTyped) {
  TutorRun run(INTRO_TOPIC);
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  int page = 2;
  for (const char* help : HELP_KEYS) {
    SCOPED_TRACE(testing::PrintToString(std::string(help)));
    std::string digit = std::to_string(page);
    s.send("g");
    ASSERT_TEXT(s, "DIRECTORY");
    EXPECT_TRUE(s.row(24).ends_with("(Return)    or Esc to stay")) << s.dump();
    s.send(digit);
    ASSERT_SCREEN(s, s.cursor() == std::make_pair(24, 58));
    s.send(help);
    ASSERT_TEXT(s, "Keys of the directory");
    EXPECT_TRUE(s.contains("Esc           stay on this page, also after a digit")) << s.dump();
    s.send("x");
    ASSERT_TEXT(s, "DIRECTORY");
    EXPECT_TRUE(s.row(24).ends_with("(Return) " + digit + "  or Esc to stay")) << s.dump();
    EXPECT_EQ(s.cursor(), std::make_pair(24, 58));
    s.send("\r");
    ASSERT_SCREEN(s, s.row(0).ends_with("page " + digit));
    page++;
  }
  s.settle();
  EXPECT_EQ(s.bells(), 0);
}

// A line of the fixture's scrolling page.
std::string line(int n) { return (n < 10 ? "line 0" : "line ") + std::to_string(n); }

TEST(Keys, HomeAndEndGoToTheEndsOfAScrollingPage) {
  TutorRun run(INTRO_TOPIC);
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  // On a plain page Home and End beep, as U and D do.
  s.send("\x1b[H");
  ASSERT_SCREEN(s, s.bells() == 1);
  s.send("\x1b[F");
  ASSERT_SCREEN(s, s.bells() == 2);

  s.send(" ");
  ASSERT_TEXT(s, "line 20");
  struct Step {
    const char* key;
    int top;  // the line then on row 2
  } steps[] = {
      {"\x1bOF", 6},   // End, as the terminal's description names it
      {"\x1b[F", 6},   // End at the end: nothing, without a beep
      {"\x1bOH", 1},   // Home
      {"\x1b[1~", 1},  // Home at the top
      {"\x1b[4~", 6},  // End of the editing keypad
      {"u", 5},       {"\x1b[H", 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::PrintToString(std::string(step.key)));
    s.send(step.key);
    ASSERT_SCREEN(s, s.row(2) == line(step.top));
    // The region is whole: the 20 lines from the top one.
    for (int r = 3; r <= 21; r++) ASSERT_EQ(s.row(r), line(step.top + r - 2)) << s.dump();
  }
  s.settle();
  EXPECT_EQ(s.bells(), 2);

  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("\x1bOH");  // Home on the menu
  ASSERT_SCREEN(s, s.bells() == 3);
}

}  // namespace
}  // namespace e2e
