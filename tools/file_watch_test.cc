// Tests of the file watch: which changes count as a save, which wake nothing, which end the watch.
#include "file_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace tutor {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class Watch : public testing::Test {
 public:
  TempDir dir;
  FileWatch watch;
  std::string path(const char* name) const { return (dir.path() / name).string(); }
  void write(const char* name, const char* text) const { std::ofstream(path(name)) << text; }
  void move(const char* from, const char* to) const {
    ASSERT_EQ(rename(path(from).c_str(), path(to).c_str()), 0);
  }
  // Whether the watch's descriptor has anything to read: a wake-up.
  bool woken() const {
    pollfd p{watch.fd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }
  void SetUp() override {
    write("topic.txt", "old\n");
    write("other.txt", "x\n");
    std::string problem;
    ASSERT_TRUE(watch.open(dir.path().string(), {"topic.txt", "second.txt"}, &problem)) << problem;
  }
};

TEST_F(Watch, NothingHappenedIsNoSaveAndDoesNotBlock) {
  EXPECT_FALSE(woken());
  EXPECT_EQ(watch.saved(), Names{});
}

// Each change, from a fresh watch, and the names it saves.
TEST_F(Watch, SavesOfTheNamesAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(Watch&)> change;
    Names saved;
  } cases[] = {
      {"write in place", [](Watch& w) { w.write("topic.txt", "new\n"); }, {"topic.txt"}},
      {"rename onto the name",
       [](Watch& w) {
         w.write("topic.txt.new", "new\n");
         w.move("topic.txt.new", "topic.txt");
       },
       {"topic.txt"}},
      {"a new file under a name", [](Watch& w) { w.write("second.txt", "new\n"); }, {"second.txt"}},
      {"both",
       [](Watch& w) {
         w.write("second.txt", "new\n");
         w.write("topic.txt", "new\n");
       },
       {"topic.txt", "second.txt"}},
      {"other files",
       [](Watch& w) {
         w.write("third.txt", "x\n");
         w.move("third.txt", "fourth.txt");
         w.write("other.txt", "y\n");
       },
       {}},
      // An editor's backup by rename is the old file: writing it is no save.
      {"the old file renamed away and written",
       [](Watch& w) {
         w.move("topic.txt", "topic.txt~");
         w.write("topic.txt~", "backup\n");
       },
       {}},
  };
  // Each case on the watch of this fixture, one after the other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(*this);
    EXPECT_EQ(watch.saved(), c.saved);
    EXPECT_EQ(watch.saved(), Names{});  // each event counts once
    EXPECT_EQ(watch.ended(), "");
    // Put back for the next.
    if (!fs::exists(path("topic.txt"))) write("topic.txt", "old\n");
    fs::remove(path("second.txt"));
    (void)watch.saved();
  }
}

// Writes to other files in the folder make no event at all.
TEST_F(Watch, WritesToOtherFilesWakeNothing) {
  for (int i = 0; i < 50; i++) write("other.txt", "again\n");
  EXPECT_FALSE(woken());
  write("topic.txt", "new\n");
  EXPECT_TRUE(woken());
}

// After a save by rename the new file is the one watched, and the old one,
// kept by a link, wakes nothing.
TEST_F(Watch, TheFileThatCameByRenameIsWatched) {
  fs::create_hard_link(path("topic.txt"), path("topic.txt~"));
  write("topic.txt.new", "new\n");
  move("topic.txt.new", "topic.txt");
  EXPECT_EQ(watch.saved(), Names{"topic.txt"});
  write("topic.txt~", "backup\n");
  EXPECT_FALSE(woken());
  write("topic.txt", "newer\n");
  EXPECT_EQ(watch.saved(), Names{"topic.txt"});
}

// The folder, or one above it, removed or renamed: the watch ends, saying why.
TEST(WatchEnd, ThePathGoingEndsTheWatchWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> change;
    std::string why;  // after the folder's path
  } cases[] = {
      {"folder removed", [](const TempDir& top) { fs::remove_all(top.file("a/b")); },
       "a/b/ was removed"},
      {"folder renamed", [](const TempDir& top) { fs::rename(top.file("a/b"), top.file("a/c")); },
       "a/b/ was renamed"},
      {"parent renamed", [](const TempDir& top) { fs::rename(top.file("a"), top.file("z")); },
       "a/ above %/a/b/ was renamed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir top;
    fs::create_directories(top.file("a/b"));
    FileWatch watch;
    std::string problem;
    ASSERT_TRUE(watch.open(top.file("a/b/topic.txt"), &problem)) << problem;
    EXPECT_EQ(watch.saved(), Names{});
    EXPECT_EQ(watch.ended(), "");
    c.change(top);
    EXPECT_EQ(watch.saved(), Names{});
    const std::string root = top.path().string();
    std::string said = "the folder " + root + "/" + c.why;
    if (size_t at = said.find('%'); at != std::string::npos) said.replace(at, 1, root);
    EXPECT_EQ(watch.ended(), said);
  }
}

TEST(WatchOpen, MissingFolderIsRefusedWithAReason) {
  FileWatch watch;
  std::string problem;
  EXPECT_FALSE(watch.open("/nonexistent-folder/topic.txt", &problem));
  EXPECT_NE(problem.find("/nonexistent-folder/"), std::string::npos) << problem;
}

}  // namespace
}  // namespace tutor
