// The screen's own background: every cell shows its attribute's background, the same whichever
// way a page was reached.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tutor_run.h"

namespace e2e {
namespace {

// A cell as it looks: its text, its background, and its foreground where it
// is not a blank (a blank's foreground shows nowhere).
std::string look(const Cell& c) {
  bool blank = c.text == " " && !c.reverse;
  return c.text + "/" + std::to_string(blank ? -9 : c.fg) + "/" + std::to_string(c.bg) +
         (c.bold && !blank ? "b" : "") + (c.reverse ? "r" : "");
}

std::vector<std::string> looks(const PtySession& s) {
  std::vector<std::string> out;
  for (int r = 0; r < 25; r++)
    for (int c = 0; c < 80; c++) out.push_back(look(s.cell(r, c)));
  return out;
}

// A topic of S1 pages of coloured runs: stretches of blanks and a few
// characters in colours 0 to 3, rows left empty now and then.
std::string coloured_topic(uint32_t seed, int pages) {
  std::mt19937 rng(seed);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const char* const bits[] = {"ab", "X", "hello", "", " ", "zz", "-+-"};
  std::string text = "Colour Walk\n\n";
  for (int p = 1; p <= pages; p++) {
    text += "~S1 Coloured page " + std::to_string(p) + "\n";
    int lines = 3 + below(19);
    for (int l = 0; l < lines; l++) {
      if (below(5) == 0) {
        text += "\n";
        continue;
      }
      std::string line;
      int runs = 1 + below(5);
      for (int k = 0; k < runs && line.size() < 60; k++) {
        line += "~C" + std::to_string(below(4));
        line += std::string(static_cast<size_t>(below(13)), ' ') + bits[below(7)];
      }
      text += line + "\n";
    }
  }
  return text;
}

// Each coloured page reached by Space looks, cell by cell and background
// included, as the same page reached through the directory; no cell shows
// the terminal's default background. Also where writing the terminal's last
// cell would scroll it (ansi: am without xenl, no bce).
class Background : public testing::TestWithParam<const char*> {};

TEST_P(Background, PagesWalkedAndJumpedToAgreeCellByCell) {
  constexpr int PAGES = 8;
  for (uint32_t seed : {7u, 1234u}) {
    SessionOptions options;
    options.term = GetParam();
    TutorRun run({}, options);
    ASSERT_NO_FATAL_FAILURE(pack_topic(run.dir, coloured_topic(seed, PAGES), "INTRO"));
    ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Coloured page 1"));
    PtySession& s = run.s();
    std::vector<std::vector<std::string>> walked;
    for (int page = 1; page <= PAGES; page++) {
      ASSERT_SCREEN(s, page_number(s) == page && s.row(24).find("R: return") != std::string::npos);
      s.settle();
      EXPECT_EQ(default_backgrounds(s), "") << "page " << page << "\n" << s.dump();
      walked.push_back(looks(s));
      if (page < PAGES) s.send(" ");
    }
    for (int page : {3, 1, 8, 5, 2, 7, 4, 6}) {
      ASSERT_NO_FATAL_FAILURE(run.go_to(page));
      bool same = s.wait_until([&] { return looks(s) == walked[page - 1]; });
      std::vector<std::string> now = looks(s);
      std::string first_difference;
      for (size_t i = 0; i < now.size() && first_difference.empty(); i++)
        if (now[i] != walked[page - 1][i])
          first_difference = std::to_string(i / 80) + "," + std::to_string(i % 80) + ": " + now[i] +
                             " jumped, " + walked[page - 1][i] + " walked";
      EXPECT_TRUE(same) << GetParam() << ", seed " << seed << ", page " << page << ", "
                        << first_difference << "\n"
                        << s.dump();
    }
  }
}

// Monochrome keeps the terminal's own colours: no cell has a colour set.
TEST(Background, MonochromeShowsTheTerminalsOwnColours) {
  TutorRun run({}, with_env({{"NO_COLOR", "1"}}));
  ASSERT_NO_FATAL_FAILURE(pack_topic(run.dir, coloured_topic(3, 2), "INTRO"));
  PtySession& s = run.s();
  ASSERT_TEXT(s, "E2E LOGO SCREEN");
  s.send(" ");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("1");
  ASSERT_TEXT(s, "Coloured page 1");
  s.settle();
  for (int r = 0; r < 25; r++)
    for (int c = 0; c < 80; c++) {
      Cell cell = s.cell(r, c);
      ASSERT_TRUE(cell.fg == -1 && cell.bg == -1) << r << "," << c << "\n" << s.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, Background, testing::Values("xterm-256color", "ansi"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name == "ansi" ? std::string("Ansi") : std::string("Xterm");
                         });

}  // namespace
}  // namespace e2e
