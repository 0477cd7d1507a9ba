// Tests of tutor-pack check: the findings, their order and limit, and how they agree with the play.
#include "pack_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "content/compile_text.h"
#include "content/topic.h"
#include "pack_testing.h"
#include "testing/page_player.h"

namespace tutor {
namespace {

std::string pages(int n) {
  std::string text = "T\n";
  for (int i = 0; i < n; i++) text += "~S1 P\nx\n";
  return text;
}

// Runs each markup through the check command twice, raw and in stored form, and compares the whole
// error output, so a case also proves that nothing besides its listed findings is written.
TEST(PackCheck, Findings) {
  // The tail that report_stop adds to its messages, here for a premature end of file. Cases that
  // stop for another reason spell out their own tail.
  const std::string stops = " (the tutor stops: \"premature end of file encountered.\")";
  // One markup with everything check must write about it. An empty findings string is a case of
  // its own kind: the markup must pass in silence.
  struct Case {
    std::string name;
    std::string markup;
    // One finding per line, as line:column: kind: message, both places counted from 1. Columns
    // count markup characters, codes included: in the wide line case "~C1" takes columns 1 to 3,
    // so the 81st 'w' is at column 84, though it stands in column 81 of the screen.
    std::string findings;  // after "<stdin>:"
    // Adds --image, so the markup is compiled as a screen image, where a page header is only a
    // warning and a missing one is no error.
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
      {"a colour lost at a page start, and one that changes nothing",
       "T\n~S1 A\n~C2\nx~C0\n~S1 B\n  ~C1~C0\ny\n",
       "3:1: warning: a line with no visible character at a page start is dropped with its "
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
           "\n6:1: warning: a line with no visible character at a page start is dropped with "
           "its codes\n"},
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
       "26:1: warning: screen image line 26 is past the 25th: it is never shown\n"
       "26:30: error: screen image longer than its block of 2054 compiled bytes: the rest is cut\n",
       true},
      // Blank lines past the 25th show nothing either way.
      {"image of 25 lines and blank ones", lines_of(25, "x\n") + "\n\n", "", true},
      {"image past 25 lines", lines_of(25, "x\n") + "\n~C1\nlast\n",
       "27:1: warning: screen image line 27 is past the 25th: it is never shown\n", true},
      {"transmit too far right for its failure message",
       "T\n~S1 A\n~C1" + std::string(47, 'a') + "~TX\nd\n~ET\n" + std::string(48, 'b') +
           "~TX\nd\n~ET\n",
       "6:49: warning: ~TX at column 49 of its row: a failed download's \"Error -- download not "
       "completed.\" would not fit on the row; ~TX must stand at column 48 or left of it\n"},
      {"codes in titles",
       "Topic ~C1\n~S1 A ~wi b ~Cx ~P\nx\n~S2 " + std::string(33, 'c') + "~C2\ny~P1\n",
       "1:7: warning: '~C1' in a topic title is shown as its three characters, not carried out\n"
       "2:7: warning: '~wi' in a page title is shown as its three characters, not carried out\n"
       "4:40: warning: page title longer than 35 characters is cut\n"},
      {"page with no text", "T\n~S1 A\n\n  ~P1\n~S1 B\nx\n",
       "2:1: warning: page with no text: nothing visible before the next page header\n"
       "4:1: warning: a line with no visible character at a page start is dropped with its "
       "codes\n"},
      {"space after a tilde", "T\n~S1 A\nx~ 1\n",
       "3:2: warning: '~' followed by space and '1' is no code and is dropped\n"},
  };
  for (const Case& c : cases) {
    // Built from the findings by putting the input's name before each line. getline takes the line
    // end off, so it is put back; with no findings the loop does not run and the expected output
    // is empty.
    std::string expected;
    std::istringstream lines(c.findings);
    for (std::string line; std::getline(lines, line);) expected += "<stdin>:" + line + "\n";
    // The exit status follows from the findings: one error makes it 1, while warnings alone leave
    // it at 0.
    bool error = expected.find(": error: ") != std::string::npos;

    // The "-" makes the command read the markup from standard input, which is why the findings are
    // placed in <stdin>.
    std::vector<std::string> args = {"check", "-"};
    // Options go in right after the command word, which keeps "check" first and "-" last.
    if (c.image) args.insert(args.begin() + 1, "--image");
    Outcome r = pack(args, c.markup);
    // An exact match, so the order counts too. In the case of the page without a visible line the
    // error at 4:1 is found when the compiler stops, after the warning at 6:1, yet must be written
    // before it.
    EXPECT_EQ(r.err, expected) << c.name;
    EXPECT_EQ(r.status, error ? 1 : 0) << c.name;

    // The stored form gives the same findings.
    args.insert(args.begin() + 1, "--stored");
    // The places must still be those in the decoded markup, not in the encoded bytes, so the same
    // expected text serves for both runs.
    EXPECT_EQ(pack(args, encode_text(c.markup)).err, expected) << c.name;
  }
}

// Findings past the limit of one file are counted on a last line; those
// written are the first by place, whatever order they are found in.
TEST(PackCheck, FindingsPastTheLimitAreCountedOnALastLine) {
  // Each tab is dropped with a warning of its own. Fifty findings are written for a file, so 60
  // tabs alone leave 10 to be counted.
  const std::string tabs(60, '\t');
  // Markup with more findings than are written. In the case with a late error there are 61: the
  // error at 2:1 pushes out the last tab still waiting, so 49 tabs are written and 11 are counted.
  struct Case {
    std::string name;
    std::string markup;
    // The exit status, which counts errors left out as well: in the case of an error among the
    // rest it is 1, though the 50 lines written are all warnings.
    int status;
    std::string first;  // the first line, after "<stdin>:"
    // Errors and warnings left out are counted apart, and a kind with none is not named. The
    // eight-bit case has 52 runs, 51 of one byte and one of two, so 2 errors remain.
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
    // Fifty findings and the line of counts. This must stop the test when it fails, since front()
    // and back() below need a line to be there.
    ASSERT_EQ(lines.size(), 51u) << c.name << "\n" << r.err;
    EXPECT_EQ(lines.front(), "<stdin>:" + c.first) << c.name;
    EXPECT_EQ(lines.back(), "<stdin>" + c.last) << c.name;
    // Written in the order of their places.
    int previous = 0;
    // Stops before the last line, which holds no place: the number in ": 10 more warnings not
    // shown" would be read as a line number.
    for (size_t i = 0; i + 1 < lines.size(); i++) {
      // The first colon ends "<stdin>", and stoi stops at the next one, so "<stdin>:3:1: warning"
      // gives 3.
      int line = std::stoi(lines[i].substr(lines[i].find(':') + 1));
      EXPECT_LE(previous, line) << c.name << ": " << lines[i];
      previous = line;
    }
  }
}

// Findings come while the compiler is still at work: those of a page as
// soon as the next page begins, the last page's at the end.
TEST(PackCheck, FindingsOfAPageComeWhenTheNextBegins) {
  const std::string markup = "T\n~S1 A\na\tb\n~S1 B\nc\td\n~S1 C\ne\tf\n";
  // Filled by the sink while check_stored is still running, since that is when cur_page tells how
  // far the compiler has come.
  std::vector<int> page_then;  // the page being compiled at each finding
  // The default options set no limit and pass warnings on, so the sink gets all that is found. The
  // markup goes in twice, encoded for the compiler and plain for the places.
  CheckTotals totals = check_stored(encode_text(markup), markup, {}, [&](const Finding&) {
    page_then.push_back(cur_page ? static_cast<int>(cur_page - toc) + 1 : 0);
  });
  // Page 1's warning is given once cur_page is at page 2, and page 2's once it is at page 3. The
  // last page has no successor: its warning comes after the compiler ends, with cur_page still at
  // 3.
  EXPECT_EQ(page_then, (std::vector<int>{2, 3, 3}));
  EXPECT_EQ(totals.warnings, 3u);
}

// The warnings about waits agree with the play. Each page is played on the
// fake with the keys given and then none: the play stops at the first key
// read after them, in a wait for Enter or at the page's end, which END marks.
TEST(PackCheck, WaitWarningsAgreeWithThePlay) {
  const std::string s3_rows = lines_of(19, "l\n");
  // A page whose wait either holds the play or does not, with what check must say of it.
  struct Case {
    std::string name;
    std::string page;     // after the topic title
    std::string keys;     // typed once the page shows
    std::string warning;  // part of check's one warning, or empty for none
    // False means that a wait held the play before END was drawn. It can be false beside a
    // warning: in the case of text after a wait the wait does happen, only later than the markup
    // suggests.
    bool ends;            // the play reached END
    // Shows what was drawn before the play stopped. "A  then text" has the blanks from both sides
    // of the ~WI, so the text after the code was on the screen already.
    std::string row2;     // the first text row while the play waits
  } cases[] = {
      {"pause after a wait", "~S1 A\nQuestion? ~WI Answer.~P2\nEND\n", "",
       "a pause after ~WI on its line: the wait never happens", true, "Question?  Answer."},
      {"pause before a wait", "~S1 A\nQuestion?~P2 ~WI\nEND\n", "", "", false, "Question?"},
      {"text after a wait", "~S1 A\nA ~WI then text\nEND\n", "",
       "text after ~WI on its line is drawn before the wait", false, "A  then text"},
      {"wait at the line's end", "~S1 A\nA then ~WI\nEND\n", "", "", false, "A then"},
      {"wait in line 20 of an S3 page", "~S3 A\n" + s3_rows + "row 21 ~WI\nEND\n", "", "", false,
       "l"},
      // D brings in line 21, then END, with no wait between.
      {"wait in line 21 of an S3 page", "~S3 A\n" + s3_rows + "l\nrow 22 ~WI\nEND\n", "dd",
       "a wait in line 21 of an S3 page never happens", true, "l"},
  };
  for (const Case& c : cases) {
    const std::string markup = "T\n" + c.page;
    Outcome checked = pack({"check", "-"}, markup);
    // A page that plays as written must draw no finding at all, not merely none about waits.
    if (c.warning.empty()) {
      EXPECT_EQ(checked.err, "") << c.name;
    } else {
      EXPECT_NE(checked.err.find(c.warning), std::string::npos) << c.name << ": " << checked.err;
      // Each finding is one line, so a single line end means the expected warning came alone.
      EXPECT_EQ(std::count(checked.err.begin(), checked.err.end(), '\n'), 1) << c.name;
    }
    PagePlayer p;
    // The keys are queued before the play starts, as play() does not return to let more be typed.
    p.type(c.keys);
    // Running out of keys is how each case ends, whether in a wait or at the page's end, so the
    // exception alone does not tell the two apart; the search for END below does.
    EXPECT_THROW(p.play(markup), KeysExhausted) << c.name;
    // Ties the warning to the play: END on the screen means that no wait held the page before its
    // last line.
    EXPECT_EQ(p.s.fake.screen().find("END") != std::string::npos, c.ends) << c.name << "\n"
                                                                          << p.s.fake.screen();
    EXPECT_EQ(p.text(2), c.row2) << c.name;
  }
}

}  // namespace
}  // namespace tutor
