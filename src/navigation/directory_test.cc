// Tests of the directory screen and of choosing a page by its number.
#include <gtest/gtest.h>

#include <string>

#include "console/compiled_text.h"
#include "console/console.h"
#include "content/topic.h"
#include "navigation/navigation.h"
#include "testing/fake_session.h"
#include "testing/topic_fixture.h"

namespace tutor {
namespace {

using namespace std::string_literals;

// Colour-adapter attributes of the four colour codes.
constexpr uint8_t ATTR_0 = 0x0A;
constexpr uint8_t ATTR_1 = 0x30;
constexpr uint8_t ATTR_2 = 0x0E;
constexpr uint8_t ATTR_3 = 0x0F;

const std::string PROMPT = "Type page number (or nothing) followed by Enter (Return)";

// Row 24 as it shows with `echoed` typed after the prompt.
std::string prompt_row(const std::string& echoed) {
  return PROMPT + " " + echoed + std::string(3 - echoed.size(), ' ') + "or Esc to stay";
}

class Directory : public ::testing::Test {
 protected:
  FakeSession s;
  void SetUp() override { color_adapter = 1; }
  void open(int pages, int current) {
    load_markup(numbered_pages(pages));
    cur_page = &toc[current];
  }
  std::string text(int row) const { return trimmed(s.fake.row(row)); }
  // The attribute of every column from `from` to `to`, or 0 if they differ.
  uint8_t attr_of(int row, int from, int to) const {
    uint8_t a = s.fake.video_memory().attr_at(row, from);
    for (int c = from; c <= to; c++)
      if (s.fake.video_memory().attr_at(row, c) != a) return 0;
    return a;
  }
};

TEST_F(Directory, ListsAShortTopicInTheLeftColumn) {
  open(5, 1);
  uint8_t* before = text_ptr;
  draw_directory();
  EXPECT_EQ(s.fake.row(0), " Numbered" + std::string(61, ' ') + "DIRECTORY ");
  EXPECT_EQ(text(1), "");
  EXPECT_EQ(text(2), "Page   Title                           Page   Title");
  EXPECT_EQ(s.fake.row(3), std::string(79, '-') + " ");
  EXPECT_EQ(text(4), "1  Page 1");
  EXPECT_EQ(text(5), "2  Page 2");
  EXPECT_EQ(text(8), "5  Page 5");
  for (int r = 9; r <= 22; r++) EXPECT_EQ(text(r), "") << "row " << r;
  EXPECT_EQ(s.fake.row(23), std::string(79, '-') + " ");
  EXPECT_EQ(text(24), prompt_row(""));

  EXPECT_EQ(attr_of(0, 0, 79), ATTR_1);
  EXPECT_EQ(attr_of(2, 0, 50), ATTR_2);
  EXPECT_EQ(attr_of(2, 51, 79), ATTR_0);
  EXPECT_EQ(attr_of(3, 0, 78), ATTR_2);
  EXPECT_EQ(attr_of(23, 0, 78), ATTR_2);
  EXPECT_EQ(attr_of(24, 0, 76), ATTR_2);
  EXPECT_EQ(s.fake.row(24).substr(57), "   or Esc to stay      ");
  // Only the left half of the current page's row stands out.
  EXPECT_EQ(attr_of(4, 0, 79), ATTR_0);
  EXPECT_EQ(attr_of(5, 0, 38), ATTR_3);
  EXPECT_EQ(attr_of(5, 39, 79), ATTR_0);
  EXPECT_EQ(attr_of(6, 0, 79), ATTR_0);

  EXPECT_FALSE(s.fake.video_memory().display_enabled);
  EXPECT_TRUE(s.fake.video_memory().cursor_visible());
  EXPECT_EQ(s.fake.video_memory().cursor_row, 24);
  EXPECT_EQ(s.fake.video_memory().cursor_col, 57);
  EXPECT_EQ(cur_attr, CODE_COLOR_0);
  EXPECT_EQ(text_ptr, before);
}

TEST_F(Directory, ListsPages20To24InTheRightColumn) {
  open(24, 20);
  draw_directory();
  EXPECT_EQ(text(4), "1  Page 1" + std::string(30, ' ') + "20 Page 20");
  EXPECT_EQ(text(5), "2  Page 2" + std::string(30, ' ') + "21 Page 21");
  EXPECT_EQ(text(8), "5  Page 5" + std::string(30, ' ') + "24 Page 24");
  EXPECT_EQ(text(9), "6  Page 6");
  EXPECT_EQ(text(13), "10 Page 10");
  EXPECT_EQ(text(22), "19 Page 19");
  EXPECT_EQ(attr_of(5, 0, 38), ATTR_0);
  EXPECT_EQ(attr_of(5, 39, 78), ATTR_3);
  EXPECT_EQ(s.fake.video_memory().attr_at(5, 79), ATTR_0);
}

TEST_F(Directory, TitlesFillTheirHalfOfTheRow) {
  load_markup("T\n~S1 " + std::string(35, 'L') + "\nx\n" + numbered_pages(18).substr(9) + "~S1 " +
              std::string(35, 'R') + "\ny\n");
  cur_page = &toc[0];
  draw_directory();
  EXPECT_EQ(s.fake.row(4), "1  " + std::string(35, 'L') + " 20 " + std::string(35, 'R') + "   ");
}

struct EntryCase {
  std::string keys;
  int chosen;  // index of the page current afterwards
  int bells;
  std::string echoed;  // digits standing after the prompt at the end
};

TEST(GoToPage, TakesOneOrTwoDigitsAndEnter) {
  const EntryCase cases[] = {
      {"\r", 2, 0, ""},
      {"7\r", 6, 0, "7"},
      {"12\r", 11, 0, "12"},
      {"10\r", 9, 0, "10"},
      {"3\r", 2, 0, "3"},
      // No such page: the digits are erased and the entry starts over.
      {"13\r5\r", 4, 1, "5"},
      {"99\r\r", 2, 1, ""},
      // The first key: anything but 1..9 and Enter beeps, nothing else happens.
      {"05\r", 4, 1, "5"},
      {"x5\r", 4, 1, "5"},
      {"\b\t 9\r", 8, 3, "9"},
      {"\0K6\r"s, 5, 1, "6"},  // an extended key (Left) is one key
      // Later keys: anything but what fits there beeps and erases the entry.
      {"1x\r", 2, 1, ""},
      {"1\0K\r"s, 2, 1, ""},
      {"1234\r", 3, 1, "4"},
      {"12x8\r", 7, 1, "8"},
      // Esc leaves as Enter alone does, at any place, throwing away the digits.
      {"\x1b", 2, 0, ""},
      {"1\x1b", 2, 0, "1"},
      {"12\x1b", 2, 0, "12"},
      {"13\r\x1b", 2, 1, ""},
      // F1 and ? show the keys; any key returns to the entry as it stood.
      {"?x\r", 2, 0, ""},
      {"\0;\r\x1b"s, 2, 0, ""},
      {"1?x2\r", 11, 0, "12"},
      {"1\0;\0;2\r"s, 11, 0, "12"},
      {"12?\x1b\r", 11, 0, "12"},
      {"1?x\x1b", 2, 0, "1"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE("keys \"" + c.keys + "\"");
    FakeSession fresh;
    color_adapter = 1;
    load_markup(numbered_pages(12));
    cur_page = &toc[2];
    fresh.fake.add_keys(c.keys);
    go_to_page();
    EXPECT_EQ(cur_page, &toc[c.chosen]);
    EXPECT_EQ(fresh.fake.bells, c.bells);
    EXPECT_EQ(fresh.fake.keys_left(), 0u);
    EXPECT_EQ(trimmed(fresh.fake.row(24)), prompt_row(c.echoed));
    EXPECT_EQ(fresh.fake.video_memory().cursor_row, 24);
    EXPECT_EQ(fresh.fake.video_memory().cursor_col, 57 + static_cast<int>(c.echoed.size()));
    EXPECT_TRUE(fresh.fake.video_memory().display_enabled);
    EXPECT_EQ(cur_attr, CODE_COLOR_0);
  }
}

// Where the keys run out: on the screen of keys, or back on the directory
// with the digit typed before them still after the prompt.
TEST(GoToPage, F1AndQuestionMarkShowTheKeysAndComeBackToTheEntry) {
  struct Stop {
    std::string keys;
    std::string on_row_0;
    std::string row_24;
    int cursor_col;
  };
  const Stop stops[] = {
      {"?", "Keys of the directory", "", -1},
      {"1\0;"s, "Keys of the directory", "", -1},
      {"1?x", "DIRECTORY", prompt_row("1"), 58},
      {"12\0;\r"s, "DIRECTORY", prompt_row("12"), 59},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE("keys \"" + stop.keys + "\"");
    FakeSession fresh;
    color_adapter = 1;
    load_markup(numbered_pages(12));
    cur_page = &toc[2];
    fresh.fake.add_keys(stop.keys);
    EXPECT_THROW(go_to_page(), KeysExhausted);
    EXPECT_NE(fresh.fake.row(0).find(stop.on_row_0), std::string::npos) << fresh.fake.screen();
    EXPECT_TRUE(fresh.fake.video_memory().display_enabled);
    EXPECT_EQ(fresh.fake.bells, 0);
    if (stop.cursor_col < 0) continue;
    EXPECT_EQ(trimmed(fresh.fake.row(24)), stop.row_24);
    EXPECT_EQ(trimmed(fresh.fake.row(4)), "1  Page 1");
    EXPECT_EQ(fresh.fake.video_memory().cursor_row, 24);
    EXPECT_EQ(fresh.fake.video_memory().cursor_col, stop.cursor_col);
  }
}

}  // namespace
}  // namespace tutor
