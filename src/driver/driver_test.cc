// Tests of the display question, the logo wait, the menu and fatal errors.
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/errors.h"
#include "content/content.h"
#include "testing/fake_session.h"
#include "testing/topic_fixture.h"

namespace tutor {
namespace {

// The question, then the attribute set each answer gives.
TEST(SetupDisplay, ColourAdapterAsksAndTakesTheAnswer) {
  // Either case of M gives the monochrome set and leaves element 0 at the 0x07 used for the
  // question. Other keys, Enter and z among them, count as C: element 0 gets back its saved 0x0A
  // and elements 1 to 3 stay as they started.
  struct Case {
    char key;
    uint8_t set[4];
  } cases[] = {
      {'M', {0x07, 0x70, 0x07, 0x0F}}, {'m', {0x07, 0x70, 0x07, 0x0F}},
      {'C', {0x0A, 0x30, 0x0E, 0x0F}}, {'\r', {0x0A, 0x30, 0x0E, 0x0F}},
      {'z', {0x0A, 0x30, 0x0E, 0x0F}},
  };
  for (const Case& c : cases) {
    // The M cases change elements 1 to 3 and the C branch puts back element 0 alone, so the later
    // rows hold only if a new session returns the attributes to their starting values.
    FakeSession s;
    s.fake.add_key(static_cast<uint8_t>(c.key));
    setup_display();
    EXPECT_EQ(color_adapter, 1);
    // The question fills columns 0 to 57, with the blank after its colon. The wait text follows at
    // column 58, where the cursor stood, and seven blanks complete the 80 columns.
    EXPECT_EQ(s.fake.row(12),
              "Press M if a monochrome display is connected, C if color: please wait ...       ");
    // Holds after C too: the attribute is restored once the question is already drawn, so its
    // cells keep the grey.
    EXPECT_EQ(s.fake.video_memory().attr_at(12, 0), 0x07);
    for (int i = 0; i < 4; i++) EXPECT_EQ(color_attributes[i], c.set[i]) << c.key << " " << i;
    EXPECT_FALSE(s.fake.video_memory().cursor_visible());
  }
}

TEST(SetupDisplay, TheCursorWaitsAfterTheQuestion) {
  FakeSession s;
  // With no key queued, read_key throws where a real run would wait, which leaves the screen as
  // the user sees it.
  EXPECT_THROW(setup_display(), KeysExhausted);  // stopped while waiting for the answer
  EXPECT_TRUE(s.fake.video_memory().display_enabled);
  EXPECT_TRUE(s.fake.video_memory().cursor_visible());
  EXPECT_EQ(s.fake.video_memory().cursor_row, 12);
  EXPECT_EQ(s.fake.video_memory().cursor_col, 58);
}

TEST(SetupDisplay, MonochromeAdapterAsksNothing) {
  FakeSession s;
  // Set before the call, because setup_display reads the equipment word first. No key is queued,
  // so asking the question would throw KeysExhausted.
  s.fake.equipment = EQUIPMENT_MONOCHROME;
  setup_display();
  EXPECT_EQ(color_adapter, 0);
  EXPECT_EQ(s.fake.screen().find("Press"), std::string::npos);
  EXPECT_EQ(s.fake.screen().find("please wait"), std::string::npos);
  EXPECT_EQ(mono_attributes[1], 0x70);
}

// How long the logo stands, by the keys typed meanwhile (times in hundredths).
TEST(LogoWait, EndsAfterFiveSecondsOrBySpaceOrAfterAHold) {
  struct Key {
    uint8_t byte;
    uint32_t due;
  };
  // 0x13 is Ctrl-S and 0x11 is Ctrl-Q. A hold from 100 to 700 swallows the space at 200, and the
  // time check after it finds 700 past the limit of 500 and ends the wait. Released at 300, the
  // wait runs on to 500.
  struct Case {
    const char* name;
    std::vector<Key> keys;
    uint32_t ends_at;
    int bells;
  } cases[] = {
      {"no key", {}, 500, 0},
      {"space", {{' ', 120}}, 120, 0},
      {"other keys are dropped", {{'x', 100}, {'r', 200}}, 500, 0},
      {"hold across the end", {{0x13, 100}, {' ', 200}, {0x11, 700}}, 700, 0},
      {"hold released in time", {{0x13, 100}, {0x11, 300}}, 500, 0},
  };
  for (const Case& c : cases) {
    FakeSession s;
    s.fake.clock = HUNDREDTHS_PER_DAY - 100;  // the wait spans midnight
    for (const Key& k : c.keys) s.fake.add_key(k.byte, k.due);
    logo_wait();
    // Adding the 100 hundredths before midnight turns the clock into time since the start: after a
    // wait of 500 the clock reads 400, and 400 + 100 gives 500 again.
    EXPECT_EQ((s.fake.clock + 100) % HUNDREDTHS_PER_DAY, c.ends_at) << c.name;
    EXPECT_EQ(s.fake.bells, c.bells) << c.name;
  }
}

TEST(InternalError, WritesItsMessageAndExitsWithStatusOne) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {ERROR_NO_MEMORY, "  Internal error: insufficient memory. \n"},
      {ERROR_PREMATURE_END, "  Internal error: premature end of file encountered. \n"},
      {ERROR_TOC_EXCEEDED, "  Internal error: table of contents array exceeded.  \n"},
      {ERROR_FILE_NOT_FOUND, "  Internal error: required file not found. \n"},
      {ERROR_BAD_PAGE_KIND, "  Internal error: error in table of contents. \n"},
      {ERROR_BAD_CONTROL_CHAR, "  Internal error: invalid control char detected. \n"},
      {ERROR_BAD_COMMAND, "  Internal error: invalid command to next_opr (). \n"},
      {ERROR_TOO_MANY_LINES, "  Internal error: too many lines in u_scroll (). \n"},
      {ERROR_TOPIC_TOO_LARGE, "  Internal error: topic file too large. \n"},
      {42, "  Internal error: 42 \n"},
      {-3, "  Internal error: -3 \n"},
  };
  for (const Case& c : cases) {
    FakeSession s;
    video_off();
    try {
      internal_error(static_cast<ErrorCode>(c.code));
      FAIL() << "internal_error returned";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
      EXPECT_EQ(e.error, c.code);  // the exit carries the code
    }
    EXPECT_EQ(s.fake.stdout_text, c.text);
    EXPECT_TRUE(s.fake.restored);
    EXPECT_TRUE(s.fake.video_memory().cursor_visible());
    EXPECT_EQ(s.fake.video_memory().cursor_start, 0x0B);
    EXPECT_EQ(s.fake.video_memory().cursor_end, 0x0D);
  }
}

