// The terminal's screen after each change, sent as a diff with scrolls, is the screen a full
// redraw of the same video memory gives.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tutor_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The drawing fixture is copied in as the first topic.
constexpr const char* TOPIC_FILE = "INTRO";
constexpr const char* TOPIC_KEY = "1";

// Every cell of the terminal as it looks, and the cursor.
struct Screen {
  std::vector<std::string> cells;  // row by row
  std::string cursor;
};

// A cell as it looks: its text, and its colours and bold where it shows them
// (a blank shows only its background and reverse).
std::string look(const Cell& cell) {
  bool blank = cell.text == " ";
  std::ostringstream out;
  out << "'" << cell.text << "' fg " << (blank ? 0 : cell.fg) << " bg " << cell.bg
      << (!blank && cell.bold ? " bold" : "") << (cell.reverse ? " reverse" : "");
  return out.str();
}

Screen screen_of(const PtySession& s, int rows, int cols) {
  Screen screen;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) screen.cells.push_back(look(s.cell(r, c)));
  // A hidden cursor's place shows nowhere.
  std::ostringstream cursor;
  if (s.cursor_visible())
    cursor << "shown at " << s.cursor().first << "," << s.cursor().second;
  else
    cursor << "hidden";
  screen.cursor = cursor.str();
  return screen;
}

// The cells that differ, as "row,col: drawn / redrawn", the first few.
std::string differences(const Screen& drawn, const Screen& redrawn, int cols) {
  std::ostringstream out;
  int listed = 0;
  for (size_t i = 0; i < drawn.cells.size() && listed < 8; i++) {
    if (drawn.cells[i] == redrawn.cells[i]) continue;
    out << i / static_cast<size_t>(cols) << "," << i % static_cast<size_t>(cols) << ": "
        << drawn.cells[i] << " / " << redrawn.cells[i] << "\n";
    listed++;
  }
  if (drawn.cursor != redrawn.cursor)
    out << "cursor: " << drawn.cursor << " / " << redrawn.cursor << "\n";
  return out.str();
}

struct Terminal {
  const char* name;
  int rows;
  int cols;
  bool colour;
};

void PrintTo(const Terminal& t, std::ostream* out) { *out << t.name; }

class Redraw : public testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    SessionOptions options;
    options.rows = GetParam().rows;
    options.cols = GetParam().cols;
    if (!GetParam().colour) options.env.emplace_back("NO_COLOR", "1");
    run_ = std::make_unique<TutorRun>(std::vector<Fixture>{{"DRAWING", TOPIC_FILE}}, options);
  }

  // Reads the output until it has been quiet a while after it grew.
  void await_change(size_t before) {
    PtySession& s = run_->s();
    ASSERT_TRUE(s.wait_until([&] { return s.output().size() > before; })) << s.dump();
    s.settle(60ms);
  }

  // The screen as the change left it, against a full redraw of the same
  // video memory: SIGCONT makes the tutor forget what the terminal shows.
  void expect_as_redrawn(const std::string& step) {
    PtySession& s = run_->s();
    s.settle(60ms);
    Screen drawn = screen_of(s, GetParam().rows, GetParam().cols);
    std::string before_dump = s.dump();
    size_t before = s.output().size();
    s.signal(SIGCONT);
    ASSERT_NO_FATAL_FAILURE(await_change(before));
    std::string diff =
        differences(drawn, screen_of(s, GetParam().rows, GetParam().cols), GetParam().cols);
    EXPECT_EQ(diff, "") << "after " << step << ", drawn / redrawn:\n" << diff << before_dump;
  }

  void press(const std::string& key, const std::string& step) {
    size_t before = run_->s().output().size();
    run_->s().send(key);
    ASSERT_NO_FATAL_FAILURE(await_change(before));
    ASSERT_NO_FATAL_FAILURE(expect_as_redrawn(step));
  }

  std::unique_ptr<TutorRun> run_;
};

