// A terminal of 80 x 24: the screen shown with one blank row left out, every text of 80 x 25 in
// its order, and no notice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tutor_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* NOTICE = "needs a terminal";

// The rows that hold text, top to bottom, trailing blanks cut.
std::vector<std::string> texts(const PtySession& s, int rows) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; r++)
    if (!s.row(r).empty()) out.push_back(s.row(r));
  return out;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

// The same run at 80 x 25 and at 80 x 24, given the same keys: in a folder
// of the e2e fixtures each, or (`bundled`) in the bundled tutorial's.
struct TwoSizes {
  TempDir devices;  // COM1 and LPT1 name paths here that do not exist (LPT1's folder neither)
  std::unique_ptr<TutorRun> full;
  std::unique_ptr<TutorRun> short_one;
  std::unique_ptr<PtySession> bundled[2];

  explicit TwoSizes(bool in_bundled = false) {
    for (int rows : {25, 24}) {
      SessionOptions options = with_env({{"TUTOR_COM1", devices.file("no-folder/no-serial-port")},
                                         {"TUTOR_LPT1", devices.file("no-folder/no-printer")}});
      options.rows = rows;
      if (in_bundled) {
        options.program = TUTOR_BINARY;
        options.cwd = TUTORIAL_DIR;
        bundled[25 - rows] = std::make_unique<PtySession>(options);
      } else {
        (rows == 25 ? full : short_one) =
            std::make_unique<TutorRun>(std::vector<Fixture>{}, options);
      }
    }
  }
  PtySession& f() { return bundled[0] ? *bundled[0] : full->s(); }
  PtySession& s() { return bundled[1] ? *bundled[1] : short_one->s(); }
  void send(const std::string& keys) {
    f().send(keys);
    s().send(keys);
  }
  // Both show `text`, and then the same texts in the same order (within the
  // time they take to get there, read in turns). The short one shows no notice.
  void both_show(const std::string& text) {
    ASSERT_TEXT(f(), text);
    ASSERT_TEXT(s(), text);
    bool same = false;
    for (int i = 0; i < 40 && !same; i++) {
      f().settle(20ms, 100ms);
      same = s().wait_until([&] { return texts(s(), 24) == texts(f(), 25); }, 100ms);
    }
    EXPECT_TRUE(same) << "at \"" << text << "\"\n80 x 25:\n"
                      << joined(texts(f(), 25)) << "80 x 24:\n"
                      << joined(texts(s(), 24));
    EXPECT_FALSE(s().contains(NOTICE)) << s().dump();
    // In colour every cell has its own background, at both sizes.
    EXPECT_EQ(default_backgrounds(f()), "") << f().dump();
    EXPECT_EQ(default_backgrounds(s(), 24), "") << s().dump();
  }
};

// A topic with a page of each kind, each stopped at a wait while it plays.
std::string kinds_topic() {
  std::string text = "Kinds of Page\n\n";
  text += "~S1 Plain page\nFirst line of the plain page.\n\nBefore the wait~WI after the wait.\n";
  text += "Last line of the plain page.\n";
  text += "~S2 Live page\n";
  for (int i = 1; i <= 26; i++) {
    text += "live line " + std::to_string(i);
    text += i == 24 ? "~WI\n" : "\n";
  }
  text += "~S3 Scroll page\n";
  for (int i = 1; i <= 30; i++) text += "scroll line " + std::to_string(i) + "\n";
  text += "~S1 Transmit page\nSending:~TX\nDATA-0123~ET\n";
  return text;
}

