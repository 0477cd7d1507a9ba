// The real tutor on the bundled tutorial: every topic opens and goes from its first page to its
// last, and its directory lists the pages it showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tutor_run.h"

namespace e2e {
namespace {

constexpr const char* MENU_MARK = "M A I N   M E N U";
constexpr const char* INTERNAL_ERROR = "Internal error";
constexpr int PAGE_TITLE_COLUMN = 23;
constexpr int PAGE_TITLE_WIDTH = 35;

struct BundledTopic {
  const char* name;
  const char* key;
};
void PrintTo(const BundledTopic& t, std::ostream* out) { *out << t.name; }

std::string trim_right(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The page number the header line shows ("page N" from column 72), or 0.
int header_page(const PtySession& s) {
  std::string header = s.row(0);
  if (header.size() < 78 || header.compare(72, 5, "page ") != 0) return 0;
  return std::atoi(header.c_str() + 77);
}

// The directory entry of page `n` as it stands on the screen: its number in
// a field of three, then its title; pages 20 and up in the right half.
std::string directory_entry(const PtySession& s, int n, size_t title_length) {
  int row = n <= 19 ? 3 + n : 3 + n - 19;
  size_t column = n <= 19 ? 0 : 39;
  std::string text = s.row(row);
  if (text.size() <= column) return "";
  return text.substr(column, 3 + title_length);
}

// The bundled tutorial of the build, started in its folder.
SessionOptions bundled_tutorial() {
  SessionOptions options;
  options.program = TUTOR_BINARY;
  options.cwd = TUTORIAL_DIR;
  return options;
}

// Colour at the display question, Space on the logo: the menu.
void colour_to_menu(PtySession& s) {
  ASSERT_TEXT(s, "Press M");
  s.send("c ");
  ASSERT_TEXT(s, MENU_MARK);
}

class BundledTopics : public testing::TestWithParam<BundledTopic> {};

TEST_P(BundledTopics, PlaysFromItsFirstPageToItsLast) {
  TempDir devices;  // COM1 and LPT1 name paths here in a folder that does not exist
  SessionOptions options;
  options.program = TUTOR_BINARY;
  options.cwd = TUTORIAL_DIR;
  options.env = {{"TUTOR_COM1", devices.file("no-folder/no-serial-port")},
                 {"TUTOR_LPT1", devices.file("no-folder/no-printer")}};
  PtySession s(options);

  ASSERT_TEXT(s, "Press M");
  s.send("c ");  // colour, then Space ends the logo
  ASSERT_TEXT(s, MENU_MARK);
  EXPECT_EQ(default_backgrounds(s), "") << s.dump();
  s.send(GetParam().key);

  // Space on every page that has a next one; the header counts the pages.
  std::vector<std::string> titles;
  for (int page = 1;; page++) {
    ASSERT_TRUE(s.wait_until([&] { return header_page(s) == page || s.contains(INTERNAL_ERROR); }))
        << "waiting for page " << page << "\n"
        << s.dump();
    ASSERT_FALSE(s.contains(INTERNAL_ERROR)) << s.dump();
    titles.push_back(trim_right(s.row(0).substr(PAGE_TITLE_COLUMN, PAGE_TITLE_WIDTH)));
    EXPECT_FALSE(titles.back().empty()) << "page " << page << " has no title\n" << s.dump();
    EXPECT_EQ(default_backgrounds(s), "") << "page " << page << "\n" << s.dump();
    if (s.row(24).find("Space: next page") == std::string::npos) break;
    ASSERT_LT(page, 24) << s.dump();
    s.send(" ");
  }
  int last = static_cast<int>(titles.size());
  EXPECT_NE(s.row(24).find("B: back up"), std::string::npos) << s.dump();

  // The print messages, down to the fault of a printer that is not there.
  s.send("p");
  ASSERT_TEXT(s, "Print page?");
  EXPECT_EQ(default_backgrounds(s), "") << s.dump();
  s.send("y");
  ASSERT_TEXT(s, "Error in printing");
  EXPECT_EQ(default_backgrounds(s), "") << s.dump();
  s.send(" ");
  ASSERT_SCREEN(s, !s.contains("Error in printing") && header_page(s) == last);

  // The directory lists exactly the pages shown, under the same titles.
  s.send("g");
  ASSERT_TEXT(s, "DIRECTORY");
  EXPECT_EQ(default_backgrounds(s), "") << s.dump();
  for (int n = 1; n <= last; n++) {
    std::string number = std::to_string(n);
    std::string expected = number + std::string(3 - number.size(), ' ') + titles[n - 1];
    EXPECT_EQ(directory_entry(s, n, titles[n - 1].size()), expected) << s.dump();
  }
  if (last < 24) {
    EXPECT_EQ(trim_right(directory_entry(s, last + 1, PAGE_TITLE_WIDTH)), "") << s.dump();
  }
  s.send("\r");  // Enter alone: the current page again
  ASSERT_SCREEN(s, header_page(s) == last);

  s.send("r");
  ASSERT_TEXT(s, MENU_MARK);
  s.send("q");
  int status = s.wait_exit();
  EXPECT_TRUE(exited_with(status, 0)) << "status " << status << "\n" << s.dump();
  EXPECT_EQ(s.output().find(INTERNAL_ERROR), std::string::npos);
  expect_terminal_restored(s);
}

// The words of a text, separated by blanks and line ends.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The text with commas, colons, semicolons and full stops as blanks.
std::string without_punctuation(std::string text) {
  for (char& c : text)
    if (c == ',' || c == ':' || c == ';' || c == '.') c = ' ';
  return text;
}

// H on the menu: the screen that tells how to build tutor names every Debian
// package that ./build.sh installs for playing.
TEST(BundledOrderScreen, NamesThePackagesThePlayBuildNeeds) {
  std::string script = read_file(BUILD_SCRIPT);
  const std::string assignment = "play_packages=\"";
  size_t start = script.find(assignment);
  ASSERT_NE(start, std::string::npos) << "no " << assignment << " in " << BUILD_SCRIPT;
  start += assignment.size();
  std::vector<std::string> packages =
      words_of(script.substr(start, script.find('"', start) - start));
  ASSERT_FALSE(packages.empty());

  PtySession s(bundled_tutorial());
  ASSERT_NO_FATAL_FAILURE(colour_to_menu(s));
  s.send("h");
  ASSERT_TEXT(s, "Debian packages");
  std::vector<std::string> words = words_of(without_punctuation(s.screen_text()));
  for (const std::string& package : packages)
    EXPECT_NE(std::find(words.begin(), words.end(), package), words.end())
        << package << " is not named\n"
        << s.dump();
}

// The introduction's page of the keys at a glance names every key that the
// help screen of a page names, and the help screen names them all.
TEST(BundledIntroduction, SumsUpEveryKeyOfAPage) {
  const std::vector<std::string> keys = {"Space",  "B",      "G",    "P",    "R",  "Enter", "Esc",
                                         "Ctrl-S", "Ctrl-Q", "F1",   "?",    "U",  "PgUp",  "Up",
                                         "D",      "PgDn",   "Down", "Home", "End"};
  PtySession s(bundled_tutorial());
  ASSERT_NO_FATAL_FAILURE(colour_to_menu(s));
  s.send("1");
  ASSERT_SCREEN(s, header_page(s) == 1);
  s.send("g");
  ASSERT_TEXT(s, "DIRECTORY");
  s.send("11\r");
  ASSERT_TEXT(s, "This is the last page of the introduction.");
  ASSERT_NE(s.row(0).find("The keys at a glance"), std::string::npos) << s.dump();
  std::vector<std::string> summary = words_of(without_punctuation(s.screen_text()));
  s.send("?");
  ASSERT_TEXT(s, "Keys of a page");
  std::vector<std::string> help = words_of(without_punctuation(s.screen_text()));
  for (const std::string& key : keys) {
    EXPECT_NE(std::find(help.begin(), help.end(), key), help.end())
        << key << " is not on the help screen\n"
        << s.dump();
    EXPECT_NE(std::find(summary.begin(), summary.end(), key), summary.end())
        << key << " is not on the page of the keys at a glance";
  }
}

// The glossary's entry for LPT1 says where a printout goes on a machine
// without a printer device: to the print spooler.
TEST(BundledGlossary, LptEntryNamesThePrintSpooler) {
  PtySession s(bundled_tutorial());
  ASSERT_NO_FATAL_FAILURE(colour_to_menu(s));
  s.send("4");
  ASSERT_SCREEN(s, header_page(s) == 1);
  s.send("g");
  ASSERT_TEXT(s, "Terms G to L");
  int row = s.find("Terms G to L").first;  // page n stands in row 3 + n
  s.send(std::to_string(row - 3) + "\r");
  ASSERT_SCREEN(s, s.row(0).find("Terms G to L") != std::string::npos);
  s.send("\x1b[F");  // End: the entry is the page's last
  ASSERT_SCREEN(s, s.find("LPT1").second == 0);
  std::string entry;
  for (int r = s.find("LPT1").first + 1; r <= 21 && !s.row(r).empty(); r++) entry += s.row(r) + " ";
  EXPECT_NE(entry.find("/dev/lp0"), std::string::npos) << s.dump();
  EXPECT_NE(entry.find("print spooler"), std::string::npos) << s.dump();
}

// A design topic's download page, played to its end with COM1 a file and
// with COM1 in a folder that is not there: its finished screen begins with
// the line that holds the block, and the file gets the design framed as the
// tutorial says (STX, its lines separated by NUL, ETX).
struct BundledDownload {
  const char* name;
  const char* key;
  const char* design;  // the design's first line
};
void PrintTo(const BundledDownload& d, std::ostream* out) { *out << d.name; }

class BundledDownloads : public testing::TestWithParam<BundledDownload> {};

// The number of the page whose directory entry holds `title`, or 0.
int directory_page(const PtySession& s, const std::string& title) {
  auto [row, column] = s.find(title);
  if (row < 0) return 0;
  return column < 39 ? row - 3 : row - 3 + 19;
}

TEST_P(BundledDownloads, SendsTheFramedDesignAndEndsOnItsSendingLine) {
  const std::string sending_line = "Sending the ";
  for (bool port_there : {true, false}) {
    SCOPED_TRACE(port_there ? "COM1 a file" : "COM1 in a missing folder");
    TempDir devices;
    std::string port = devices.file(port_there ? "com1" : "no-folder/com1");
    SessionOptions options = bundled_tutorial();
    options.env = {{"TUTOR_COM1", port}};
    PtySession s(options);
    ASSERT_NO_FATAL_FAILURE(colour_to_menu(s));
    s.send(GetParam().key);
    ASSERT_SCREEN(s, header_page(s) == 1);
    s.send("g");
    ASSERT_TEXT(s, "DIRECTORY");
    int page = directory_page(s, "Sending the design");
    ASSERT_GT(page, 1) << s.dump();
    s.send(std::to_string(page) + "\r");
    ASSERT_TEXT(s, "press Enter to send");
    s.send("\r");
    if (port_there) {
      ASSERT_TEXT(s, "This is the end of the");
      EXPECT_TRUE(s.contains("The design has been sent.")) << s.dump();
      std::string sent = read_file(port);
      ASSERT_GE(sent.size(), 2u);
      EXPECT_EQ(sent.front(), '\x02');
      EXPECT_EQ(sent.back(), '\x03');
      EXPECT_EQ(sent.find('\n'), std::string::npos);
      std::string first_line = std::string("\x02") + GetParam().design + '\0';
      EXPECT_EQ(sent.compare(0, first_line.size(), first_line), 0) << sent;
      EXPECT_NE(sent.find(std::string(1, '\0') + "END OF DESIGN\x03"), std::string::npos) << sent;
    } else {
      ASSERT_TEXT(s, "Error -- download not completed.");
    }
    // The page's first line has scrolled off; the screen reads from the
    // block's line.
    ASSERT_SCREEN(s, s.row(2).rfind(sending_line, 0) == 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tutorial, BundledDownloads,
    testing::Values(BundledDownload{"LOGICDES", "2", "DESIGN  TWO-BIT COMPARATOR"},
                    BundledDownload{"ALARMDES", "3", "DESIGN  ALARM CONTROLLER"}),
    [](const testing::TestParamInfo<BundledDownload>& info) {
      return std::string(info.param.name);
    });

INSTANTIATE_TEST_SUITE_P(Tutorial, BundledTopics,
                         testing::Values(BundledTopic{"INTRO", "1"}, BundledTopic{"LOGICDES", "2"},
                                         BundledTopic{"ALARMDES", "3"},
                                         BundledTopic{"GLOSSARY", "4"}),
                         [](const testing::TestParamInfo<BundledTopic>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
