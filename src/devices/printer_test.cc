// Page printing on the fake printer: the exact bytes of whole printouts, keys, faults.
#include "devices/printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "content/topic.h"
#include "testing/fake_session.h"
#include "testing/topic_fixture.h"

namespace tutor {
namespace {

// The literal is split because a hex escape takes every hex digit after it: "\x1bE" would be read
// as one number, so the E must stand in a string of its own. F in OFF needs the same.
const std::string ON =
    "\x1b"
    "E"
    "\x1b"
    "G";
const std::string OFF =
    "\x1b"
    "F"
    "\x1b"
    "H";
// form_feed_line passes through print_from like any fixed line, so its end-of-line code adds a
// line feed after the form feed.
const std::string FORM_FEED = "\f\n";
const std::string CMD_LINE =
    " Space: next page    B: back up   G: go to page   P: print   R: return to menu ";
// The line feed falls inside the emphasis, since print_text sends the whole line with its end
// before emphasis_off() runs.
const std::string CLOSING = ON + CMD_LINE + "\n" + OFF;

const std::string CONFIRM_ROW =
    "                          Print page?  (press Y or N)                          ";
const std::string PRINTING_ROW =
    "           Printing current page.  Press Q to stop (within 2 lines).           ";
const std::string FAULT_ROW =
    "                           >>> Error in printing <<<                           ";
const std::string RESUME_ROW =
    "                        Press any key to resume tutorial                       ";

// Holds for sheets 1 to 99 only; banner_line keeps just the last two digits of a larger number,
// while to_string here gives them all.
std::string banner(int sheet) {
  return std::string(banner_text) + "   page " + std::to_string(sheet) + "\n";
}

// The header line of page 1 with the emphasis around it, then the empty line.
std::string header(const std::string& topic, const std::string& title) {
  // Builds the 79 columns as 1 + 21 + 1 + 35 + 14 + 7. The topic may have at most 21 characters
  // and the title at most 35, or the unsigned subtraction wraps and the string constructor throws.
  std::string line = " " + topic + std::string(21 - topic.size(), ' ') + " " + title +
                     std::string(35 - title.size(), ' ') + std::string(14, ' ') + "page 1 ";
  return ON + line + "\n" + OFF + "\n";
}

// The start of the first sheet, up to the page's first byte.
std::string first_sheet_top(const std::string& topic, const std::string& title) {
  // banner(1) already ends its own line, so the two line feeds here are the two empty lines below
  // it.
  return banner(1) + "\n\n" + header(topic, title);
}

// A topic "Lines" with one S1 page "Many" of `count` lines "line 1", "line 2", ...
std::string numbered_lines(int count, std::string* printed_lines) {
  // Lines are appended to `printed_lines` without clearing it, so pass an empty string, or null
  // when only the markup is wanted.
  std::string markup = "Lines\n~S1 Many\n";
  for (int n = 1; n <= count; n++) {
    markup += "line " + std::to_string(n) + "\n";
    if (printed_lines) *printed_lines += "line " + std::to_string(n) + "\n";
  }
  return markup;
}

class PrintTest : public ::testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so the counts of bells, opens and keys start
  // afresh every time.
  FakeSession s;
  ContentDir dir;

  // Runs one printout from markup to closed printer. `keys` must hold the answer to the
  // confirmation first, and for a fault also the key that resumes. The printer has to be closed
  // again however the printout ended.
  std::string print(std::string_view markup, std::string_view keys = "y") {
    load_markup(dir, markup);
    s.fake.add_keys(keys);
    print_page();
    EXPECT_FALSE(s.fake.printer_is_open);
    return s.fake.printed;
  }