TEST(ShortTerminal, ShowsEveryTextOfTheFullScreenInOrder) {
  TwoSizes run;
  for (TutorRun* r : {run.full.get(), run.short_one.get()})
    ASSERT_NO_FATAL_FAILURE(pack_topic(r->dir, kinds_topic(), "INTRO"));
  ASSERT_NO_FATAL_FAILURE(run.both_show("Press M if a monochrome display is connected"));
  run.send("c");
  ASSERT_NO_FATAL_FAILURE(run.both_show("E2E LOGO SCREEN"));
  run.send(" ");
  ASSERT_NO_FATAL_FAILURE(run.both_show("E2E MENU"));
  run.send("1");
  // Each kind of page while it plays (stopped at its wait) and when done.
  ASSERT_NO_FATAL_FAILURE(run.both_show("Before the wait"));
  EXPECT_FALSE(run.s().contains("Last line")) << run.s().dump();
  run.send("\r");
  ASSERT_NO_FATAL_FAILURE(run.both_show("Last line of the plain page."));
  run.send(" ");
  ASSERT_NO_FATAL_FAILURE(run.both_show("live line 24"));
  EXPECT_FALSE(run.s().contains("live line 3")) << run.s().dump();  // scrolled out
  run.send("\r");
  ASSERT_NO_FATAL_FAILURE(run.both_show("live line 26"));
  run.send(" ");
  ASSERT_NO_FATAL_FAILURE(run.both_show("scroll line 20"));
  run.send("dd");
  ASSERT_NO_FATAL_FAILURE(run.both_show("scroll line 22"));
  run.send(" ");
  ASSERT_NO_FATAL_FAILURE(run.both_show("Error -- download not completed."));
  // Printing's messages, down to the printer that is not there.
  run.send("p");
  ASSERT_NO_FATAL_FAILURE(run.both_show("Print page?"));
  run.send("y");
  ASSERT_NO_FATAL_FAILURE(run.both_show("Error in printing"));
  // The page plays again from its start, where keys typed ahead are dropped:
  // G goes once both have played it to its end, the transmit's error again.
  run.send(" ");
  for (PtySession* p : {&run.f(), &run.s()})
    ASSERT_SCREEN(
        *p, !p->contains("Error in printing") && p->contains("Error -- download not completed."));
  run.send("g");
  ASSERT_NO_FATAL_FAILURE(run.both_show("DIRECTORY"));
  run.send("2\r");
  ASSERT_NO_FATAL_FAILURE(run.both_show("live line 1"));
  run.send("r");
  ASSERT_NO_FATAL_FAILURE(run.both_show("E2E MENU"));
  run.send("h");
  ASSERT_NO_FATAL_FAILURE(run.both_show("ORDER"));
}

// A screen with no blank row cannot be shown in 24 rows: the notice says so
// until the terminal has 25, and the screen then shows whole.
TEST(ShortTerminal, AScreenWithNoBlankRowGetsTheNoticeUntilThereAre25Rows) {
  SessionOptions options;
  options.rows = 24;
  TutorRun run({}, options);
  std::string full_menu = "~C3E2E MENU~C0~WI\n";
  for (int r = 1; r < 25; r++) full_menu += "menu row " + std::to_string(r) + "\n";
  ASSERT_NO_FATAL_FAILURE(pack_topic(run.dir, full_menu, "MENU.SCR"));
  PtySession& s = run.s();
  ASSERT_TEXT(s, "Press M");
  s.send("c");
  ASSERT_TEXT(s, "E2E LOGO SCREEN");
  s.send(" ");
  ASSERT_TEXT(s, "This screen needs a terminal of 80 x 25 characters.");
  s.resize(25, 80);
  ASSERT_TEXT(s, "menu row 24");
  EXPECT_EQ(s.row(0), "E2E MENU") << s.dump();
  EXPECT_FALSE(s.contains("needs a terminal")) << s.dump();
}

class BundledShort : public testing::TestWithParam<const char*> {};

// Each topic of the bundled tutorial from the logo to its last page, and its
// directory: at 80 x 24 as at 80 x 25, with no notice.
TEST_P(BundledShort, PlaysToTheLastPageWithNothingLost) {
  TwoSizes run(true);
  ASSERT_NO_FATAL_FAILURE(run.both_show("Press M"));
  run.send("c");
  ASSERT_NO_FATAL_FAILURE(run.both_show("The menu follows"));
  run.send(" ");
  ASSERT_NO_FATAL_FAILURE(run.both_show("M A I N   M E N U"));
  run.send(GetParam());
  for (int page = 1;; page++) {
    std::string header = "page " + std::to_string(page);
    ASSERT_NO_FATAL_FAILURE(run.both_show(header));
    ASSERT_EQ(page_number(run.s()), page) << run.s().dump();
    if (run.s().row(23).find("Space: next page") == std::string::npos &&
        run.f().row(24).find("Space: next page") == std::string::npos)
      break;
    ASSERT_LT(page, 24) << run.s().dump();
    run.send(" ");
  }
  run.send("g");
  ASSERT_NO_FATAL_FAILURE(run.both_show("DIRECTORY"));
  run.send("1\r");
  ASSERT_NO_FATAL_FAILURE(run.both_show("page 1"));
  run.send("r");
  ASSERT_NO_FATAL_FAILURE(run.both_show("M A I N   M E N U"));
}

INSTANTIATE_TEST_SUITE_P(Tutorial, BundledShort, testing::Values("1", "2", "3", "4"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string("Topic") + info.param;
                         });

}  // namespace
}  // namespace e2e
