// Terminals of every kind: direct colour shows the colours of a palette terminal, a type without
// a terminfo entry is told what to do, and one too small can read why.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tutor_run.h"

namespace e2e {
namespace {

// The PC's colours as the learner saw them, by the ANSI palette number a
// palette terminal is sent for each (1 red, 3 brown, 4 blue, ...).
constexpr int PC_RGB_BY_ANSI[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                    0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                    0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

// A colour as it shows: the PC's RGB, or -1 for the terminal's default.
int shown_rgb(int index, int rgb) {
  if (index >= 0 && index < 16) return PC_RGB_BY_ANSI[index];
  if (index == -2) return rgb;
  return index == -1 ? -1 : -3;  // -3: a palette colour the tutor never sends
}

// A cell as it looks: its text, colours (the foreground of a blank does not
// show) and rendition.
std::string look(const Cell& c) {
  int fg = c.text == " " && !c.reverse ? -1 : shown_rgb(c.fg, c.fg_rgb);
  char buf[96];
  std::snprintf(buf, sizeof buf, "\"%s\" fg %06X bg %06X%s%s", c.text.c_str(), fg,
                shown_rgb(c.bg, c.bg_rgb), c.bold ? " bold" : "", c.reverse ? " reverse" : "");
  return buf;
}

using Screen = std::vector<std::string>;  // the look of each cell, row by row

Screen screen_of(const PtySession& s) {
  Screen cells;
  for (int r = 0; r < 25; r++)
    for (int c = 0; c < 80; c++) cells.push_back(look(s.cell(r, c)));
  return cells;
}

// The question, the logo, the menu, a page and its directory, as `term` shows them.
std::vector<std::pair<const char*, Screen>> screens_on(const std::string& term) {
  std::vector<std::pair<const char*, Screen>> screens;
  SessionOptions options;
  options.term = term;
  TutorRun run(INTRO_TOPIC, options);
  PtySession& s = run.s();
  auto keep = [&](const char* name) {
    s.settle();
    screens.emplace_back(name, screen_of(s));
  };
  EXPECT_TRUE(s.wait_for_text("Press M")) << s.dump();
  keep("question");
  s.send("c");
  EXPECT_TRUE(s.wait_for_text("yellow line")) << s.dump();
  keep("logo");
  s.send(" ");
  EXPECT_TRUE(s.wait_for_text("E2E MENU")) << s.dump();
  keep("menu");
  s.send("1");
  EXPECT_TRUE(s.wait_for_text("Page one text.")) << s.dump();
  keep("page");
  s.send("g");
  EXPECT_TRUE(s.wait_for_text("DIRECTORY")) << s.dump();
  keep("directory");
  return screens;
}

class DirectColour : public testing::TestWithParam<const char*> {};

TEST_P(DirectColour, ShowsThePaletteTerminalsColoursCellByCell) {
  auto palette = screens_on("xterm-256color");
  auto direct = screens_on(GetParam());
  ASSERT_EQ(palette.size(), direct.size());
  for (size_t i = 0; i < palette.size(); i++) {
    int listed = 0;
    for (size_t cell = 0; cell < palette[i].second.size() && listed < 5; cell++) {
      if (palette[i].second[cell] == direct[i].second[cell]) continue;
      ADD_FAILURE() << palette[i].first << " " << cell / 80 << "," << cell % 80 << ": "
                    << direct[i].second[cell] << " where xterm-256color shows "
                    << palette[i].second[cell];
      listed++;
    }
  }
  // A few cells of the logo, the menu and the page, as libvterm reads them.
  for (auto [screen, row, col] :
       {std::tuple<size_t, size_t, size_t>{1, 0, 0}, {1, 2, 1}, {1, 3, 0}, {2, 2, 2}, {3, 0, 1}})
    std::printf("%s %s %zu,%zu: %s\n", GetParam(), direct[screen].first, row, col,
                direct[screen].second[row * 80 + col].c_str());
}

INSTANTIATE_TEST_SUITE_P(Terminals, DirectColour,
                         testing::Values("xterm-direct", "kitty-direct", "alacritty-direct"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

struct MissingCase {
  const char* name;
  std::string term;
  std::string shown;  // as the message names it
};
void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }

class MissingEntry : public testing::TestWithParam<MissingCase> {};

// A type the machine has no entry for (TERMINFO names an empty folder, so
// no other is searched) is named, with both ways on; the terminal is not
// taken.
TEST_P(MissingEntry, NamesTheTypeAndBothRemedies) {
  TempDir no_entries;
  SessionOptions options = with_env({{"TERMINFO", no_entries.path().string()}});
  options.term = GetParam().term;
  TutorRun run({}, options);
  PtySession& s = run.s();
  int status = s.wait_exit();
  EXPECT_TRUE(exited_with(status, 1)) << "status " << status << "\n" << s.dump();
  std::string said = "tutor: no terminfo entry was found for the terminal type \"" +
                     GetParam().shown +
                     "\".\r\nInstall the entries of more terminals (apt install ncurses-term), "
                     "or start tutor with TERM=xterm-256color, which every terminal of today "
                     "understands.\r\n";
  EXPECT_NE(s.output().find(said), std::string::npos) << testing::PrintToString(s.output());
  EXPECT_FALSE(s.alternate_screen());
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, MissingEntry,
    testing::Values(MissingCase{"kitty", "xterm-kitty", "xterm-kitty"},
                    // An escape in TERM reaches the terminal as text, not as a command.
                    MissingCase{"escapes", "x\x1b]0;title\x07\nterm",
                                "x<0x1b>]0;title<0x07><0x0a>term"}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// The notice of a terminal too small folds its words to the width, and
// takes fewer where the rows would not hold them: both sizes stand whole on
// a row at any size down to 20 x 5.
class SmallTerminal : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SmallTerminal, TheNoticeHoldsItsFigures) {
  auto [rows, cols] = GetParam();
  SessionOptions options;
  options.rows = rows;
  options.cols = cols;
  TutorRun run({}, options);
  PtySession& s = run.s();
  std::string size = std::to_string(cols) + " x " + std::to_string(rows);
  ASSERT_SCREEN(s, s.contains("80 x 24") && s.contains(size));
  s.settle();
  EXPECT_TRUE(s.contains("Q")) << s.dump();
  for (int r = 0; r < rows; r++)
    EXPECT_LT(s.row(r).size(), static_cast<size_t>(cols)) << "row " << r << "\n" << s.dump();
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminal,
                         testing::Values(std::pair{10, 40}, std::pair{5, 20}, std::pair{6, 24},
                                         std::pair{23, 79}, std::pair{12, 30}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.second) + "x" +
                                  std::to_string(info.param.first);
                         });

}  // namespace
}  // namespace e2e
