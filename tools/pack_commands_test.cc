// Tests of tutor-pack: encode and decode, check and show.
#include "pack_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/compile_text.h"
#include "testing/temp_dir.h"

namespace tutor {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs a command with `input` as standard input.
Outcome pack(const std::vector<std::string>& args, std::string_view input = "") {
  std::string buffer(input);
  static char empty[1];
  PackStreams io;
  io.in = fmemopen(buffer.empty() ? empty : buffer.data(), buffer.size(), "r");
  int status = run_pack_command(args, io);
  std::fclose(io.in);
  return {status, io.out, io.err};
}

class PackFiles : public ::testing::Test {
 protected:
  TempDir dir;

  std::string path(const char* name) const { return dir.file(name); }
  void write(const char* name, std::string_view data) const { dir.write(name, data); }
  std::string read(const char* name) const {
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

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
  EXPECT_NE(stored, all_seven_bit());
  EXPECT_EQ(pack({"decode", path("STORED"), path("back.txt")}).status, 0);
  EXPECT_EQ(read("back.txt"), all_seven_bit());
  // Packed files are not private to their owner.
  EXPECT_NE(fs::status(path("STORED")).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST_F(PackFiles, DashIsStandardInputAndOutput) {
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
  Outcome unwritable = pack({"decode", path("src.txt"), path("no-dir/DEST")});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.err,
            "tutor-pack: cannot write " + path("no-dir/DEST") + ": No such file or directory\n");

  Outcome unreadable = pack({"check", path("none.txt")});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.err.find("cannot read " + path("none.txt")), std::string::npos);
}

TEST(PackCommandLine, BadCommandLinesGiveUsage) {
  const std::vector<std::string> bad[] = {
      {},
      {"encode"},
      {"encode", "a"},
      {"decode", "a", "b", "c"},
      {"pack", "a", "b"},
      {"check"},
      {"check", "--image", "--topic", "f"},
      {"check", "--fast", "f"},
      {"show"},
      {"show", "a", "b"},
  };
  for (const auto& args : bad) {
    Outcome r = pack(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(r.err.rfind("usage: tutor-pack", 0), 0u);
  }
  Outcome help = pack({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: tutor-pack", 0), 0u);
}

std::string lines_of(int n, const char* line) {
  std::string text;
  for (int i = 0; i < n; i++) text += line;
  return text;
}

std::string pages(int n) {
  std::string text = "T\n";
  for (int i = 0; i < n; i++) text += "~S1 P\nx\n";
  return text;
}

TEST(PackCheck, Findings) {
  const std::string stops = " (the tutor stops: \"premature end of file encountered.\")";
  struct Case {
    std::string name;
    std::string markup;
    std::string findings;  // after "<stdin>:"
    bool image = false;
  } cases[] = {
      {"clean topic", "T\n~S1 A\nx\n~S3 B\ny\n", ""},
      {"unknown code", "T\n~S1 A\nab~zzc\n", "3:3: warning: '~zz' is no code and is dropped\n"},
      {"tilde takes the line end", "T\n~S1 A\nab~\ncd\n",
       "3:3: warning: '~' takes the line end: no code, and the two lines run together\n"},
      {"tilde at the end", "T\n~S1 A\nx\n~",
       "4:1: warning: '~' at the end of the file is dropped\n"},
      {"text before the first header", "T\nintro\n~S1 A\nx\n",
       "2:1: warning: text before the first page header belongs to no page\n"},
      {"topic title cut", "An overlong topic title\n~S1 A\nx\n",
       "1:22: warning: topic title longer than 21 characters is cut\n"},
      {"page title cut", "T\n~S1 " + std::string(35, 'a') + "bcd\nx\n",
       "2:40: warning: page title longer than 35 characters is cut\n"},
      {"trailing blanks after a full title", "T\n~S1 " + std::string(35, 'a') + "   \nx\n", ""},
      {"wide line", "T\n~S1 A\n~C1" + std::string(81, 'w') + "\n" + std::string(80, 'n') + "\n",
       "3:84: warning: line wider than 80 columns\n"},
      {"long S1 page", "T\n~S1 A\n" + lines_of(22, "l\n") + "~S2 B\n" + lines_of(30, "m\n"),
       "24:1: warning: S1 page longer than 21 lines: the rest is not shown\n"},
      {"data of a transmit block takes no row",
       "T\n~S1 A\n" + lines_of(19, "l\n") + "~TX\nd1\nd2\n~ET after\n~S1 B\n" +
           lines_of(21, "m\n") + "~TX~P1\nshown\n~ET\n",
       "48:1: warning: S1 page longer than 21 lines: the rest is not shown\n"
       "48:4: warning: a wait or pause after ~TX on its line: the block is never sent\n"},
      {"transmit block without its end", "T\n~S1 A\nsend ~TX\ndata\n~S1 B\nx ~ET\n",
       "3:6: warning: transmit block without its end: no ~ET on a later line of the page\n"},
      {"wait after a transmit code", "T\n~S1 A\n~TX now~WI\ndata\n~ET\n",
       "3:8: warning: a wait or pause after ~TX on its line: the block is never sent\n"},
      {"transmit block on an S3 page",
       "T\n~S3 A\nsend~P1\n~TX\n\x02"
       "data\x03\n~ET done\n",
       "4:1: warning: transmit block on an S3 page: its data lines are sent with the colour "
       "byte that begins each, cut to 0x01 to 0x04 on the 7-bit line, and scrolling shows "
       "them as text\n"},
      {"S2 page that fits, with no wait or pause",
       "T\n~S2 A\n" + lines_of(18, "l\n") + "~TX\ndata\n~ET\n~S2 B\n" + lines_of(21, "m\n"),
       "2:1: warning: S2 page of 20 lines or fewer with no wait or pause: its first line "
       "scrolls off before the page is shown\n"},
      {"S2 pages that fit, shown by a pause or a wait",
       "T\n~S2 A\n" + lines_of(19, "l\n") + "x~P1\n~S2 B\n" + lines_of(19, "m\n") + "y ~WI\n", ""},
      {"long S3 page without a line end at the end of the file",
       "T\n~S3 A\n" + lines_of(20, "l\n") + "last",
       "23:5: warning: S3 page longer than 20 lines ends the file without a line end: its last "
       "line never scrolls into view\n"},
      {"S3 pages that end the file well", "T\n~S3 A\n" + lines_of(20, "l\n") + "last\n", ""},
      {"short S3 page without a line end", "T\n~S3 A\n" + lines_of(19, "l\n") + "last", ""},
      {"codes dropped at a page start", "T\n~S1 A\n\n ~P2 ~C1\nx\n~WI\n",
       "4:1: warning: a line with no visible character at a page start is dropped with its "
       "codes\n"},
      {"dropped characters", "T\n~S1 A\na\tb\r\nc\x01\n",
       "3:2: warning: tab dropped\n3:4: warning: carriage return of a CR LF line end dropped\n"
       "4:2: warning: control character 0x01 dropped\n"},
      {"page title begins invisibly", "T\n~S1\r\nTitle\nx\n",
       "2:4: warning: page title begins with an invisible character (carriage return)\n"},
      {"end of file in the topic title", "Title only",
       "1:11: error: end of file in the topic title line" + stops + "\n"},
      {"nothing after the title", "T\n \n",
       "1:1: error: nothing follows the topic title line" + stops + "\n"},
      {"header without a title", "T\n~S1 A\nx\n~S2  \n",
       "4:1: error: page header without a title before the end of the file" + stops + "\n"},
      {"end of file in a page title", "T\n~S1 Title",
       "2:1: error: end of file in the page title line" + stops + "\n"},
      {"page without a visible line", "T\n~S1 A\nx\n~S1 B\n\n  ~C1\ny",
       "4:1: error: page 2 has no line with a visible character ended by a line end" + stops +
           "\n"},
      {"25th page header", pages(25),
       "50:1: error: a 25th page header: a topic holds at most 24 pages (the tutor stops: \"table "
       "of contents "
       "array exceeded.\")\n"},
      {"topic over its block", "T\n~S1 A\n" + std::string(53000, 'x') + "\n",
       "3:52998: error: topic longer than its block of 53000 compiled bytes (the tutor stops: "
       "\"topic file too "
       "large.\")\n"},
      {"pause after a wait", "T\n~S1 A\nQuestion? ~WI Answer.~P2\n",
       "3:22: warning: a pause after ~WI on its line: the wait never happens\n"},
      {"transmit after a wait", "T\n~S1 A\nready ~WI go ~TX\ndata\n~ET\n",
       "3:14: warning: ~TX after ~WI on its line: the wait never happens\n"},
      {"text after a wait", "T\n~S1 A\nA ~WI then text\n",
       "3:7: warning: text after ~WI on its line is drawn before the wait, not after\n"},
      {"waits that play",
       "T\n~S1 A\nNext ~WI ~C1 \nx ~P1 y ~WI\n~WI\n~S3 B\n" + lines_of(19, "l\n") +
           "row 21 ~WI\nscrolled in\n~S2 C\n" + lines_of(25, "m\n") + "live ~P1 region ~WI\n",
       ""},
      {"wait and pause scrolled into an S3 page",
       "T\n~S3 A\n" + lines_of(20, "l\n") + "late ~WI\nlater~P1\n",
       "23:6: warning: a wait in line 21 of an S3 page never happens: lines after 20 come in "
       "by scrolling\n"
       "24:6: warning: a pause in line 22 of an S3 page never happens: lines after 20 come in "
       "by scrolling\n"},
      {"no page header", "T\n\n  text\n",
       "3:3: error: no page header (~S1, ~S2 or ~S3): the tutor cannot play this topic, its "
       "menu key only beeps\n"},
      {"clean image", "~C1top\n" + std::string(80, '-') + "\nbottom", "", true},
      {"header in an image", "top\nb~S1 x\n",
       "2:2: warning: page header in a screen image compiles to nothing\n", true},
      {"image over its block", lines_of(30, (std::string(80, 'x') + "\n").c_str()),
       "26:30: error: screen image longer than its block of 2054 compiled bytes: the rest is cut\n",
       true},
  };
  for (const Case& c : cases) {
    std::string expected;
    std::istringstream lines(c.findings);
    for (std::string line; std::getline(lines, line);) expected += "<stdin>:" + line + "\n";
    bool error = expected.find(": error: ") != std::string::npos;

    std::vector<std::string> args = {"check", "-"};
    if (c.image) args.insert(args.begin() + 1, "--image");
    Outcome r = pack(args, c.markup);
    EXPECT_EQ(r.err, expected) << c.name;
    EXPECT_EQ(r.status, error ? 1 : 0) << c.name;

    // The stored form gives the same findings.
    args.insert(args.begin() + 1, "--stored");
    EXPECT_EQ(pack(args, encode_text(c.markup)).err, expected) << c.name;
  }
}

// Findings past the limit of one file are counted on a last line; those
// written are the first by place, whatever order they are found in.
TEST(PackCheck, FindingsPastTheLimitAreCountedOnALastLine) {
  const std::string tabs(60, '\t');
  struct Case {
    std::string name;
    std::string markup;
    int status;
    std::string first;  // the first line, after "<stdin>:"
    std::string last;   // the last line, after "<stdin>"
  } cases[] = {
      {"warnings", "T\n~S1 A\n" + tabs + "x\n", 0, "3:1: warning: tab dropped",
       ": 10 more warnings not shown"},
      // The error is found last and placed first.
      {"warnings and a late error", "T\n~S1 A\n" + tabs + "x", 1,
       "2:1: error: page 1 has no line with a visible character ended by a line end (the "
       "tutor stops: \"premature end of file encountered.\")",
       ": 11 more warnings not shown"},
      {"an error among the rest", "T\n~S1 A\n" + tabs + "x\n~S1 B\n", 1,
       "3:1: warning: tab dropped", ": 1 more error and 10 more warnings not shown"},
      // Each run of them once: 51 of one byte, one of two.
      {"eight-bit bytes", lines_of(51, "\xff\n") + "x\xc3\xa9", 1,
       "1:1: error: byte 0xFF is not a 7-bit character; content files hold only 0 to 127",
       ": 2 more errors not shown"},
  };
  for (const Case& c : cases) {
    Outcome r = pack({"check", "-"}, c.markup);
    EXPECT_EQ(r.status, c.status) << c.name;
    std::vector<std::string> lines;
    std::istringstream in(r.err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 51u) << c.name << "\n" << r.err;
    EXPECT_EQ(lines.front(), "<stdin>:" + c.first) << c.name;
    EXPECT_EQ(lines.back(), "<stdin>" + c.last) << c.name;
    // Written in the order of their places.
    int previous = 0;
    for (size_t i = 0; i + 1 < lines.size(); i++) {
      int line = std::stoi(lines[i].substr(lines[i].find(':') + 1));
      EXPECT_LE(previous, line) << c.name << ": " << lines[i];
      previous = line;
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
  write("INTRO", "old");
  EXPECT_EQ(pack({"encode", path("src.txt"), path("INTRO")}).status, 1);
  EXPECT_EQ(read("INTRO"), "old");
}

TEST_F(PackFiles, CheckTellsImagesFromTopicsByName) {
  write("MENU.SCR.txt", "menu~S1\n");
  write("order", "page\n~S1\n");
  write("INTRO.txt", "T\n~S1 A\nx\n");
  write("BAD", "T\n");
  Outcome r = pack({"check", path("MENU.SCR.txt"), path("order"), path("INTRO.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, path("MENU.SCR.txt") +
                       ":1:5: warning: page header in a screen image compiles to nothing\n" +
                       path("order") +
                       ":2:1: warning: page header in a screen image compiles to nothing\n");
  EXPECT_EQ(pack({"check", "--topic", path("INTRO.txt"), path("BAD"), path("order")}).status, 1);
  EXPECT_EQ(pack({"check", "--image", path("BAD")}).status, 0);
  // With --strict a warning fails the check.
  EXPECT_EQ(pack({"check", "--strict", path("INTRO.txt")}).status, 0);
  EXPECT_EQ(pack({"check", "--strict", path("INTRO.txt"), path("order")}).status, 1);
}

TEST(PackShow, ShowsTheTopicAsCompiled) {
  Outcome r = pack({"show", "-"},
                   "My topic\nbefore\n~S1 First\nhello ~C1you~P2\n\n~S3 Second\x03\nsend ~TX\n\x02"
                   "data\x03\n~ET ~WI\nend");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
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

  Outcome image = pack({"show", "--image", "-"}, "~C2logo\n\nmenu\n");
  EXPECT_EQ(image.out, "{C2}logo\n\nmenu\n");

  Outcome failed = pack({"show", "-"}, "T\n~S1 A\n\n");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("<stdin>:2:1: error: page 1 has no line"), std::string::npos);
}

}  // namespace
}  // namespace tutor
