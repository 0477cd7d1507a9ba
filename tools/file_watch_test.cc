// Tests of the file watch: which changes in the folder count as a save of the file.
#include "file_watch.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <memory>
#include <string>

#include "testing/temp_dir.h"

namespace tutor {
namespace {

class Watch : public testing::Test {
 protected:
  TempDir dir;
  FileWatch watch;
  std::string path(const char* name) const { return (dir.path() / name).string(); }
  // The temporary stream is destroyed at the end of the statement, which closes the file, so the
  // close event is queued before write() returns.
  void write(const char* name, const char* text) const { std::ofstream(path(name)) << text; }
  void SetUp() override {
    // Written before open(), so the watch does not see this close and each test starts with no
    // event waiting.
    write("topic.txt", "old\n");
    std::string problem;
    ASSERT_TRUE(watch.open(path("topic.txt"), &problem)) << problem;
  }
};

TEST_F(Watch, NothingHappenedIsNoSaveAndDoesNotBlock) { EXPECT_FALSE(watch.saved()); }

TEST_F(Watch, RenameOntoTheNameIsASave) {
  write("topic.txt.new", "new\n");
  EXPECT_FALSE(watch.saved());  // another file's writing
  // The rename brings an event with the new name, topic.txt, which is the one saved() looks for;
  // topic.txt.new did not match.
  ASSERT_EQ(rename(path("topic.txt.new").c_str(), path("topic.txt").c_str()), 0);
  EXPECT_TRUE(watch.saved());
  EXPECT_FALSE(watch.saved());  // each event counts once
}

TEST_F(Watch, WriteInPlaceIsASave) {
  write("topic.txt", "new\n");
  EXPECT_TRUE(watch.saved());
}

TEST_F(Watch, OtherFilesAreNoSave) {
  write("other.txt", "x\n");
  ASSERT_EQ(rename(path("other.txt").c_str(), path("third.txt").c_str()), 0);
  EXPECT_FALSE(watch.saved());
}

TEST(WatchEnd, RemovingTheFolderEndsTheWatchWithItsReason) {
  auto folder = std::make_unique<TempDir>();
  std::string path = folder->file("topic.txt");
  FileWatch watch;
  std::string problem;
  ASSERT_TRUE(watch.open(path, &problem)) << problem;
  EXPECT_FALSE(watch.saved());
  EXPECT_EQ(watch.ended(), "");
  std::string name = folder->path().string();
  folder.reset();
  EXPECT_FALSE(watch.saved());
  // The slash after the name is the one open() keeps at the end of the folder. The kernel's
  // closing IN_IGNORED does not replace this reason, as saved() uses it only when none is set.
  EXPECT_EQ(watch.ended(), "the folder " + name + "/ was removed");
}

TEST(WatchOpen, MissingFolderIsRefusedWithAReason) {
  FileWatch watch;
  std::string problem;
  EXPECT_FALSE(watch.open("/nonexistent-folder/topic.txt", &problem));
  EXPECT_NE(problem.find("/nonexistent-folder/"), std::string::npos) << problem;
}

}  // namespace
}  // namespace tutor
