// tutor-pack play in a pseudo-terminal: the page from its source, played again at each save.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The PREVIEW fixture's source, with its second page's first line and the
// header of that page as given.
std::string preview_source(const std::string& line = "Second page, first line.",
                           const std::string& header = "~S1 Second page") {
  return "Preview Fixture\n"
         "~S1 First page\n"
         "Page one of the preview.\n" +
         header + "\n" + line +
         "~WI\n"
         "After the wait.\n"
         "~S2 Third page\n"
         "Third page text.~P1\n"
         "The third page's last line.\n";
}

// Saves as an editor does: a new file beside the old one, renamed over it.
void save_by_rename(const TempDir& dir, const std::string& name, const std::string& text) {
  dir.write(name + ".new", text);
  ASSERT_EQ(rename(dir.file(name + ".new").c_str(), dir.file(name).c_str()), 0);
}

// Whether the status row shows `text`: whole where it fits, else cut to the
// row with "..." (a path in it may be long where the tests run).
bool row_shows(const std::string& row, const std::string& text) {
  if (text.size() <= 80) return row == text;
  return row.size() <= 80 && row.size() > 40 && text.compare(0, 40, row, 0, 40) == 0 &&
         row.compare(row.size() - 3, 3, "...") == 0;
}

SessionOptions play_in(const TempDir& dir, std::vector<std::string> args) {
  SessionOptions options;
  options.program = TUTOR_PACK_BINARY;
  options.args = std::move(args);
  options.cwd = dir.path();
  return options;
}

TEST(Play, WatchPlaysEachSaveThatCompilesAndKeepsTheLastGoodPageOtherwise) {
  TempDir dir;
  dir.write("PREVIEW.txt", preview_source());
  PtySession s(play_in(dir, {"play", "--watch", "PREVIEW.txt", "--page", "2"}));
  ASSERT_TEXT(s, "Second page, first line.");
  EXPECT_NE(s.row(0).find("Second page"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(0).find("page 2"), std::string::npos) << s.dump();
  s.send("\r");
  ASSERT_TEXT(s, "After the wait.");

  // A changed line: the page plays again from its start, up to its wait.
  auto saved = Clock::now();
  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "PREVIEW.txt", preview_source("Line CHANGED.")));
  ASSERT_TEXT(s, "Line CHANGED.");
  auto latency = std::chrono::duration<double, std::milli>(Clock::now() - saved).count();
  std::cout << "save to screen: " << latency << " ms\n";
  RecordProperty("save_to_screen_ms", std::to_string(latency));
  EXPECT_LT(latency, 3000) << "only a hang should take this long";
  EXPECT_FALSE(s.contains("After the wait.")) << s.dump();
  EXPECT_NE(s.row(0).find("page 2"), std::string::npos) << s.dump();

  // Warnings: the save plays, the first on the status row with the count of
  // the rest.
  ASSERT_NO_FATAL_FAILURE(
      save_by_rename(dir, "PREVIEW.txt", preview_source("Line\tWARNED ~zz twice.")));
  ASSERT_TEXT(s, "LineWARNED  twice.");
  ASSERT_SCREEN(s, s.row(23) == "PREVIEW.txt:5:5: warning: tab dropped (+1 more)");
  EXPECT_NE(s.row(0).find("page 2"), std::string::npos) << s.dump();

  // An error: the page stays, the error on the status row, ahead of a
  // warning placed before it.
  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "PREVIEW.txt", "Preview\tFixture\n~S1 A\nx"));
  ASSERT_SCREEN(s, s.row(23).find("PREVIEW.txt:2:1: error: page 1 has no line") == 0);
  EXPECT_NE(s.row(23).find(" (+1 more)"), std::string::npos) << s.dump();
  EXPECT_TRUE(s.contains("LineWARNED  twice.")) << s.dump();
  EXPECT_NE(s.row(0).find("page 2"), std::string::npos) << s.dump();
  // The page still takes its keys.
  s.send("\r");
  ASSERT_TEXT(s, "After the wait.");

  // Fixed: it plays again, and the finding is gone.
  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "PREVIEW.txt", preview_source("Line FIXED.")));
  ASSERT_TEXT(s, "Line FIXED.");
  EXPECT_EQ(s.row(23), "") << s.dump();

  // A topic that got shorter shows its last page.
  ASSERT_NO_FATAL_FAILURE(
      save_by_rename(dir, "PREVIEW.txt", "Preview Fixture\n~S1 Only page\nThe only page.\n"));
  ASSERT_TEXT(s, "The only page.");
  EXPECT_NE(s.row(0).find("page 1"), std::string::npos) << s.dump();

  s.send("r");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

