// The same keys to the web page and to the terminal tutor give the same screens, cell by cell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pty_session.h"
#include "web_page.h"

namespace web {
namespace {

using Screen = std::vector<std::vector<e2e::Cell>>;

// The terminal tutor waits for a key with no end: blocked in a poll without a
// time-out (poll's third argument -1, an int the kernel shows in 32 or 64
// bits; ppoll's null).
bool waiting_for_key(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = 0;
  std::string fds, count, timeout;
  if (!(in >> number >> fds >> count >> timeout)) return false;
  return (number == SYS_poll && (timeout == "0xffffffff" || timeout == "0xffffffffffffffff")) ||
         (number == SYS_ppoll && timeout == "0x0");
}

// The terminal's screen once the tutor has read what was typed and waits for a key.
Screen terminal_at_rest(e2e::PtySession& s) {
  EXPECT_TRUE(s.wait_input_read());
  EXPECT_TRUE(s.wait_until([&] { return waiting_for_key(s.pid()); }, std::chrono::seconds(60)))
      << s.dump();
  s.read_waiting_output();
  Screen screen(25, std::vector<e2e::Cell>(80));
  for (int r = 0; r < 25; r++)
    for (int c = 0; c < 80; c++) screen[r][c] = s.cell(r, c);
  return screen;
}

// What a cell shows: its character and the colours it shows them in (a
// reversed cell shows its foreground behind); a blank shows its background only.
std::string shown(const e2e::Cell& cell) {
  int fg = cell.reverse ? cell.bg : cell.fg;
  int bg = cell.reverse ? cell.fg : cell.bg;
  if (cell.text == " ") return "' ' on " + std::to_string(bg);
  return "'" + cell.text + "' " + std::to_string(fg) + (cell.bold ? " bold" : "") + " on " +
         std::to_string(bg);
}

std::string row_text(const Screen& screen, int r) {
  std::string text;
  for (const e2e::Cell& cell : screen[r]) text += cell.text;
  return text;
}

// The cells that differ, the first few of them, with both rows.
std::string differences(const Screen& terminal, const Screen& page) {
  if (page.size() != 25) return "the page gave no screen";
  std::string out;
  int listed = 0;
  for (int r = 0; r < 25; r++) {
    if (page[r].size() != 80) return "the page's row " + std::to_string(r) + " is short";
    bool row_differs = false;
    for (int c = 0; c < 80; c++) {
      if (shown(terminal[r][c]) == shown(page[r][c])) continue;
      row_differs = true;
      if (listed++ < 6)
        out += "  " + std::to_string(r) + "," + std::to_string(c) + ": terminal " +
               shown(terminal[r][c]) + ", page " + shown(page[r][c]) + "\n";
    }
    if (row_differs && listed <= 6)
      out += "  terminal |" + row_text(terminal, r) + "|\n  page     |" + row_text(page, r) + "|\n";
  }
  return out;
}

// COM1 and LPT1 are paths in a folder that does not exist, so that the
// terminal fails to download as the page without a serial port does.
// Colour at the question, Space at the logo, then the menu, and topic 2 from
// its first page to its last: Enter where the page waits for it, Space at
// each page's end. Both screens are compared wherever the two programs wait
// for a key.
TEST(WebAgainstTerminal, SameScreensAtTheMenuAndAtTheEndOfEveryPageOfATopic) {
  struct stat st;
  ASSERT_EQ(stat(WEB_SITE "/index.html", &st), 0) << "no web page built in " WEB_SITE;
  e2e::TempDir devices;
  e2e::SessionOptions options;
  options.program = TUTOR_BINARY;
  options.cwd = TUTORIAL_DIR;
  options.env = {{"TUTOR_COM1", devices.file("no-folder/no-serial-port")},
                 {"TUTOR_LPT1", devices.file("no-folder/no-printer")}};
  e2e::PtySession terminal(options);
  WebPage page(WEB_SITE);
  page.open(TUTORIAL_DIR);

  auto both = [&](const std::string& keys) {
    terminal.send(keys);
    page.type(keys);
  };
  auto compare = [&](const std::string& where) {
    ASSERT_TRUE(page.idle()) << where << ": " << page.error();
    Screen t = terminal_at_rest(terminal);
    Screen p = page.screen();
    std::string diff = differences(t, p);
    EXPECT_EQ(diff, "") << where << "\n" << terminal.dump();
  };

  ASSERT_NO_FATAL_FAILURE(compare("the display question"));
  both("c");
  ASSERT_TRUE(terminal.wait_for_text("Press Space")) << terminal.dump();
  ASSERT_TRUE(page.wait_for_text("Press Space")) << page.error();
  both(" ");
  ASSERT_NO_FATAL_FAILURE(compare("the menu"));
  ASSERT_NE(terminal.screen_text().find("M A I N   M E N U"), std::string::npos);

  both("2");
  std::vector<std::string> pages;
  for (int waits = 0; waits < 200; waits++) {
    compare("page " + std::to_string(pages.size() + 1));
    std::string header = terminal.row(0);
    bool at_end = false;
    // Enter goes on where the page waits for it and changes nothing at its end.
    std::string before = terminal.screen_text();
    both("\r");
    compare("after Enter");
    at_end = terminal.screen_text() == before;
    if (!at_end) continue;
    pages.push_back(header);
    std::printf("page %zu the same: %s\n", pages.size(), header.c_str());
    if (terminal.row(24).find("Space: next page") == std::string::npos) break;
    both(" ");
  }
  EXPECT_EQ(pages.size(), 24u) << terminal.dump();
  EXPECT_EQ(page.violations(), 0);
}

}  // namespace
}  // namespace web
