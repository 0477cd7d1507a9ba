// The web page in headless Chromium: pauses, R in a pause, printing, the serial port, keys, the
// end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pty_session.h"
#include "web_page.h"

namespace web {
namespace {

constexpr const char* MENU = "E2E MENU";

// The fixture's screens and the web fixture topic as INTRO, served from a folder of their own.
struct FixtureSite {
  e2e::TempDir content;
  WebPage page{WEB_SITE};

  explicit FixtureSite(const std::vector<std::string>& missing = {},
                       const std::string& prefix = "/") {
    for (const char* name : {"LOGO.SCR", "MENU.SCR", "ORDER"})
      content.copy_in(std::string(E2E_CONTENT_DIR) + "/" + name);
    content.copy_in(std::string(WEB_CONTENT_DIR) + "/INTRO");
    page.open(content.path(), missing, prefix);
  }
  // From the question, answered C, through the logo to the menu.
  void to_menu() {
    ASSERT_TRUE(page.wait_for_text("Press M if a monochrome")) << page.error();
    page.type("c");
    ASSERT_TRUE(page.wait_for_text("E2E LOGO SCREEN")) << page.error();
    page.type(" ");
    ASSERT_TRUE(page.wait_for_text(MENU)) << page.error();
  }
};

// When the program first wrote `text` to the terminal, in the page's clock; -1 if it did not.
double shown_at(const std::vector<LogEntry>& log, const std::string& text) {
  for (const LogEntry& e : log)
    if (e.kind == LogEntry::written && e.text.find(text) != std::string::npos) return e.time;
  return -1;
}

TEST(WebPage, BuiltSiteIsThere) {
  struct stat st;
  for (const char* name : {"index.html", "tutor.js", "tutor.wasm", "xterm.js", "xterm.css",
                           "page.js", "LOGO.SCR", "GLOSSARY"})
    EXPECT_EQ(stat((std::string(WEB_SITE) + "/" + name).c_str(), &st), 0) << name;
}

// The pauses of a page last 0.5, 1, 2 and 4 seconds, from a subfolder of the site.
TEST(WebPage, PausesLastTheirLengths) {
  FixtureSite site({}, "/courses/logic/");
  ASSERT_NO_FATAL_FAILURE(site.to_menu());
  site.page.log();
  site.page.type("1");
  ASSERT_TRUE(site.page.wait_for_text("four")) << site.page.error();
  std::vector<LogEntry> log = site.page.log();
  const char* words[] = {"start", "half", "one", "two", "four"};
  const double lengths[] = {500, 1000, 2000, 4000};
  for (int i = 0; i < 4; i++) {
    double from = shown_at(log, words[i]);
    double to = shown_at(log, words[i + 1]);
    ASSERT_GE(from, 0) << words[i];
    ASSERT_GE(to, 0) << words[i + 1];
    EXPECT_NEAR(to - from, lengths[i], 20) << "the pause after " << words[i];
  }
  EXPECT_EQ(site.page.violations(), 0);
}

// R in the middle of the 4-second pause is the menu at once.
TEST(WebPage, RInAPauseIsActedOnAtOnce) {
  FixtureSite site;
  ASSERT_NO_FATAL_FAILURE(site.to_menu());
  site.page.type("1");
  ASSERT_TRUE(site.page.wait_for_text("two")) << site.page.error();
  site.page.log();
  site.page.type("r");
  ASSERT_TRUE(site.page.wait_for_text(MENU)) << site.page.error();
  std::vector<LogEntry> log = site.page.log();
  auto key = std::find_if(log.begin(), log.end(),
                          [](const LogEntry& e) { return e.kind == LogEntry::key_data; });
  ASSERT_NE(key, log.end());
  double menu = shown_at(log, MENU);
  ASSERT_GE(menu, 0);
  EXPECT_LT(menu - key->time, 500) << "the rest of the pause was waited";
}

// P, Y: the print dialog gets the page's sheets, a form feed between them.
TEST(WebPage, PrintGivesThePagesSheets) {
  struct Case {
    const char* page;  // its number, typed in the directory
    size_t sheets;
    const char* on_first;
    const char* on_last;
  };
  for (const Case& c : {Case{"1", 1, "start half one two four", "start half one two four"},
                        Case{"3", 2, "row 55", "row 60"}}) {
    SCOPED_TRACE(std::string("page ") + c.page);
    FixtureSite site;
    ASSERT_NO_FATAL_FAILURE(site.to_menu());
    site.page.type("1");
    ASSERT_TRUE(site.page.wait_for_text("page 1")) << site.page.error();
    site.page.type("g");
    ASSERT_TRUE(site.page.wait_for_text("DIRECTORY")) << site.page.error();
    site.page.type(std::string(c.page) + "\r");
    ASSERT_TRUE(site.page.wait_for_text(std::string("page ") + c.page)) << site.page.error();
    ASSERT_TRUE(site.page.idle()) << site.page.error();
    site.page.type("p");
    ASSERT_TRUE(site.page.wait_for_text("Print page?")) << site.page.error();
    site.page.type("y");
    ASSERT_TRUE(site.page.idle()) << site.page.error();
    std::vector<std::vector<std::string>> prints = site.page.prints();
    ASSERT_EQ(prints.size(), 1u);
    const std::vector<std::string>& sheets = prints[0];
    ASSERT_EQ(sheets.size(), c.sheets);
    for (size_t i = 0; i < sheets.size(); i++) {
      std::string banner = sheets[i].substr(0, sheets[i].find('\n'));
      EXPECT_TRUE(banner.ends_with("page " + std::to_string(i + 1))) << banner;
      EXPECT_EQ(sheets[i].find('\f'), std::string::npos);
    }
    EXPECT_NE(sheets.front().find("Web Page Topic"), std::string::npos) << sheets.front();
    EXPECT_NE(sheets.front().find(c.on_first), std::string::npos) << sheets.front();
    EXPECT_NE(sheets.back().find(c.on_last), std::string::npos) << sheets.back();
    EXPECT_NE(sheets.back().find("P: print"), std::string::npos) << sheets.back();
  }
}

// N at the question prints nothing.
TEST(WebPage, NoAtThePrintQuestionPrintsNothing) {
  FixtureSite site;
  ASSERT_NO_FATAL_FAILURE(site.to_menu());
  site.page.type("1");
  ASSERT_TRUE(site.page.wait_for_text("four")) << site.page.error();
  ASSERT_TRUE(site.page.idle()) << site.page.error();
  site.page.type("p");
  ASSERT_TRUE(site.page.wait_for_text("Print page?")) << site.page.error();
  site.page.type("n");
  ASSERT_TRUE(site.page.idle()) << site.page.error();
  EXPECT_TRUE(site.page.prints().empty());
}

// A transmit block with no serial port chosen: the download error.
TEST(WebPage, NoSerialPortGivesTheDownloadError) {
  FixtureSite site;
  ASSERT_NO_FATAL_FAILURE(site.to_menu());
  site.page.type("1");
  ASSERT_TRUE(site.page.wait_for_text("four")) << site.page.error();
  site.page.type(" ");
  ASSERT_TRUE(site.page.wait_for_text("Error -- download not completed.")) << site.page.error();
  // The rest of the page after a failed block is left out.
  ASSERT_TRUE(site.page.idle()) << site.page.error();
  EXPECT_FALSE(site.page.wait_for_text("after transmit", 1));
}

// The special keys come through the browser as the terminal's do.
TEST(WebPage, SpecialKeysWorkAsInTheTerminal) {
  struct Case {
    const char* key;
    const char* shows;
  };
  for (const Case& c : {Case{"F1", "Keys of a page"}, Case{"PageDown", "row 21"},
                        Case{"ArrowDown", "row 21"}, Case{"End", "row 60"}}) {
    SCOPED_TRACE(c.key);
    FixtureSite site;
    ASSERT_NO_FATAL_FAILURE(site.to_menu());
    site.page.type("1");
    ASSERT_TRUE(site.page.wait_for_text("page 1")) << site.page.error();
    site.page.type("g");
    ASSERT_TRUE(site.page.wait_for_text("DIRECTORY")) << site.page.error();
    site.page.type("3\r");
    ASSERT_TRUE(site.page.wait_for_text("row 19")) << site.page.error();
    ASSERT_TRUE(site.page.idle()) << site.page.error();
    ASSERT_FALSE(site.page.wait_for_text(c.shows, 1)) << "shown before the key";
    site.page.press(c.key);
    EXPECT_TRUE(site.page.wait_for_text(c.shows)) << site.page.error();
  }
}

// A topic file the site does not have: the internal error on the terminal,
// and the page names the file.
TEST(WebPage, MissingTopicFileGivesTheErrorScreen) {
  FixtureSite site({"INTRO"});
  ASSERT_NO_FATAL_FAILURE(site.to_menu());
  site.page.type("1");
  ASSERT_TRUE(site.page.wait_for_text("Internal error")) << site.page.error();
  EXPECT_EQ(site.page.row(0), "  Internal error: required file not found.");
  std::string status = site.page.status();
  EXPECT_NE(status.find("INTRO: HTTP 404"), std::string::npos) << status;
  EXPECT_NE(status.find("reload the page"), std::string::npos) << status;
}

// Q on the menu: the closing screen.
TEST(WebPage, QuitShowsTheClosingScreen) {
  FixtureSite site;
  ASSERT_NO_FATAL_FAILURE(site.to_menu());
  site.page.type("q");
  EXPECT_TRUE(site.page.wait_for_text("The tutorial has ended; reload the page to start again"))
      << site.page.error();
  EXPECT_FALSE(site.page.wait_for_text(MENU, 1));
}

}  // namespace
}  // namespace web
