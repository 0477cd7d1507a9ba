// Tests of tutor-pack's commands: encode and decode, check of files, show, the command line.
#include "pack_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/compile_text.h"
#include "pack_testing.h"
#include "testing/temp_dir.h"

namespace tutor {
namespace {

namespace fs = std::filesystem;

// Runs whole command lines through pack, which takes the arguments and optionally the text of
// standard input, and compares the Outcome's status, out and err with what a user would see. The
// fixture gives each test a temporary folder of its own, where sources are written and packed
// files read back; encode_text is the measure for packed bytes. Larger sets of cases are tables
// run in a loop, and loops that pack remove the old DEST before each row.
class PackFiles : public ::testing::Test {
 protected:
  TempDir dir;

  std::string path(const char* name) const { return dir.file(name); }
  void write(const char* name, std::string_view data) const { dir.write(name, data); }
  // Binary mode keeps the bytes as stored. A missing file reads as "", the same as an empty one,
  // so tests that need the difference ask fs::exists.
  std::string read(const char* name) const {
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// Holds the 128 seven-bit values twice, NUL included, and so is built byte by byte. The last " x"
// with its line end gives the page the visible, ended line that check demands of a topic.
std::string all_seven_bit() {
  std::string text;
  for (int c = 0; c < 128; c++) text.push_back(static_cast<char>(c));
  // A topic that compiles, with every byte on its one page.
  return text + "\n~S1 Title\n\r\n" + text + " x\n";
}

TEST_F(PackFiles, EncodeThenDecodeGivesTheMarkupBack) {
  write("src.txt", all_seven_bit());
  EXPECT_EQ(pack({"encode", path("src.txt"), path("STORED")}).status, 0);
  std::string stored = read("STORED");
  EXPECT_EQ(stored, encode_text(all_seven_bit()));
  // Without this, an encoding that changed nothing would pass the round trip.
  EXPECT_NE(stored, all_seven_bit());
  EXPECT_EQ(pack({"decode", path("STORED"), path("back.txt")}).status, 0);
  EXPECT_EQ(read("back.txt"), all_seven_bit());
  // Packed files are not private to their owner.
  EXPECT_NE(fs::status(path("STORED")).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST_F(PackFiles, DashIsStandardInputAndOutput) {
  // Two dashes give no name to judge by, so the text is compiled as a topic and needs its ~S1
  // page.
  Outcome encoded = pack({"encode", "-", "-"}, "Hello\n~S1 x\ny\n");
  EXPECT_EQ(encoded.status, 0);
  Outcome decoded = pack({"decode", "-", "-"}, encoded.out);
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.out, "Hello\n~S1 x\ny\n");
}

TEST_F(PackFiles, EightBitMarkupIsRefusedAndNothingIsWritten) {
  write("src.txt", "Title\nplain line\ncaf\xc3\xa9 and na\xc3\xafve\n");
  write("DEST", "old");
  Outcome r = pack({"encode", path("src.txt"), path("DEST")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      path("src.txt") +
          ":3:4: error: byte 0xC3 is not a 7-bit character; content files hold only 0 to 127\n" +
          path("src.txt") +
          ":3:13: error: byte 0xC3 is not a 7-bit character; content files hold only 0 to 127\n");
  EXPECT_EQ(read("DEST"), "old");
  // Two entries, src.txt and DEST, show that no half-written file was left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

  Outcome piped = pack({"encode", "-", "-"}, "\xff");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.err.rfind("<stdin>:1:1: error: byte 0xFF", 0), 0u);
}

TEST_F(PackFiles, UnreadableAndUnwritableFilesAreNamed) {
  Outcome missing = pack({"encode", path("none.txt"), path("DEST")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "tutor-pack: cannot read " + path("none.txt") + ": No such file or directory\n");

  write("src.txt", "T\n");
  // decode checks no topic rules, so "T\n", which encode would refuse, gets as far as the writing.
  Outcome unwritable = pack({"decode", path("src.txt"), path("no-dir/DEST")});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.err, "tutor-pack: cannot create regular file " + path("no-dir/DEST") +
                                ": No such file or directory\n");

  Outcome under_a_file = pack({"decode", path("src.txt"), path("src.txt/DEST")});
  EXPECT_EQ(under_a_file.err,
            "tutor-pack: cannot stat " + path("src.txt/DEST") + ": Not a directory\n");

  Outcome unreadable = pack({"check", path("none.txt")});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.err.find("cannot read " + path("none.txt")), std::string::npos);
}

TEST(PackCommandLine, BadCommandLinesNameTheProblemAndGiveTheCommandsUsage) {
  // The rows with no command or an unknown one expect encode's synopsis because all_usage lists it
  // first; the others expect their own command's.
  struct Case {
    std::vector<std::string> args;
    std::string problem;  // the first line, or empty when the usage comes first
    std::string usage;    // the usage's first line, after "usage: tutor-pack "
  } cases[] = {
      {{}, "", "encode [--image|--topic]"},
      {{"encode"}, "", "encode [--image|--topic]"},
      {{"encode", "a"}, "", "encode [--image|--topic]"},
      {{"encode", "--stored", "a", "b"}, "tutor-pack: --stored is not for encode", "encode "},
      {{"decode", "a", "b", "c"}, "", "decode [--] SRC DEST"},
      {{"decode", "--image", "a", "b"}, "tutor-pack: unknown option \"--image\"", "decode "},
      {{"pack", "a", "b"}, "tutor-pack: unknown command \"pack\"", "encode [--image|--topic]"},
      {{"--bogus"}, "tutor-pack: unknown option \"--bogus\"", "encode [--image|--topic]"},
      {{"check"}, "", "check "},
      {{"check", "--image", "--topic", "f"},
       "tutor-pack: --image and --topic exclude each other",
       "check "},
      {{"check", "--fast", "f"}, "tutor-pack: unknown option \"--fast\"", "check "},
      {{"check", "-x", "--", "f"}, "tutor-pack: unknown option \"-x\"", "check "},
      // An option's control bytes are shown, not sent.
      {{"show", "--a\x1b[2Jb\n"}, "tutor-pack: unknown option \"--a<0x1b>[2Jb<0x0a>\"", "show "},
      {{"show"}, "", "show "},
      {{"show", "a", "b"}, "", "show "},
  };
  for (const Case& c : cases) {
    std::string name = c.args.empty() ? "(none)" : c.args[0] + " " + c.problem;
    Outcome r = pack(c.args);
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.out, "") << name;
    std::string expected = c.problem.empty() ? "" : c.problem + "\n";
    expected += "usage: tutor-pack " + c.usage;
    // Only the beginning is compared, since more usage can follow; a shorter err is taken whole
    // and so fails without an exception.
    EXPECT_EQ(r.err.substr(0, expected.size()), expected) << name << "\n" << r.err;
  }
}

// --help answers on standard output; "--" ends the options, so that a file
// may begin with "-".
TEST_F(PackFiles, HelpAndTheEndOfOptions) {
  for (const char* command : {"encode", "decode", "check", "show"}) {
    Outcome help = pack({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out.rfind(std::string("usage: tutor-pack ") + command, 0), 0u) << command;
    EXPECT_EQ(help.err, "") << command;
  }
  Outcome all = pack({"--help"});
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("tutor-pack play"), std::string::npos);

  write("-x.txt", "T\n~S1 A\nx\n");
  // The names must begin with "-", which path() would hide behind the folder, so the test moves
  // there. The current folder belongs to the whole process and is put back before the temporary
  // one goes.
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_EQ(pack({"check", "--", "-x.txt"}).status, 0);
  // After "--" both names are operands: "-x.txt" is SRC and "--help" the file to write, not a call
  // for help.
  EXPECT_EQ(pack({"encode", "--", "-x.txt", "--help"}).status, 0);
  EXPECT_EQ(pack({"check", "-x.txt"}).status, 2);
  fs::current_path(before);
  EXPECT_EQ(read("--help"), encode_text("T\n~S1 A\nx\n"));
}

// A screen image is not packed under a topic's name, nor a topic under an
// image's, unless an option says which is meant.
TEST_F(PackFiles, EncodeRefusesNamesThatDisagree) {
  struct Case {
    const char* src;
    const char* dest;
    std::vector<std::string> options;
    int status;
  } cases[] = {
      {"MENU.SCR.txt", "INTRO", {}, 2},
      {"intro.txt", "LOGO.SCR", {}, 2},
      {"MENU.SCR.txt", "INTRO", {"--image"}, 0},
      {"MENU.SCR.txt", "MENU.SCR", {}, 0},
      {"menu.txt", "INTRO", {}, 0},
  };
  for (const Case& c : cases) {
    std::string name = std::string(c.src) + " " + c.dest;
    // This text passes both ways, as a topic with one full page and as an image with a mere
    // warning, so the status hangs on the names and options alone.
    write(c.src, "T\n~S1 A\nx\n");
    // INTRO is the DEST of three rows; a file left by one would let a later row pass without
    // writing. remove does not mind a missing file.
    fs::remove(path(c.dest));
    std::vector<std::string> args = {"encode"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path(c.src));
    args.push_back(path(c.dest));
    Outcome r = pack(args);
    EXPECT_EQ(r.status, c.status) << name << ": " << r.err;
    EXPECT_EQ(fs::exists(path(c.dest)), c.status == 0) << name;
    if (c.status == 2) {
      // In the rows that expect 2, an image's name has ".SCR" in it and a topic's has not, so this
      // gives the order of the two words.
      bool image_first = std::string(c.src).find(".SCR") != std::string::npos;
      EXPECT_EQ(r.err, "tutor-pack: " + path(c.src) + " is named as a " +
                           (image_first ? "screen image" : "topic") + " and " + path(c.dest) +
                           " as a " + (image_first ? "topic" : "screen image") +
                           "; give --image or --topic to say which is meant\n")
          << name;
    }
  }
}

TEST_F(PackFiles, EncodeRefusesWhatCheckRejectsAndWritesNothing) {
  struct Case {
    std::vector<std::string> options;
    const char* dest;
    std::string markup;
    int status;
    std::string err;  // after the source's name
  } cases[] = {
      {{},
       "INTRO",
       "T\n~S1 A\nlast line without its end",
       1,
       ":2:1: error: page 1 has no line with a visible character ended by a line end (the "
       "tutor stops: \"premature end of file encountered.\")\n"},
      {{},
       "INTRO",
       "T\nno header\n",
       1,
       ":2:1: error: no page header (~S1, ~S2 or ~S3): the tutor cannot play this topic, its "
       "menu key only beeps\n"},
      // Warnings are written, and the file is packed.
      {{}, "INTRO", "T\n~S1 A\na\tb\n", 0, ":3:2: warning: tab dropped\n"},
      {{"--strict"}, "INTRO", "T\n~S1 A\na\tb\n", 1, ":3:2: warning: tab dropped\n"},
      // A screen image by DEST's name, or by --image: no topic rules.
      {{}, "MENU.SCR", "one line\n", 0, ""},
      {{"--image"}, "INTRO", "one line\n", 0, ""},
      {{"--topic"},
       "MENU.SCR",
       "one line\n",
       1,
       ":1:1: error: nothing follows the topic title line (the tutor stops: \"premature end of "
       "file encountered.\")\n"},
  };
  for (const Case& c : cases) {
    std::string name = c.dest + std::string(" ") + (c.options.empty() ? "" : c.options[0]);
    write("src.txt", c.markup);
    fs::remove(path(c.dest));
    std::vector<std::string> args = {"encode"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path("src.txt"));
    args.push_back(path(c.dest));
    Outcome r = pack(args);
    EXPECT_EQ(r.status, c.status) << name;
    EXPECT_EQ(r.err, c.err.empty() ? "" : path("src.txt") + c.err) << name;
    if (c.status == 0) {
      EXPECT_EQ(read(c.dest), encode_text(c.markup)) << name;
    } else {
      EXPECT_FALSE(fs::exists(path(c.dest))) << name;
    }
  }
  // A refused source leaves an existing DEST as it was.
  write("src.txt", "T\n");
  // The loop removes DEST before each row and so cannot tell whether a refusal would empty an old
  // file; this can.
  write("INTRO", "old");
  EXPECT_EQ(pack({"encode", path("src.txt"), path("INTRO")}).status, 1);
  EXPECT_EQ(read("INTRO"), "old");
}

TEST_F(PackFiles, CheckTellsImagesFromTopicsByName) {
  write("MENU.SCR.txt", "menu~S1\n");
  write("order", "page\n~S1\n");
  write("INTRO.txt", "T\n~S1 A\nx\n");
  write("BAD", "T\n");
  // Small letters and ".txt" do not hide an image's name. The first two files earn warnings, which
  // leave the status 0 without --strict.
  Outcome r = pack({"check", path("MENU.SCR.txt"), path("order"), path("INTRO.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, path("MENU.SCR.txt") +
                       ":1:5: warning: page header in a screen image compiles to nothing\n" +
                       path("order") +
                       ":2:1: warning: page header in a screen image compiles to nothing\n");
  // The option goes for each file and outranks its name, so "order" is checked as a topic here.
  // INTRO.txt passes first, and BAD still fails the run.
  EXPECT_EQ(pack({"check", "--topic", path("INTRO.txt"), path("BAD"), path("order")}).status, 1);
  EXPECT_EQ(pack({"check", "--image", path("BAD")}).status, 0);
  // With --strict a warning fails the check.
  EXPECT_EQ(pack({"check", "--strict", path("INTRO.txt")}).status, 0);
  // INTRO.txt passed on its own above, so the 1 comes from order's warning.
  EXPECT_EQ(pack({"check", "--strict", path("INTRO.txt"), path("order")}).status, 1);
}

TEST(PackShow, ShowsTheTopicAsCompiled) {
  // The string is split after \x02 because a hex escape takes every hex digit that follows, and
  // the "da" of "data" would join it.
  Outcome r = pack({"show", "-"},
                   "My topic\nbefore\n~S1 First\nhello ~C1you~P2\n\n~S3 Second\x03\nsend ~TX\n\x02"
                   "data\x03\n~ET ~WI\nend");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Page titles are padded to 35 characters: "First" has 5 and 30 spaces, "Second" with its ETX
  // has 7 and 28. <ETX> counts as one, however wide it is shown.
  EXPECT_EQ(r.out,
            "topic \"My topic             \"\n"
            "before the first page, shown nowhere:\n"
            "before\n"
            "page 1 S1 \"First" +
                std::string(30, ' ') +
                "\"\n"
                "hello {C1}you{P2}\n"
                "\n"
                "page 2 S3 \"Second<ETX>" +
                std::string(28, ' ') +
                "\"\n"
                "send {TX}\n"
                "{C0}<STX>data<ETX>\n"
                "{C0}{ET} {WI}\n"
                "{C0}end\n");

  // "-" is no image's name, so the option is needed; an image is shown without topic or page
  // lines.
  Outcome image = pack({"show", "--image", "-"}, "~C2logo\n\nmenu\n");
  EXPECT_EQ(image.out, "{C2}logo\n\nmenu\n");

  Outcome failed = pack({"show", "-"}, "T\n~S1 A\n\n");
  EXPECT_EQ(failed.status, 1);
  // show_command writes whatever text it was given, even on failure, so this also holds the
  // compile step to leaving it empty.
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("<stdin>:2:1: error: page 1 has no line"), std::string::npos);
}

}  // namespace
}  // namespace tutor