TEST(Play, StoredTopicPlaysFromTheGivenPageInTheTutorsFrameUntilQ) {
  TempDir dir;
  add_content(dir, {"PREVIEW"});
  PtySession s(play_in(dir, {"play", "--stored", "PREVIEW", "--page", "3"}));
  // As in the tutor, the S2 region scrolls once its text is done.
  ASSERT_TEXT(s, "The third page's last line.");
  EXPECT_NE(s.row(0).find("Third page"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(23).find("Ctrl-S: pause"), std::string::npos) << s.dump();
  EXPECT_EQ(s.row(24).find("     B: back up"), 0u) << s.dump();
  // The keys of a page, as in the tutor: B goes back.
  s.send("b");
  ASSERT_TEXT(s, "Second page, first line.");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// PgDn arrives as 0 and 0x51, which is 'Q': it scrolls and does not end the preview.
TEST(Play, PgDnScrollsAnS3PageAndOnlyTheKeyQEnds) {
  TempDir dir;
  std::string topic = "Scroll Fixture\n~S3 Long page\n";
  for (int i = 1; i <= 22; i++) topic += "Line " + std::to_string(i) + ".\n";
  dir.write("SCROLL.txt", topic);
  PtySession s(play_in(dir, {"play", "SCROLL.txt"}));
  ASSERT_TEXT(s, "Line 20.");
  s.send("\x1b[6~");
  ASSERT_TEXT(s, "Line 21.");
  EXPECT_TRUE(s.running());
  s.send("Q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// A file check only warns about plays, with the first warning on the status row.
TEST(Play, WarningsAtTheStartShowTheFirstOnTheStatusRow) {
  TempDir dir;
  dir.write("WARN.txt", "Warned Fixture\n~S1 Page\nA ~Zz code that is none.\n");
  PtySession s(play_in(dir, {"play", "WARN.txt"}));
  ASSERT_TEXT(s, "A  code that is none.");
  ASSERT_SCREEN(s, s.row(23).find("WARN.txt:3:3: warning: '~Zz' is no code") == 0);
  s.send("r");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

// A finding wider than the status row is cut after a word so that the count
// of the rest still shows; the command row stays the page's.
TEST(Play, AWideFindingIsCutToTheStatusRow) {
  TempDir dir;
  const std::string page = "Wrapped Fixture\n~S1 Page\nFirst text.\n";
  dir.write("WRAP.txt", page);
  PtySession s(play_in(dir, {"play", "--watch", "WRAP.txt"}));
  ASSERT_TEXT(s, "First text.");
  const std::string command_row = s.row(24);
  ASSERT_NE(command_row, "") << s.dump();

  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "WRAP.txt", page + "A ~WI then text.\tx\t\n"));
  ASSERT_SCREEN(s, s.row(23).find("(+2 more)") != std::string::npos);
  EXPECT_EQ(s.row(23),
            "WRAP.txt:4:7: warning: text after ~WI on its line is drawn before... (+2 more)")
      << s.dump();
  EXPECT_EQ(s.row(24), command_row) << s.dump();
  s.send("r");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

// No display question: colour where the terminal has it, the monochrome set under NO_COLOR.
TEST(Play, ColourUnlessNoColor) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "NO_COLOR");
    TempDir dir;
    dir.write("PREVIEW.txt", preview_source());
    SessionOptions options = play_in(dir, {"play", "PREVIEW.txt"});
    if (!colour) options.env.emplace_back("NO_COLOR", "1");
    PtySession s(options);
    ASSERT_TEXT(s, "Page one of the preview.");
    Cell header = s.cell(0, 1);
    Cell text = s.cell(2, 0);
    if (colour) {
      EXPECT_FALSE(header.reverse);
      EXPECT_NE(header.bg, -1);
      EXPECT_NE(text.fg, -1);
    } else {
      EXPECT_TRUE(header.reverse);
      EXPECT_EQ(header.bg, -1);
      EXPECT_EQ(text.fg, -1);
    }
    s.send("r");
    EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  }
}

TEST(Play, ScreenImageShowsUntilAKey) {
  TempDir dir;
  add_content(dir, {"LOGO.SCR"});
  PtySession s(play_in(dir, {"play", "--stored", "LOGO.SCR"}));
  ASSERT_TEXT(s, "E2E LOGO SCREEN");
  s.send("x");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

TEST(Play, PrintingGoesToTheDeviceTutorLpt1Names) {
  TempDir dir;
  dir.write("PREVIEW.txt", preview_source());
  dir.write("lpt1", "");
  SessionOptions options = play_in(dir, {"play", "PREVIEW.txt"});
  options.env.emplace_back("TUTOR_LPT1", dir.file("lpt1"));
  PtySession s(options);
  ASSERT_TEXT(s, "Page one of the preview.");
  s.send("p");
  ASSERT_TEXT(s, "Print page?");
  s.send("y");
  ASSERT_SCREEN(s, s.row(24).find("Space: next page") != std::string::npos);
  EXPECT_NE(read_file(dir.file("lpt1")).find("Page one of the preview."), std::string::npos);
  s.send("r");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

// A printer that is not there: the fault rows with the reason above them
// during the preview, and the reason on standard error after it, as the
// tutor tells it; for a file and for a folder.
TEST(Play, NamesADeviceFaultAfterThePreview) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    TempDir dir;
    dir.write("PREVIEW.txt", preview_source());
    std::string printer = dir.file("no-such-folder/lpt1");
    const std::string tutorial =
        std::filesystem::path(BUILD_SCRIPT).parent_path().string() + "/tutorial";
    SessionOptions options = play_in(dir, {"play", folder ? tutorial : "PREVIEW.txt"});
    options.env.emplace_back("TUTOR_LPT1", printer);
    PtySession s(options);
    if (folder) {
      ASSERT_TEXT(s, "Press M");
      s.send("c ");
      ASSERT_TEXT(s, "M A I N   M E N U");
      s.send("1");
      ASSERT_SCREEN(s, s.row(24).find("P: print") != std::string::npos);
    } else {
      ASSERT_TEXT(s, "Page one of the preview.");
    }
    ASSERT_NO_FATAL_FAILURE(print_with_fault(s));
    s.send("q");
    EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
    const std::string& out = s.output();
    size_t back = out.rfind("\x1b[?1049l");
    ASSERT_NE(back, std::string::npos);
    EXPECT_NE(out.find("tutor-pack: printer " + printer + ": No such file or directory\r\n", back),
              std::string::npos)
        << testing::PrintToString(out.substr(back));
  }
}

// A save while the printer holds a byte waits for the printout to end: the
// printout is neither cut short nor left open, and the new text plays after.
TEST(Play, SaveDuringAStuckPrintoutPlaysOnlyAfterIt) {
  TempDir dir;
  dir.write("PREVIEW.txt", preview_source());
  StuckPipe printer{dir, "lpt1", 0};
  ASSERT_TRUE(printer.ready(0));
  SessionOptions options = play_in(dir, {"play", "--watch", "PREVIEW.txt", "--page", "2"});
  options.env.emplace_back("TUTOR_LPT1", printer.path);
  PtySession s(options);
  ASSERT_TEXT(s, "Second page, first line.");
  s.send("p");
  ASSERT_TEXT(s, "Print page?");
  s.send("y");
  ASSERT_TEXT(s, "Printing current page.");

  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "PREVIEW.txt", preview_source("Line SAVED.")));
  // Long enough for a reload to show, were it taken during the printout.
  EXPECT_FALSE(s.wait_for_text("Line SAVED.", std::chrono::milliseconds(500))) << s.dump();
  EXPECT_TRUE(s.contains("Printing current page.")) << s.dump();

  s.send("q");
  ASSERT_TEXT(s, "Line SAVED.");
  EXPECT_FALSE(s.contains("Printing current page.")) << s.dump();
  s.send("r");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