TEST_P(Redraw, EveryChangeShowsWhatAFullRedrawShows) {
  PtySession& s = run_->s();
  if (GetParam().colour) {
    ASSERT_TEXT(s, "Press M");
    s.send("c");
  }
  ASSERT_TEXT(s, "E2E LOGO SCREEN");
  s.send(" ");
  ASSERT_TEXT(s, "E2E MENU");
  s.send(TOPIC_KEY);
  ASSERT_TEXT(s, "Six blanks in colour two");
  ASSERT_NO_FATAL_FAILURE(expect_as_redrawn("page 1"));

  // Page turns between pages of like lines, and to a nearly empty page.
  ASSERT_NO_FATAL_FAILURE(press(" ", "page 1 to 2"));
  ASSERT_TRUE(s.contains("Seven blanks in colour two")) << s.dump();
  ASSERT_NO_FATAL_FAILURE(press("b", "page 2 to 1"));
  ASSERT_NO_FATAL_FAILURE(press(" ", "page 1 to 2 again"));
  ASSERT_NO_FATAL_FAILURE(press(" ", "page 2 to 3"));
  ASSERT_TRUE(s.contains("Two lines only,")) << s.dump();

  // The S3 region scrolled down and back up, one line at a time.
  ASSERT_NO_FATAL_FAILURE(press(" ", "page 3 to 4"));
  ASSERT_TRUE(s.contains("U or PgUp")) << s.dump();
  for (int i = 1; i <= 16; i++)
    ASSERT_NO_FATAL_FAILURE(press("d", "scroll down " + std::to_string(i)));
  ASSERT_TRUE(s.contains("36 short") || s.contains("35 short")) << s.dump();
  for (int i = 1; i <= 16; i++)
    ASSERT_NO_FATAL_FAILURE(press("u", "scroll up " + std::to_string(i)));

  // The S2 region: during the long pause of its last line, and at its end.
  s.send(" ");
  ASSERT_TEXT(s, "24 entering line");
  ASSERT_NO_FATAL_FAILURE(expect_as_redrawn("live region in its last pause"));
  ASSERT_SCREEN(s, s.row(GetParam().rows == 25 ? 21 : 23).empty());
  ASSERT_NO_FATAL_FAILURE(expect_as_redrawn("live region done"));

  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// The main menu's descriptions all come out in colour 0 (bold in none of
// them in monochrome): the first one follows a stretch in colour 3 that ends
// in blanks, which once carried its colour on.
TEST(MenuColours, EveryDescriptionAsTheOthers) {
  for (bool colour : {true, false}) {
    SessionOptions options;
    options.program = TUTOR_BINARY;
    options.cwd = TUTORIAL_DIR;
    if (!colour) options.env.emplace_back("NO_COLOR", "1");
    PtySession s(options);
    if (colour) {
      ASSERT_TEXT(s, "Press M");
      s.send("c");
    }
    // The menu drawn over the logo, as at every start.
    ASSERT_TEXT(s, "+-------");
    s.settle(60ms);
    s.send(" ");
    ASSERT_TEXT(s, "M A I N   M E N U");
    s.settle(60ms);
    const char* const DESCRIPTIONS[] = {"what tutor is", "gates, truth", "flip-flops",
                                        "the terms of"};
    // Each description's first letters, in colours and bold.
    std::vector<std::string> looks;
    for (const char* text : DESCRIPTIONS) {
      std::ostringstream colours;
      for (int r = 0; r < 25 && colours.tellp() == 0; r++) {
        size_t col = s.row(r).find(text);
        for (size_t c = col; col != std::string::npos && c < col + 4; c++) {
          Cell cell = s.cell(r, static_cast<int>(c));
          colours << cell.fg << "/" << cell.bg << (cell.bold ? " bold" : "") << "; ";
        }
      }
      ASSERT_NE(colours.tellp(), 0) << text << "\n" << s.dump();
      looks.push_back(colours.str());
    }
    for (size_t i = 1; i < looks.size(); i++)
      EXPECT_EQ(looks[0], looks[i]) << (colour ? "colour: " : "monochrome: ") << DESCRIPTIONS[0]
                                    << " / " << DESCRIPTIONS[i] << "\n"
                                    << s.dump();
    s.send("q");
    EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, Redraw,
                         testing::Values(Terminal{"colour", 25, 80, true},
                                         Terminal{"monochrome", 25, 80, false},
                                         Terminal{"centred", 30, 100, true}),
                         [](const testing::TestParamInfo<Terminal>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
