// Tests of the source folder: where each content file comes from, and saves that replace it.
#include "pack_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content/compile_text.h"
#include "testing/temp_dir.h"

namespace tutor {
namespace {

const char TOPIC[] = "T\n~S1 A\nx\n";

// Every content file but INTRO as a source in the folder.
void write_others(const TempDir& dir) {
  for (const char* name : CONTENT_NAMES)
    if (std::string(name) != "INTRO") dir.write(std::string("src/") + name + ".txt", TOPIC);
}

std::string stored_of(SourceFolder& folder, const char* name) {
  std::string why;
  EXPECT_TRUE(folder.open(name, &why)) << why;
  std::string bytes;
  uint8_t buffer[7];  // smaller than a file: read in pieces
  for (size_t n; (n = folder.read(buffer, sizeof buffer)) > 0;)
    bytes.append(reinterpret_cast<const char*>(buffer), n);
  folder.close();
  return bytes;
}

// INTRO from the first place that has it, and what row 23 says of it.
TEST(SourceFolder, TakesEachFileFromTheFirstPlaceThatHasIt) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // of INTRO, as "folder/file"
    std::string note;                // % is the test's folder
    std::string plays;               // INTRO's stored form, from the file of that name
  } cases[] = {
      {"source", {"src/INTRO.txt", "src/INTRO", "inst/INTRO"}, "", "src/INTRO.txt"},
      {"packed beside it",
       {"src/INTRO", "inst/INTRO"},
       "no INTRO.txt: playing the packed %/src/INTRO",
       "src/INTRO"},
      {"installed", {"inst/INTRO"}, "no INTRO.txt: playing %/inst/INTRO", "inst/INTRO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir.file("src"));
    std::filesystem::create_directories(dir.file("inst"));
    write_others(dir);
    // Each file a different topic, so that the test sees which plays.
    for (const char* file : c.files)
      dir.write(file, std::string(file).find(".txt") != std::string::npos
                          ? std::string("T\n~S1 ") + file + "\nx\n"
                          : encode_text(std::string("T\n~S1 ") + file + "\nx\n"));
    SourceFolder folder(dir.file("src"), {dir.file("none"), dir.file("inst")});
    std::string problem;
    ASSERT_TRUE(folder.load_all(&problem)) << problem;
    size_t more = 9;
    std::string note = c.note;
    if (size_t at = note.find('%'); at != std::string::npos) note.replace(at, 1, dir.path());
    EXPECT_EQ(folder.note("INTRO", &more), note);
    EXPECT_EQ(more, 0u);
    EXPECT_EQ(stored_of(folder, "INTRO"), encode_text(std::string("T\n~S1 ") + c.plays + "\nx\n"));
  }
}

TEST(SourceFolder, RefusesAFileThatIsNowhereOrABrokenSource) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("src"));
  write_others(dir);
  SourceFolder nowhere(dir.file("src"), {dir.file("inst")});
  std::string problem;
  EXPECT_FALSE(nowhere.load_all(&problem));
  EXPECT_EQ(problem, "tutor-pack: INTRO is nowhere: not " + dir.file("src/INTRO.txt") + ", " +
                         dir.file("src/INTRO") + ", " + dir.file("inst/INTRO") + "\n");

  dir.write("src/INTRO.txt", "T\n");
  SourceFolder broken(dir.file("src"), {});
  EXPECT_FALSE(broken.load_all(&problem));
  EXPECT_EQ(problem.rfind(dir.file("src/INTRO.txt") + ":1:1: error: nothing follows", 0), 0u)
      << problem;
}

// A save that compiles plays from then on, with its finding; one that does
// not leaves the last that compiled.
TEST(SourceFolder, ASaveReplacesTheFileOnlyWhenItCompiles) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("src"));
  write_others(dir);
  dir.write("src/INTRO.txt", TOPIC);
  SourceFolder folder(dir.file("src"), {});
  std::string problem;
  ASSERT_TRUE(folder.load_all(&problem)) << problem;

  const std::string warned = "T\n~S1 A\na\tb\tc\n";
  dir.write("src/INTRO.txt", warned);
  std::string finding;
  size_t more = 0;
  EXPECT_TRUE(folder.reload("INTRO", &finding, &more));
  EXPECT_EQ(finding, dir.file("src/INTRO.txt") + ":3:2: warning: tab dropped");
  EXPECT_EQ(more, 1u);
  EXPECT_EQ(folder.note("INTRO", &more), finding);
  EXPECT_EQ(stored_of(folder, "INTRO"), encode_text(warned));

  dir.write("src/INTRO.txt", "T\n");
  EXPECT_FALSE(folder.reload("INTRO", &finding, &more));
  EXPECT_EQ(finding.find(":1:1: error: nothing follows"), dir.file("src/INTRO.txt").size());
  EXPECT_EQ(stored_of(folder, "INTRO"), encode_text(warned));
}

}  // namespace
}  // namespace tutor