// Saves that are no file to play: each a finding on row 23 while the page
// plays on and takes its keys; none blocks or grows without bound.
TEST(Play, WatchShowsSavesThatAreNoFileAsFindings) {
  TempDir dir;
  dir.write("PREVIEW.txt", preview_source());
  PtySession s(play_in(dir, {"play", "--watch", "PREVIEW.txt", "--page", "2"}));
  ASSERT_TEXT(s, "Second page, first line.");
  const std::string file = dir.file("PREVIEW.txt");
  const std::string next = dir.file("PREVIEW.txt.new");
  struct BadSave {
    const char* name;
    std::function<void()> make;  // makes the new file at `next`
    const char* finding;
  };
  const BadSave saves[] = {
      {"symlink loop", [&] { std::filesystem::create_symlink("PREVIEW.txt", next); },
       "Too many levels of symbolic links"},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(next.c_str(), 0600), 0); }, "not a regular file"},
      {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", next); },
       "not a regular file"},
      {"too long", [&] { dir.write("PREVIEW.txt.new", std::string((size_t{1} << 20) + 1, 'x')); },
       "larger than 1 MiB"},
      {"folder", [&] { std::filesystem::create_directory(next); }, "Is a directory"},
  };
  for (const BadSave& save : saves) {
    SCOPED_TRACE(save.name);
    // A folder cannot be renamed over a file, nor a file over a folder.
    std::filesystem::remove(file);
    ASSERT_NO_FATAL_FAILURE(save.make());
    ASSERT_EQ(rename(next.c_str(), file.c_str()), 0);
    ASSERT_SCREEN(s, s.row(23) == std::string("cannot read PREVIEW.txt: ") + save.finding);
    EXPECT_TRUE(s.contains("Second page, first line.")) << s.dump();
    s.send("\r");
    ASSERT_TEXT(s, "After the wait.");
    // Back to page 1 and on again: page 2 plays from its start.
    s.send("b");
    ASSERT_TEXT(s, "Page one of the preview.");
    s.send(" ");
    ASSERT_TEXT(s, "Second page, first line.");
  }
  // A good save plays again.
  std::filesystem::remove(file);
  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "PREVIEW.txt", preview_source("Line FIXED.")));
  ASSERT_TEXT(s, "Line FIXED.");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// With the watched folder gone the page plays on, and the preview says why