// Runs the program in a directory holding the given markup files, packed.
struct ProgramTest : ::testing::Test {
  ContentDir dir;

  void SetUp() override {
    dir.write("LOGO.SCR", "~C3  LOGO LINE\n");
    dir.write("MENU.SCR", "MENU\nChoose: ~WI\n");
    dir.write("ORDER", "ORDER SCREEN\n");
  }
  // Gives the exit status, or -1 with a recorded failure when the keys run out. ADD_FAILURE is
  // used because FAIL works only in functions that return void.
  static int run(FakeSession& s) {
    try {
      run_program();
    } catch (const ProgramExit& e) {
      return e.status;
    } catch (const KeysExhausted&) {
      ADD_FAILURE() << "the program waited for a key at\n" << s.fake.screen();
    }
    return -1;
  }
};

TEST_F(ProgramTest, LogoMenuOrderingScreenAndQuit) {
  FakeSession s;
  s.fake.add_keys("c");
  s.fake.add_keys("h", 100);  // during the logo: dropped
  s.fake.add_keys("x", 600);  // on the menu: one beep
  s.fake.add_keys("H", 700);  // the ordering screen
  s.fake.add_keys("k", 800);  // any key leaves it
  s.fake.add_keys("q", 900);
  EXPECT_EQ(run(s), 0);
  EXPECT_EQ(s.fake.bells, 1);
  EXPECT_TRUE(s.fake.restored);
  EXPECT_EQ(s.fake.row(0).substr(0, 4), "    ");  // the screen is erased at the end
}