  void expect_fault_rows() {
    EXPECT_EQ(s.fake.row(23).substr(0, 79), FAULT_ROW);
    EXPECT_EQ(s.fake.row(24).substr(0, 79), RESUME_ROW);
    EXPECT_EQ(s.fake.video_memory().attr_at(24, 30), active_attributes()[1]);
    EXPECT_EQ(s.fake.bells, 1);
  }
};

// Emphasis goes off twice before "Hello": once after the header line, and once for the
// CODE_COLOR_0 that follows the page code. print_sheets starts at text + 1, which skips only the
// page code itself.
TEST_F(PrintTest, ShortS1Page) {
  std::string out = print("Gates\n~S1 First page\nHello\nworld\n");
  EXPECT_EQ(
      out, banner(1) + "\n\n" + ON +
               " Gates                 First page                                       page 1 \n" +
               OFF + "\n" + OFF + "Hello\nworld\n" + CLOSING + FORM_FEED);
  EXPECT_EQ(s.fake.printer_opens, 1);
  EXPECT_EQ(s.fake.row(23).substr(0, 79), PRINTING_ROW);
  EXPECT_EQ(s.fake.row(24).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(s.fake.bells, 0);
  EXPECT_EQ(cur_page, &toc[0]);
}

// An S2 page has no colour byte after its last line end, so the OFF after "second" comes from the
// status line's own colour code. The status line precedes the command line.
TEST_F(PrintTest, S2PageEndsWithItsStatusLine) {
  std::string out = print("Live\n~S2 Scrolling in\nfirst\nsecond\n");
  EXPECT_EQ(out, first_sheet_top("Live", "Scrolling in") + OFF + "first\nsecond\n" + OFF +
                     std::string(24, ' ') + ON + " Ctrl-S: pause    Ctrl-Q: resume " + OFF + "\n" +
                     CLOSING + FORM_FEED);
}

TEST_F(PrintTest, S3PagePrintsItsColourBytesAndStatusLine) {
  std::string out = print("Roll\n~S3 Scroll me\nalpha\n~C3beta\ngamma\n");
  // Every line starts with its colour byte, and one follows the last line end.
  EXPECT_EQ(out, first_sheet_top("Roll", "Scroll me") + OFF + "alpha\n" + OFF + ON + "beta\n" + ON +
                     "gamma\n" + ON + OFF + std::string(15, ' ') + ON +
                     " U or PgUp: scroll up     D or PgDn: scroll down " + OFF + "\n" + CLOSING +
                     FORM_FEED);
}

// The closing lines send ON again even though ~C3 left the emphasis on; the printer code keeps no
// record of the current state.
TEST_F(PrintTest, ColourCodesSwitchEmphasis) {
  std::string out = print("C\n~S1 Colours\n~C2a~C1b~C2c~C0d~C3e~C2f\n");
  // CODE_COLOR_2 leaves the emphasis as it stands, on or off.
  EXPECT_EQ(out, first_sheet_top("C", "Colours") + OFF + "a" + ON + "b" + "c" + OFF + "d" + ON +
                     "e" + "f\n" + CLOSING + FORM_FEED);
}

// The literal is split after \x02 because A and B are hex digits and would join the escape. The
// STX and ETX bytes come out spelled as "<STX>" and "<ETX>", while the pause and wait codes
// vanish.
TEST_F(PrintTest, OtherCodesPrintNothingAndBlockDataPrints) {
  std::string out = print(
      "C\n~S1 Codes\ngo~P2 on~WI~TX\n\x02"
      "AB\x03\n~ETend~P4\n");
  EXPECT_EQ(out, first_sheet_top("C", "Codes") + OFF + "go on\n<STX>AB<ETX>\nend\n" + CLOSING +
                     FORM_FEED);
}

// The 55th print_line call of the sheet meets the end of the text, so the closing lines still go
// on sheet 1.
TEST_F(PrintTest, PageOf54LinesPrintsOnOneSheet) {
  std::string lines;
  std::string out = print(numbered_lines(54, &lines));
  EXPECT_EQ(out, first_sheet_top("Lines", "Many") + OFF + lines + CLOSING + FORM_FEED);
}

// Here all 55 calls of sheet 1 return a printed line, and the end is met only by the first call on
// sheet 2. That sheet therefore carries just the banner, two empty lines and the closing.
TEST_F(PrintTest, PageOf55LinesClosesOnASecondSheet) {
  std::string lines;
  std::string out = print(numbered_lines(55, &lines));
  std::string first = first_sheet_top("Lines", "Many") + OFF + lines + FORM_FEED;
  // This must be an ASSERT: if the output were shorter than `first`, the substr below would throw.
  ASSERT_EQ(out.substr(0, first.size()), first);
  EXPECT_EQ(out.substr(first.size()), banner(2) + "\n\n" + CLOSING + FORM_FEED);
}

// The header belongs to sheet 1 alone; later sheets go straight from the banner and its empty
// lines to the text.
TEST_F(PrintTest, PageOf56LinesPrintsItsLastLineOnSheet2WithoutHeader) {
  std::string lines;
  numbered_lines(55, &lines);
  std::string out = print(numbered_lines(56, nullptr));
  std::string first = first_sheet_top("Lines", "Many") + OFF + lines + FORM_FEED;
  ASSERT_EQ(out.substr(0, first.size()), first);
  EXPECT_EQ(out.substr(first.size()), banner(2) + "\n\nline 56\n" + CLOSING + FORM_FEED);
}

TEST_F(PrintTest, QStopsAfterTheLineAndDropsTypeAhead) {
  std::string out = print(numbered_lines(5, nullptr), "yqabc");
  EXPECT_EQ(out, first_sheet_top("Lines", "Many") + OFF + "line 1\n" + FORM_FEED);
  EXPECT_EQ(s.fake.keys_left(), 0u);
  EXPECT_EQ(s.fake.bells, 0);
}

TEST_F(PrintTest, OtherKeyBeepsAndPrintingGoesOn) {
  std::string lines;
  std::string out = print(numbered_lines(3, &lines), "yx");
  EXPECT_EQ(out, first_sheet_top("Lines", "Many") + OFF + lines + CLOSING + FORM_FEED);
  EXPECT_EQ(s.fake.bells, 1);
  EXPECT_EQ(s.fake.keys_left(), 0u);
}

// A printer that holds a byte: the keys typed meanwhile are read at once.
// Q ends the printout there, with nothing more sent and no fault display;
// other keys beep and the byte waits on; no key, and the bound passes.
TEST(PrintStuck, StuckPrinterWaitsWithTheKeyboard) {
  struct Case {
    const char* keys;  // after the Y
    bool fault;        // the printout ends in the fault display
    int bells;
  };
  // With "xq", x beeps and Q stops, giving one bell. With "x", its beep is followed by the one
  // from print_error, giving two. With no key, only the fault beeps.
  for (Case c : {Case{"q", false, 0}, Case{"Q", false, 0}, Case{"xq", false, 1}, Case{"x", true, 2},
                 Case{"", true, 1}}) {
    SCOPED_TRACE(c.keys);
    FakeSession session;
    ContentDir dir;
    session.fake.printer_stuck_at_byte = 10;
    load_markup(dir, numbered_lines(3, nullptr));
    session.fake.add_keys(std::string("y") + c.keys);
    session.fake.add_keys("k", 100);  // typed later: kept for the page, or the fault's key
    print_page();
    // The tenth byte is the one held, so nine characters of the banner got through. After Q,
    // printer_put refuses further bytes, and print_page turns the resulting fault into a stop,
    // which leaves the printing message on row 23.
    EXPECT_EQ(session.fake.printed, std::string(banner_text, 9));
    EXPECT_FALSE(session.fake.printer_is_open);
    EXPECT_EQ(session.fake.bells, c.bells);
    if (c.fault) {
      EXPECT_EQ(session.fake.row(23).substr(0, 79), FAULT_ROW);
      EXPECT_EQ(session.fake.keys_left(), 0u);  // the later key resumed
    } else {
      EXPECT_EQ(session.fake.row(23).substr(0, 79), PRINTING_ROW);
      EXPECT_EQ(session.fake.keys_left(), 1u);
    }
  }
}

// The topic is loaded once and printed twice: print_sheets sets text_ptr from cur_page each time,
// so the second printout starts at the top again.
TEST_F(PrintTest, YesInEitherCasePrints) {
  load_markup(dir, "T\n~S1 P\nx\n");
  const std::string sheet = first_sheet_top("T", "P") + OFF + "x\n" + CLOSING + FORM_FEED;
  for (const char* key : {"Y", "y"}) {
    SCOPED_TRACE(key);
    s.fake.printed.clear();
    s.fake.add_keys(key);
    print_page();
    EXPECT_EQ(s.fake.printed, sheet);
  }
  EXPECT_EQ(s.fake.printer_opens, 2);
}

TEST_F(PrintTest, AnyOtherKeyCancelsWithoutAMessage) {
  load_markup(dir, "T\n~S1 P\nx\n");
  for (const char* key : {"N", "n", "\r", "\x1b", "q", " "}) {
    SCOPED_TRACE(key);
    s.fake.add_keys(key);
    print_page();
    EXPECT_EQ(s.fake.printed, "");
    EXPECT_EQ(s.fake.printer_opens, 0);
    EXPECT_EQ(s.fake.row(23).substr(0, 79), CONFIRM_ROW);
    EXPECT_EQ(s.fake.video_memory().attr_at(23, 30), active_attributes()[1]);
    EXPECT_EQ(s.fake.row(24).substr(0, 79), std::string(79, ' '));
    EXPECT_EQ(s.fake.video_memory().attr_at(24, 30), active_attributes()[0]);
    EXPECT_EQ(s.fake.bells, 0);
    EXPECT_EQ(s.fake.keys_left(), 0u);
  }
}

// The first byte of an extended key is not Y, and the cancel path returns without draining the
// keyboard, so the scan code is left for the next read.
TEST_F(PrintTest, ExtendedKeyCancelsAndLeavesItsSecondByte) {
  load_markup(dir, "T\n~S1 P\nx\n");
  s.fake.add_extended(SCAN_PGDN);
  print_page();
  EXPECT_EQ(s.fake.printed, "");
  ASSERT_EQ(s.fake.keys_left(), 1u);
  EXPECT_EQ(read_key(), SCAN_PGDN);
}

class PrintFaultBeforeStart : public PrintTest, public ::testing::WithParamInterface<uint8_t> {};

// The printer is opened before its status is asked, hence one open with nothing sent. The "k"
// survives to resume because the fault path never reaches the loop that drops type-ahead.
TEST_P(PrintFaultBeforeStart, SendsNothing) {
  s.fake.printer_fault_status = static_cast<uint8_t>(GetParam() | PRINTER_SELECTED);
  EXPECT_EQ(print("T\n~S1 P\nx\n", "yk"), "");
  expect_fault_rows();
  EXPECT_EQ(s.fake.keys_left(), 0u);
  EXPECT_EQ(s.fake.printer_opens, 1);
}

// One case for each bit of the PRINTER_FAULT mask.
INSTANTIATE_TEST_SUITE_P(Faults, PrintFaultBeforeStart,
                         ::testing::Values(PRINTER_OUT_OF_PAPER, PRINTER_IO_ERROR,
                                           PRINTER_TIMEOUT));

TEST_F(PrintTest, BusyOrUnselectedPrinterIsNoFault) {
  s.fake.printer_fault_status = 0x40;  // acknowledge only: busy, not selected
  EXPECT_NE(print("T\n~S1 P\nx\n"), "");
}

TEST_F(PrintTest, FaultInTheMiddleEndsThePrintoutWithoutFormFeed) {
  std::string before = first_sheet_top("Lines", "Many") + OFF + "line 1\n";
  // Bytes count from 1: after `before`, the letters l, i and n are accepted and the fourth byte,
  // the e, fails.
  s.fake.printer_fault_at_byte = static_cast<int>(before.size()) + 4;
  load_markup(dir, numbered_lines(3, nullptr));
  s.fake.add_keys("y");
  s.fake.add_keys("kz", 100);  // typed after the printout failed
  print_page();
  EXPECT_EQ(s.fake.printed, before + "lin");
  EXPECT_FALSE(s.fake.printer_is_open);
  expect_fault_rows();
  // The resume key is used up; later keys stay for the page.
  EXPECT_EQ(s.fake.keys_left(), 1u);
}

// A printer that holds the printout (a spooler's job) is told to hand it on
// only when the printout is whole; its refusal is a printer fault.
TEST(PrintSubmit, OnlyAWholePrintoutIsSubmitted) {
  struct Case {
    const char* name;
    const char* keys;
    int fault_at_byte;
    uint8_t submit_status;
    int submits;
    bool fault_rows;
  };
  // A stop or a fault skips printer_submit altogether. In the last case every byte was accepted,
  // yet the fault bit in the submit status alone brings up the fault rows.
  for (Case c : {Case{"whole", "y", 0, 0, 1, false}, Case{"stopped by Q", "yq", 0, 0, 0, false},
                 Case{"fault while printing", "y", 20, 0, 0, true},
                 Case{"refused", "y", 0, PRINTER_IO_ERROR | PRINTER_SELECTED, 1, true}}) {
    SCOPED_TRACE(c.name);
    FakeSession session;
    ContentDir dir;
    load_markup(dir, numbered_lines(3, nullptr));
    session.fake.printer_fault_at_byte = c.fault_at_byte;
    session.fake.printer_submit_status = c.submit_status;
    session.fake.add_keys(c.keys);
    session.fake.add_keys("k", 100);  // typed later: the fault's key, or kept for the page
    print_page();
    EXPECT_EQ(session.fake.printer_submits, c.submits);
    EXPECT_FALSE(session.fake.printer_is_open);
    EXPECT_EQ(session.fake.row(23).substr(0, 79), c.fault_rows ? FAULT_ROW : PRINTING_ROW);
    EXPECT_EQ(session.fake.keys_left(), c.fault_rows ? 0u : 1u);
  }
}

TEST_F(PrintTest, FaultInTheBannerPrintsNothingMore) {
  s.fake.printer_fault_at_byte = 10;
  EXPECT_EQ(print("T\n~S1 P\nx\n", "yk"), std::string(banner_text, 9));
  expect_fault_rows();
}

TEST(Banner, SheetNumberEndsTheLine) {
  EXPECT_EQ(std::strlen(banner_text), 67u);
  struct Case {
    int sheet;
    const char* ending;
  };
  // The number has columns 75 and 76 before the terminator at 77, so 123 shows only its last two
  // digits.
  for (Case c : {Case{1, "   page 1"}, Case{9, "   page 9"}, Case{12, "   page 12"},
                 Case{123, "   page 23"}}) {
    SCOPED_TRACE(c.sheet);
    // Copied at once, because banner_line returns a shared buffer that its next call overwrites.
    std::string line = banner_line(c.sheet);
    EXPECT_EQ(line, std::string(banner_text) + c.ending);
  }
}

// The printout is named for a printer that holds it by the topic and the
// page it comes from.
TEST(PrintTitle, NamesTheTopicAndThePage) {
  FakeSession session;
  ContentDir dir;
  load_markup(dir, "Combinational Design\n~S1 One\na\n~S1 Two\nb\n");
  for (int page : {1, 2}) {
    cur_page = &toc[page - 1];
    session.fake.add_keys("y");
    print_page();
    EXPECT_EQ(session.fake.printer_title_text,
              "tutor: Combinational Design, page " + std::to_string(page));
  }
}

// Keys while a held printout is handed on act as between lines: Q stops the
// hand-off with no fault display, another key beeps and it goes on. The keys
// come once the hand-off has begun.
TEST(PrintSubmit, KeysDuringTheHandOff) {
  struct Case {
    const char* keys;  // after the Y
    bool stopped;
    int bells;
  };
  for (Case c : {Case{"q", true, 0}, Case{"xQ", true, 1}, Case{"x", false, 1}}) {
    SCOPED_TRACE(c.keys);
    FakeSession session;
    ContentDir dir;
    load_markup(dir, "T\n~S1 P\nx\n");
    session.fake.printer_submit_waits = true;
    session.fake.printer_message_text = "Sent to PDF as job 3";
    session.fake.add_keys("y");
    session.fake.add_keys(c.keys, 1);
    session.fake.add_keys("k", 100);  // typed later: kept for the page, or the receipt's key
    print_page();
    EXPECT_EQ(session.fake.bells, c.bells);
    EXPECT_FALSE(session.fake.printer_is_open);
    EXPECT_NE(session.fake.row(23).substr(0, 79), FAULT_ROW);
    // Only a printout handed on whole tells where it went.
    EXPECT_EQ(session.fake.row(22).find("Sent to PDF") != std::string::npos, !c.stopped);
    EXPECT_EQ(session.fake.keys_left(), c.stopped ? 1u : 0u);
  }
}

// The printer's words stand on row 22 from column 1, in the normal colour:
// under the fault rows after a fault, and after a whole printout where it
// went, until a key. Control bytes show as their codes, a character beyond
// ASCII as one '?', and a text too long is cut at 78 columns.
TEST(PrintMessage, StandsOnTheRowAboveThePrompts) {
  const std::string long_text(100, 'w');
  struct Case {
    const char* name;
    uint8_t submit_status;
    std::string message;
    std::string row;  // row 22, 79 columns
  };
  auto row = [](const std::string& text) {
    return " " + text + std::string(78 - text.size(), ' ');
  };
  for (const Case& c : {
           Case{"fault", PRINTER_IO_ERROR, "printer: lp: Unauthorized",
                row("printer: lp: Unauthorized")},
           Case{"receipt", 0, "Sent to PDF as job 12", row("Sent to PDF as job 12")},
           Case{"escapes", PRINTER_IO_ERROR,
                "a\x1b]2;x\x07"
                "b\x1b[2J",
                row("a<0x1b>]2;x<0x07>b<0x1b>[2J")},
           Case{"beyond ASCII", 0,
                "Sent to Dru\xc2\xa8"
                "cker \xe2\x80\x94 as job 1",
                row("Sent to Dru?cker ? as job 1")},
           Case{"long", PRINTER_IO_ERROR, long_text, row(long_text.substr(0, 75) + "...")},
       }) {
    SCOPED_TRACE(c.name);
    FakeSession session;
    ContentDir dir;
    load_markup(dir, "T\n~S1 P\nx\n");
    session.fake.printer_submit_status = c.submit_status;
    session.fake.printer_message_text = c.message;
    session.fake.add_keys("y");
    session.fake.add_keys("kz", 100);
    print_page();
    EXPECT_EQ(session.fake.row(22).substr(0, 79), c.row);
    EXPECT_EQ(session.fake.video_memory().attr_at(22, 1), active_attributes()[0]);
    bool fault = c.submit_status != 0;
    EXPECT_EQ(session.fake.row(23).substr(0, 79), fault ? FAULT_ROW : std::string(79, ' '));
    EXPECT_EQ(session.fake.row(24).substr(0, 79), RESUME_ROW);
    EXPECT_EQ(session.fake.keys_left(), 1u);  // one key resumed
  }
}

}  // namespace
}  // namespace tutor