// saves are not seen any more, on row 23 and after it ends.
TEST(Play, WatchSaysWhenItsFolderIsRemoved) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/PREVIEW.txt", preview_source());
  PtySession s(play_in(dir, {"play", "--watch", "sub/PREVIEW.txt", "--page", "2"}));
  ASSERT_TEXT(s, "Second page, first line.");
  std::filesystem::remove_all(dir.file("sub"));
  const std::string said = "watching stopped: the folder sub/ was removed";
  ASSERT_SCREEN(s, s.row(23) == said);
  s.send("\r");
  ASSERT_TEXT(s, "After the wait.");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
  EXPECT_NE(s.output().find("tutor-pack: " + said + "\r\n"), std::string::npos) << s.output();
}

// Writes of another file in the folder wake nothing: no output, no redraw,
// not one wake-up of the process; a save after them plays.
TEST(Play, WatchSleepsThroughWritesOfOtherFiles) {
  TempDir dir;
  dir.write("PREVIEW.txt", preview_source());
  dir.write("notes.txt", "");
  PtySession s(play_in(dir, {"play", "--watch", "PREVIEW.txt", "--page", "2"}));
  ASSERT_TEXT(s, "Second page, first line.");
  s.settle();
  const size_t output = s.output().size();
  const long long wakes = process_status_count(s.pid(), "voluntary_ctxt_switches");
  ASSERT_GE(wakes, 0);
  for (int i = 0; i < 50; i++) {
    FILE* f = fopen(dir.file("notes.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "note %d\n", i);
    fclose(f);
  }
  // A wake-up comes within milliseconds of a write; none is to come.
  EXPECT_FALSE(s.wait_until(
      [&] { return process_status_count(s.pid(), "voluntary_ctxt_switches") != wakes; },
      std::chrono::milliseconds(300)));
  EXPECT_EQ(s.output().size(), output);
  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "PREVIEW.txt", preview_source("Line SAVED.")));
  ASSERT_TEXT(s, "Line SAVED.");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

// A rename of the watched folder, or of one above it, stops the watch as a
// removal does: the notice on row 23 and after the end, the page playing on.
TEST(Play, WatchSaysWhenItsFolderOrOneAboveIsRenamed) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    std::string said;  // after "watching stopped: the folder "; % is the test's folder
  } cases[] = {
      {"folder", "top/sub", "top/moved", "top/sub/ was renamed"},
      {"parent", "top", "moved", "top/ above top/sub/ was renamed"},
      {"grandparent", "", "", "% above top/sub/ was renamed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir.file("top/sub"));
    dir.write("top/sub/PREVIEW.txt", preview_source());
    PtySession s(play_in(dir, {"play", "--watch", "top/sub/PREVIEW.txt", "--page", "2"}));
    ASSERT_TEXT(s, "Second page, first line.");
    std::string said = "watching stopped: the folder " + c.said;
    const std::string real = std::filesystem::canonical(dir.path()).string();
    if (size_t at = said.find('%'); at != std::string::npos) said.replace(at, 1, real);
    // The grandparent is the test's folder: renamed beside itself, and back
    // before it is removed.
    const std::string aside = real + ".moved";
    struct PutBack {
      std::string from, to;
      ~PutBack() {
        std::error_code ignored;
        if (!from.empty()) std::filesystem::rename(from, to, ignored);
      }
    } put_back{*c.from ? "" : aside, real};
    if (*c.from)
      std::filesystem::rename(dir.file(c.from), dir.file(c.to));
    else
      std::filesystem::rename(real, aside);
    ASSERT_SCREEN(s, row_shows(s.row(23), said));
    s.send("\r");
    ASSERT_TEXT(s, "After the wait.");
    s.send("q");
    EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
    EXPECT_NE(s.output().find("tutor-pack: " + said + "\r\n"), std::string::npos) << s.output();
  }
}

