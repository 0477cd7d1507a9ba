// The tutor copied into an install layout (PREFIX/bin, PREFIX/share/tutor): it finds its tutorial
// from any folder, and a folder holding its own LOGO.SCR plays its own files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* MENU_MARK = "M A I N   M E N U";
const std::string NOT_FOUND = "  Internal error: required file not found.";

// PREFIX/bin/tutor, and the packed tutorial in PREFIX/share/tutor unless
// told otherwise.
struct Installed {
  TempDir prefix;
  std::string program = prefix.file("bin/tutor");
  std::string tutorial = prefix.file("share/tutor");

  explicit Installed(bool with_tutorial = true) {
    fs::create_directories(prefix.file("bin"));
    fs::copy_file(TUTOR_BINARY, program);
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    if (!with_tutorial) return;
    fs::create_directories(tutorial);
    for (const auto& entry : fs::directory_iterator(TUTORIAL_DIR))
      fs::copy_file(entry.path(), fs::path(tutorial) / entry.path().filename());
  }
  SessionOptions started_in(const TempDir& folder) const {
    SessionOptions options;
    options.program = program;
    options.cwd = folder.path();
    return options;
  }
};

void expect_error_exit(PtySession& s, const std::string& said) {
  int status = s.wait_exit();
  EXPECT_TRUE(exited_with(status, 1)) << "status " << status << "\n" << s.dump();
  EXPECT_EQ(s.row(1), NOT_FOUND) << s.dump();
  EXPECT_NE(s.output().find(NOT_FOUND + " \r\n" + said + "\r\n"), std::string::npos)
      << "no \"" << said << "\"\n"
      << s.dump();
  expect_terminal_restored(s);
}

// From the display question to the menu, the introduction's first page, the
// menu again, and Q: the run ends with status 0.
void plays_the_tutorials_intro(PtySession& s) {
  ASSERT_TEXT(s, "Press M");
  s.send("c ");
  ASSERT_TEXT(s, MENU_MARK);
  s.send("1");
  ASSERT_SCREEN(s, s.row(24).find("Space: next page") != std::string::npos);
  EXPECT_FALSE(s.contains("Internal error")) << s.dump();
  s.send("r");
  ASSERT_TEXT(s, MENU_MARK);
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

TEST(Installed, PlaysItsTutorialFromAnUnrelatedFolder) {
  Installed tutor;
  TempDir elsewhere;
  elsewhere.write("INTRO", "not the tutorial's");  // only LOGO.SCR makes a folder the tutorial's
  PtySession s(tutor.started_in(elsewhere));
  ASSERT_NO_FATAL_FAILURE(plays_the_tutorials_intro(s));
}

TEST(Installed, AFolderWithItsOwnLogoPlaysItsOwnFiles) {
  Installed tutor;
  TempDir own;
  add_content(own, SCREEN_FILES);
  PtySession s(tutor.started_in(own));
  ASSERT_TEXT(s, "Press M");
  s.send("c ");
  ASSERT_TEXT(s, "E2E MENU");
  // Its files alone: a topic it lacks is not taken from the installed tutorial.
  s.send("1");
  expect_error_exit(s, "tutor: INTRO not found in .");
}

// Told before the display question, with the terminal never taken: each
// folder looked in, and how to start the bundled tutorial.
TEST(Installed, WithoutATutorialAnywhereSaysWhereItLookedBeforeAsking) {
  Installed tutor(false);
  TempDir elsewhere;
  PtySession s(tutor.started_in(elsewhere));
  int status = s.wait_exit();
  EXPECT_TRUE(exited_with(status, 1)) << "status " << status << "\n" << s.dump();
  std::string said = "tutor: no tutorial found: none of these folders holds LOGO.SCR:\r\n  " +
                     elsewhere.path().string() + " (the current folder)\r\n  " +
                     tutor.prefix.file("bin/tutorial") + "\r\n  " + tutor.tutorial +
                     "\r\nThe bundled tutorial plays with \"./build.sh play\"";
  EXPECT_NE(s.output().find(said), std::string::npos) << s.dump();
  EXPECT_FALSE(s.contains("Press M")) << s.dump();
  EXPECT_FALSE(s.alternate_screen());
  expect_terminal_restored(s);
}

// The build's tutor plays the build's tutorial, packed beside it, from a
// folder that holds none: the build folder's parent (the repository, as a
// rule) or any other.
class BuildsTutor : public testing::TestWithParam<bool> {};

TEST_P(BuildsTutor, PlaysTheBuildsTutorialFromAFolderWithoutOne) {
  TempDir elsewhere;
  SessionOptions options = tutor_in(elsewhere);
  if (GetParam()) options.cwd = fs::path(TUTOR_BINARY).parent_path().parent_path().string();
  ASSERT_FALSE(fs::exists(fs::path(options.cwd) / "LOGO.SCR"));
  PtySession s(options);
  ASSERT_NO_FATAL_FAILURE(plays_the_tutorials_intro(s));
}

INSTANTIATE_TEST_SUITE_P(Build, BuildsTutor, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "from_the_build_folders_parent" : "from_elsewhere";
                         });

}  // namespace
}  // namespace e2e
