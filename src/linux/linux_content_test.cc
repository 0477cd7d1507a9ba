// The tutorial's folder: the first of the look-up's folders that holds LOGO.SCR, and the message
// when none does.
#include "linux/linux_content.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace tutor {
namespace {

// What each of three folders holds where LOGO.SCR would be.
enum Marker { none, file, loop };

struct LookUpCase {
  const char* name;
  std::vector<Marker> markers;
  int chosen;  // the index of the folder chosen, -1 for none
};

class LookUp : public testing::TestWithParam<LookUpCase> {};

TEST_P(LookUp, TakesTheFirstFolderThatHoldsTheLogo) {
  TempDir root;
  std::vector<std::string> folders;
  for (size_t i = 0; i < GetParam().markers.size(); i++) {
    std::string folder = root.file("folder" + std::to_string(i));
    std::filesystem::create_directory(folder);
    if (GetParam().markers[i] == file) root.write("folder" + std::to_string(i) + "/LOGO.SCR", "x");
    if (GetParam().markers[i] == loop) {
      ASSERT_EQ(symlink("LOGO.SCR", (folder + "/LOGO.SCR").c_str()), 0);
    }
    folders.push_back(folder);
  }
  folders.push_back(root.file("not-made"));  // a folder that does not exist is no fault
  LinuxContentFiles files(folders);
  int chosen = GetParam().chosen;
  EXPECT_EQ(files.folder(), chosen < 0 ? "" : folders[static_cast<size_t>(chosen)]);
  EXPECT_EQ(files.not_found_message().empty(), chosen >= 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LookUp,
    testing::Values(LookUpCase{"first", {file, file, file}, 0},
                    LookUpCase{"second", {none, file, file}, 1},
                    LookUpCase{"third", {none, none, file}, 2},
                    // A logo that cannot be used keeps its folder, to be named with its reason.
                    LookUpCase{"unusable_first", {loop, file, none}, 0},
                    LookUpCase{"nowhere", {none, none, none}, -1}),
    [](const testing::TestParamInfo<LookUpCase>& info) { return std::string(info.param.name); });

TEST(LookUp, FoundNowhereNamesEachFolderAndTheWayToTheBundledTutorial) {
  TempDir root;
  std::vector<std::string> folders = {root.file("build/tutorial"), root.file("odd\x1b[2Jname")};
  LinuxContentFiles files(folders);
  EXPECT_EQ(
      files.not_found_message(),
      "no tutorial found: none of these folders holds LOGO.SCR:\n"
      "  " +
          folders[0] +
          "\n"
          "  " +
          root.file("odd<0x1b>[2Jname") +
          "\n"
          "The bundled tutorial plays with \"./build.sh play\" in tutor's source folder, or from "
          "any folder once installed (\"cmake --install build\").\n");
  std::string why;
  EXPECT_FALSE(files.open("INTRO", &why));
  EXPECT_NE(why.find("INTRO not found in " + folders[0]), std::string::npos) << why;
}

// A folder whose name holds an escape and a newline: named in a message, it
// must neither act on the terminal nor split the message.
TEST(ContentFiles, MessagesShowTheControlBytesOfTheirNames) {
  TempDir dir;
  const std::string folder = dir.file("a\x1b[2Jb\nc");
  const std::string shown = dir.file("a<0x1b>[2Jb<0x0a>c");
  std::filesystem::create_directory(folder);
  dir.write("a\x1b[2Jb\nc/LOGO.SCR", "");
  std::filesystem::create_directory(folder + "/ORDER");
  LinuxContentFiles files({folder});
  std::string why;

  EXPECT_FALSE(files.open("INTRO", &why));
  EXPECT_EQ(why, "INTRO not found in " + shown);
  EXPECT_FALSE(files.open("ORDER", &why));
  EXPECT_EQ(why, shown + "/ORDER: Is a directory");

  // No folder holds the tutorial: each is named.
  LinuxContentFiles nowhere({folder + "/ORDER", folder + "\x07"});
  EXPECT_FALSE(nowhere.open("INTRO", &why));
  EXPECT_EQ(why, "INTRO not found in " + shown + "/ORDER, " + shown + "<0x07>");
}

}  // namespace
}  // namespace tutor