// Under a user namespace that allows no inotify watch, or one (the folder's,
// leaving the file unwatched), the refusal names the limit and what it left
// unwatched.
TEST(Play, WatchNamesTheInotifyLimit) {
  const std::string probe = "echo 0 > /proc/sys/user/max_inotify_watches";
  if (std::system(("unshare -r sh -c '" + probe + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no user namespace with its own inotify limits";
  const struct {
    const char* watches;
    const char* unwatched;
  } cases[] = {{"0", "./"}, {"1", "./PREVIEW.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.watches);
    TempDir dir;
    dir.write("PREVIEW.txt", preview_source());
    const std::string script = std::string("echo ") + c.watches +
                               " > /proc/sys/user/max_inotify_watches && exec \"$0\" \"$@\"";
    SessionOptions options = play_in(
        dir, {"-r", "sh", "-c", script, TUTOR_PACK_BINARY, "play", "--watch", "PREVIEW.txt"});
    options.program = "/usr/bin/unshare";
    PtySession s(options);
    EXPECT_TRUE(exited_with(s.wait_exit(), 1)) << s.dump();
    s.settle();
    EXPECT_TRUE(s.contains(std::string("tutor-pack: cannot watch ") + c.unwatched +
                           ": the limit of inotify watches is reached"))
        << s.dump();
    EXPECT_FALSE(s.alternate_screen());
  }
}

// The repository's tutorial/ from its sources: the display question, the
// logo, the menu, and a topic it opens.
TEST(PlayFolder, TheRepositorysTutorialPlaysFromItsSources) {
  const std::string repository = std::filesystem::path(BUILD_SCRIPT).parent_path().string();
  TempDir dir;
  PtySession s(play_in(dir, {"play", repository + "/tutorial"}));
  ASSERT_TEXT(s, "Press M if a monochrome display is connected");
  s.send("c");
  ASSERT_TEXT(s, "The menu follows in five seconds.");
  s.send(" ");
  ASSERT_TEXT(s, "M A I N   M E N U");
  EXPECT_EQ(s.row(23), "") << s.dump();
  s.send("1");
  ASSERT_SCREEN(s, s.row(0).find("Introduction") != std::string::npos);
  EXPECT_NE(s.row(0).find("page 1"), std::string::npos) << s.dump();
  s.send("r");
  ASSERT_TEXT(s, "M A I N   M E N U");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// A folder with some sources: a missing one is taken packed from the folder,
// else from the build's tutorial, and row 23 says which; with --watch a save
// plays the screen or page that shows again, or waits for its next showing.
TEST(PlayFolder, FallsBackByNameAndPlaysEachSaveWhereItShows) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("src"));
  dir.write("src/LOGO.SCR.txt", "~C3FOLDER LOGO~C0\n");
  dir.write("src/MENU.SCR.txt", "FOLDER MENU\n");
  const std::string intro = "Folder Intro\n~S1 One\nPage one.\n~S1 Two\n";
  dir.write("src/INTRO.txt", intro + "Page two.~WI\nAfter.\n");
  std::filesystem::copy_file(std::string(E2E_CONTENT_DIR) + "/ORDER", dir.file("src/ORDER"));
  PtySession s(play_in(dir, {"play", "--watch", "src"}));
  ASSERT_TEXT(s, "Press M");
  s.send("c");
  ASSERT_TEXT(s, "FOLDER LOGO");
  s.send(" ");
  ASSERT_TEXT(s, "FOLDER MENU");

  // The menu saved while it shows: drawn again.
  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "src/MENU.SCR.txt", "FOLDER MENU SAVED\n"));
  ASSERT_TEXT(s, "FOLDER MENU SAVED");

  s.send("h");
  ASSERT_TEXT(s, "E2E ORDER SCREEN");
  EXPECT_EQ(s.row(23), "no ORDER.txt: playing the packed src/ORDER") << s.dump();
  s.send("x");
  ASSERT_TEXT(s, "FOLDER MENU SAVED");
  s.send("4");
  ASSERT_TEXT(s, "Using the glossary");
  EXPECT_TRUE(row_shows(s.row(23), "no GLOSSARY.txt: playing " TUTORIAL_DIR "/GLOSSARY"))
      << s.dump();
  // The menu saved while a topic shows: taken at its next showing.
  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "src/MENU.SCR.txt", "FOLDER MENU AGAIN\n"));
  s.send("r");
  ASSERT_TEXT(s, "FOLDER MENU AGAIN");

  s.send("1");
  ASSERT_TEXT(s, "Page one.");
  s.send(" ");
  ASSERT_TEXT(s, "Page two.");
  // The topic saved: its page plays again, with the save's finding.
  ASSERT_NO_FATAL_FAILURE(
      save_by_rename(dir, "src/INTRO.txt", intro + "Page\ttwo CHANGED.~WI\nAfter.\n"));
  ASSERT_TEXT(s, "Pagetwo CHANGED.");
  EXPECT_NE(s.row(0).find("page 2"), std::string::npos) << s.dump();
  ASSERT_SCREEN(s, s.row(23) == "src/INTRO.txt:5:5: warning: tab dropped");
  // A save that does not compile leaves the page, with the error.
  ASSERT_NO_FATAL_FAILURE(save_by_rename(dir, "src/INTRO.txt", "Folder Intro\n"));
  ASSERT_SCREEN(s, s.row(23).find("src/INTRO.txt:1:1: error: nothing follows") == 0);
  s.send("\r");
  ASSERT_TEXT(s, "After.");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// What play refuses before it takes the terminal.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

class PlayRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(PlayRefuses, WithAMessageAndTheTerminalUntouched) {
  TempDir dir;
  dir.write("PREVIEW.txt", preview_source());
  dir.write("EMPTY.txt", "Title only\n");
  std::filesystem::create_directory(dir.file("DIR.txt"));
  dir.write("DIR.txt/INTRO.txt", "Title only\n");
  std::filesystem::create_symlink("LOOP.txt", dir.file("LOOP.txt"));
  ASSERT_EQ(mkfifo(dir.file("FIFO.txt").c_str(), 0600), 0);
  SessionOptions options = play_in(dir, GetParam().args);
  PtySession s(options);
  EXPECT_TRUE(exited_with(s.wait_exit(), GetParam().status)) << s.dump();
  s.settle();
  EXPECT_TRUE(s.contains(GetParam().message)) << s.dump();
  EXPECT_FALSE(s.alternate_screen());
}

INSTANTIATE_TEST_SUITE_P(
    Play, PlayRefuses,
    testing::Values(
        Refusal{"MissingFile", {"play", "NONE.txt"}, 1, "cannot read NONE.txt"},
        Refusal{"NoPages",
                {"play", "EMPTY.txt"},
                1,
                "EMPTY.txt:1:1: error: nothing follows the topic title line"},
        Refusal{"PageBeyondTheLast",
                {"play", "PREVIEW.txt", "--page", "4"},
                1,
                "PREVIEW.txt has 3 pages: there is no page 4"},
        Refusal{"FolderWithABrokenSource",
                {"play", "DIR.txt"},
                1,
                "DIR.txt/INTRO.txt:1:1: error: nothing follows the topic title line"},
        Refusal{"PageOfAFolder",
                {"play", "DIR.txt", "--page", "2"},
                2,
                "--page and --stored are for one file, not a folder"},
        Refusal{"SymlinkLoop",
                {"play", "LOOP.txt"},
                1,
                "cannot read LOOP.txt: Too many levels of symbolic links"},
        Refusal{"Fifo", {"play", "FIFO.txt"}, 1, "cannot read FIFO.txt: not a regular file"},
        Refusal{"PageOfAnImage", {"play", "LOGO.SCR", "--page", "2"}, 2, "--page is for topics"},
        Refusal{"NoFile", {"play", "--watch"}, 2, "usage: tutor-pack play "},
        Refusal{"TwoFiles", {"play", "A.txt", "B.txt"}, 2, "usage: tutor-pack play "}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