TEST_F(ProgramTest, MenuShowsAndTypeAheadIsDiscarded) {
  FakeSession s;
  s.fake.add_keys("c");
  s.fake.add_keys(" ", 50);    // Space ends the logo
  s.fake.add_keys("xyz", 50);  // typed before the menu is drawn: discarded
  // Due later than the others so that it survives: menu_loop drains the waiting keys before it
  // reads a command.
  s.fake.add_keys("Q", 60);
  EXPECT_EQ(run(s), 0);
  EXPECT_EQ(s.fake.bells, 0);
}

TEST_F(ProgramTest, TheMenuPlacesItsCursorAtItsWaitCode) {
  FakeSession s;
  s.fake.add_keys("c");
  s.fake.add_keys(" ", 10);
  EXPECT_THROW(run_program(), KeysExhausted);  // stopped on the menu
  EXPECT_EQ(s.fake.row(1).substr(0, 9), "Choose:  ");
  EXPECT_TRUE(s.fake.video_memory().cursor_visible());
  EXPECT_EQ(s.fake.video_memory().cursor_row, 1);
  // "Choose: " takes columns 0 to 7 and the wait code takes none, so the cursor stands at 8.
  EXPECT_EQ(s.fake.video_memory().cursor_col, 8);
}

TEST_F(ProgramTest, PageDownAtTheQuestionDoesNotQuit) {
  FakeSession s;
  s.fake.add_extended(SCAN_PGDN);  // its second byte reads as Q
  s.fake.add_keys(" ", 10);
  s.fake.add_keys("h", 20);
  // KeysExhausted is the wanted end. Page Down answers the question as C, Space ends the logo and
  // h opens the ordering screen, where read_key finds no more keys.
  try {
    run_program();
    FAIL() << "returned";
  } catch (const ProgramExit& e) {
    FAIL() << "the program ended with status " << e.status;
  } catch (const KeysExhausted&) {
  }
  EXPECT_EQ(s.fake.row(0).substr(0, 12), "ORDER SCREEN");
}

TEST_F(ProgramTest, HelpShowsTheKeysOfTheMenuUntilAnyKey) {
  // F1 is a zero byte followed by 0x3b. The length is given because a string built from the bare
  // literal would stop at the zero.
  for (const std::string& help : {std::string("?"), std::string("\0\x3b", 2)}) {
    SCOPED_TRACE(help == "?" ? "?" : "F1");
    FakeSession s;
    s.fake.add_keys("c");
    s.fake.add_keys(" ", 10);
    s.fake.add_keys(help, 20);
    EXPECT_THROW(run_program(), KeysExhausted);  // waiting on the help screen
    EXPECT_NE(s.fake.row(0).find("Keys of the menu"), std::string::npos);
    EXPECT_TRUE(s.fake.video_memory().display_enabled);

    // Any key, F1 too, returns to the menu, which is drawn again.
    FakeSession again;
    again.fake.add_keys("c");
    again.fake.add_keys(" ", 10);
    again.fake.add_keys(help, 20);
    again.fake.add_extended(SCAN_F1, 30);
    EXPECT_THROW(run_program(), KeysExhausted);  // waiting on the menu
    EXPECT_EQ(again.fake.row(0).substr(0, 5), "MENU ");
    EXPECT_EQ(again.fake.bells, 0);
  }
}

TEST_F(ProgramTest, MissingMenuIsAnInternalError) {
  // The menu is loaded after logo_wait, so the missing file stops the run late, not at its start.
  dir.remove("MENU.SCR");
  FakeSession s;
  s.fake.add_keys("c");
  EXPECT_EQ(run(s), 1);
  EXPECT_EQ(s.fake.stdout_text, "  Internal error: required file not found. \n");
  EXPECT_EQ(s.fake.stderr_text, "tutor: MENU.SCR not found\n");
  EXPECT_TRUE(s.fake.restored);
  EXPECT_EQ(s.fake.clock, 500u);  // after the whole logo wait
}

}  // namespace
}  // namespace tutor
