// The real tutor playing a topic of our fixture: moving through pages, a pause, scrolling,
// transmitting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "tutor_run.h"

namespace e2e {
namespace {

constexpr const char* CMD_LINE_FIRST =
    "   Space: next page       G: go to page      P: print      R: return to menu";
constexpr const char* CMD_LINE_FULL =
    " Space: next page    B: back up   G: go to page   P: print   R: return to menu";
constexpr const char* CMD_LINE_LAST =
    "     B: back up       G: go to page       P: print       R: return to menu";

// Goes to a page through the directory.
void go_to(PtySession& s, const char* number) {
  s.send("g");
  ASSERT_TEXT(s, "DIRECTORY");
  s.send(number);
  s.send("\r");
}

TEST(Topic, MovingThroughPages) {
  TutorRun run(INTRO_TOPIC);
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  PtySession& s = *run.tutor;

  s.send("1");
  ASSERT_TEXT(s, "Page one text.");
  EXPECT_EQ(s.row(0).substr(0, 10), " E2E Topic");
  EXPECT_EQ(s.find("First page"), std::make_pair(0, 23));
  EXPECT_EQ(s.find("page 1"), std::make_pair(0, 72));
  EXPECT_EQ(s.row(24), CMD_LINE_FIRST);
  EXPECT_EQ(s.row(3), "Loud and quiet, codes ☻♥ shown.");
  EXPECT_EQ(s.cell(3, 0).bg, 6);   // ~C1
  EXPECT_EQ(s.cell(3, 5).fg, 10);  // ~C0

  // B on the first page only beeps.
  s.send("b");
  ASSERT_SCREEN(s, s.bells() == 1);
  s.send(" ");
  ASSERT_TEXT(s, "page 2");
  EXPECT_EQ(s.row(24), CMD_LINE_FULL);
  s.send("b");
  ASSERT_TEXT(s, "page 1");

  go_to(s, "3");
  ASSERT_TEXT(s, "page 3");
  EXPECT_EQ(s.row(24), CMD_LINE_FULL);
  s.send(" ");
  ASSERT_TEXT(s, "page 4");
  EXPECT_EQ(s.row(24), CMD_LINE_LAST);
  // Space on the last page only beeps.
  s.send(" ");
  ASSERT_SCREEN(s, s.bells() == 2);
  go_to(s, "1");
  ASSERT_TEXT(s, "page 1");
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// The text before a timed pause shows with the cursor at the code's place,
// the rest of the line two seconds later.
TEST(Topic, TimedPauseRevealsTheRestOfTheLine) {
  TutorRun run(INTRO_TOPIC);
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  PtySession& s = *run.tutor;
  s.send("1");
  ASSERT_TEXT(s, "page 1");
  go_to(s, "4");
  ASSERT_TEXT(s, "Reveal");
  auto shown = std::chrono::steady_clock::now();
  EXPECT_EQ(s.row(2), "Reveal") << s.dump();
  EXPECT_EQ(s.cursor(), std::make_pair(2, 6));
  EXPECT_TRUE(s.cursor_visible());
  ASSERT_TEXT(s, "Reveal after pause");
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1500));
  // After the pause the page waits for its command.
  s.send("b");
  ASSERT_TEXT(s, "page 3");
}

TEST(Topic, DirectoryListsPagesAndHighlightsTheCurrentOne) {
  TutorRun run(INTRO_TOPIC);
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  PtySession& s = *run.tutor;
  s.send("1");
  ASSERT_TEXT(s, "page 1");
  s.send(" ");
  ASSERT_TEXT(s, "page 2");
  s.send("g");
  ASSERT_TEXT(s, "DIRECTORY");
  EXPECT_EQ(s.find("DIRECTORY"), std::make_pair(0, 70));
  EXPECT_EQ(s.row(4), "1  First page");
  EXPECT_EQ(s.row(5), "2  Scroll page");
  EXPECT_EQ(s.row(6), "3  Transmit page");
  EXPECT_EQ(s.row(7), "4  Pause page");
  EXPECT_EQ(s.cell(5, 3).fg, 15);  // the current page, in colour 3
  EXPECT_EQ(s.cell(4, 3).fg, 10);
  EXPECT_EQ(s.cursor(), std::make_pair(24, 57));
  // A page that does not exist beeps and leaves the directory up.
  s.send("9\r");
  ASSERT_SCREEN(s, s.bells() == 1);
  EXPECT_TRUE(s.contains("DIRECTORY"));
  s.send("\r");  // Enter alone: the current page again
  ASSERT_TEXT(s, "page 2");
}

TEST(Topic, ScrollPageMovesOneLineAsATerminalScroll) {
  TutorRun run(INTRO_TOPIC);
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  PtySession& s = *run.tutor;
  s.send("1");
  ASSERT_TEXT(s, "page 1");
  s.send(" ");
  ASSERT_TEXT(s, "line 20");
  EXPECT_EQ(s.row(2), "line 01");
  EXPECT_EQ(s.row(21), "line 20");
  EXPECT_TRUE(s.contains("U or PgUp: scroll up     D or PgDn: scroll down"));

  size_t before = s.output().size();
  s.send("d");
  ASSERT_SCREEN(s, s.row(21) == "line 21");
  EXPECT_EQ(s.row(2), "line 02");
  // The region reaches the terminal as a scroll of rows 3..22, not a redraw.
  std::string sent = s.output().substr(before);
  EXPECT_NE(sent.find("\x1b[3;22r"), std::string::npos) << testing::PrintToString(sent);
  EXPECT_LT(sent.size(), 200u) << testing::PrintToString(sent);

  s.send("\x1b[6~");  // PgDn
  ASSERT_SCREEN(s, s.row(21) == "line 22");
  s.send("u");
  ASSERT_SCREEN(s, s.row(2) == "line 02");
  s.send("\x1b[5~");  // PgUp
  ASSERT_SCREEN(s, s.row(2) == "line 01");
  EXPECT_EQ(s.row(21), "line 20");
  // At the top U does nothing and does not beep; another key beeps.
  s.send("u");
  s.send("x");
  ASSERT_SCREEN(s, s.bells() == 1);
  s.settle();
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(s.row(2), "line 01");
}

// The Up and Down arrows, in either cursor-key mode, scroll as U and D do;
// where U and D mean nothing, they beep as U and D do.
TEST(Topic, ArrowKeysScrollAsUAndD) {
  TutorRun run(INTRO_TOPIC);
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  PtySession& s = *run.tutor;
  s.send("1");
  ASSERT_TEXT(s, "Page one text.");
  s.send("\x1bOA");  // Up on a plain page
  ASSERT_SCREEN(s, s.bells() == 1);

  s.send(" ");
  ASSERT_TEXT(s, "line 20");
  s.send("\x1b[B");
  ASSERT_SCREEN(s, s.row(21) == "line 21");
  s.send("\x1bOB");
  ASSERT_SCREEN(s, s.row(21) == "line 22");
  EXPECT_EQ(s.row(2), "line 03");
  s.send("\x1b[A");
  ASSERT_SCREEN(s, s.row(2) == "line 02");
  s.send("\x1bOA");
  ASSERT_SCREEN(s, s.row(2) == "line 01");
  EXPECT_EQ(s.row(21), "line 20");
  // At the top Up does nothing, without a beep; Left means nothing and beeps.
  s.send("\x1b[A");
  s.send("\x1b[D");
  ASSERT_SCREEN(s, s.bells() == 2);

  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("\x1b[B");  // Down on the menu
  ASSERT_SCREEN(s, s.bells() == 3);
  s.settle();
  EXPECT_EQ(s.bells(), 3);
  EXPECT_TRUE(s.contains("E2E MENU"));
}

// A second pseudo-terminal stands in for the device on COM1.
struct SerialDevice {
  int master = -1;
  int slave = -1;
  std::string path;
  SerialDevice() {
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~SerialDevice() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // Every byte that arrives within `quiet` of the one before.
  std::string received(int quiet_ms = 500) const {
    std::string bytes;
    char buffer[256];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, quiet_ms) > 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }
};

TEST(Topic, TransmitBlockReachesTheSerialDevice) {
  SerialDevice device;
  ASSERT_FALSE(device.path.empty());
  TutorRun run(INTRO_TOPIC, with_env({{"TUTOR_COM1", device.path}}));
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  PtySession& s = *run.tutor;
  s.send("1");
  ASSERT_TEXT(s, "page 1");
  go_to(s, "3");
  ASSERT_TEXT(s, "after transmit");
  EXPECT_EQ(s.row(2), "Send below:");
  EXPECT_EQ(s.row(3), "");  // what follows ~ET on its line
  EXPECT_EQ(s.row(4), "after transmit");
  EXPECT_EQ(device.received(), std::string("AB\0CD", 5));
}

TEST(Topic, MissingSerialDeviceShowsTheDownloadError) {
  TempDir elsewhere;
  TutorRun run(INTRO_TOPIC,
               with_env({{"TUTOR_COM1", elsewhere.file("no-such-folder/no-such-device")}}));
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  PtySession& s = *run.tutor;
  s.send("1");
  ASSERT_TEXT(s, "page 1");
  go_to(s, "3");
  ASSERT_TEXT(s, "Error -- download not completed.");
  EXPECT_EQ(s.find("Error -- download not completed."), std::make_pair(2, 11));
  s.settle();
  EXPECT_FALSE(s.contains("after transmit")) << s.dump();
  // The page's commands work as usual.
  s.send("b");
  ASSERT_TEXT(s, "page 2");
}

}  // namespace
}  // namespace e2e
