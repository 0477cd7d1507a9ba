// The real tutor printing a page of our fixture to the device TUTOR_LPT1 names.
#include <gtest/gtest.h>

#include <memory>

#include "tutor_run.h"

namespace e2e {
namespace {

// The literals are split because a hex escape takes in all the hex digits that follow: "\x1bE"
// would read as one escape of value 0x1bE, not as ESC and the letter E.
const std::string EMPHASIS_ON =
    "\x1b"
    "E\x1b"
    "G";
const std::string EMPHASIS_OFF =
    "\x1b"
    "F\x1b"
    "H";
constexpr const char* CMD_LINE_FULL =
    " Space: next page    B: back up   G: go to page   P: print   R: return to menu ";

TEST(Printing, PageGoesToTheFileInPrinterBytes) {
  TempDir out;
  out.write("lpt1", "");  // a file that collects the printer's bytes; a missing one is no printer
  std::string printer = out.file("lpt1");
  TutorRun run(INTRO_TOPIC, with_env({{"TUTOR_LPT1", printer}}));
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  PtySession& s = *run.tutor;

  s.send("p");
  ASSERT_TEXT(s, "Print page?  (press Y or N)");
  // The prompt is 27 characters wide, so column 26 centres it in 80 columns: (80 - 27) / 2,
  // rounded down.
  EXPECT_EQ(s.find("Print page?"), std::make_pair(23, 26));
  EXPECT_EQ(s.row(24), "");  // the command line is erased
  s.send("y");
  // Printed, then the page plays again from its first line.
  ASSERT_SCREEN(
      s, s.row(24).find("Space: next page") != std::string::npos && s.contains("Page one text."));

  // Reading is left until the command line is back: the prompt had emptied row 24, so its text
  // there cannot be a leftover from before the printout.
  std::string printed = read_file(printer);
  size_t banner_end = printed.find('\n');
  ASSERT_NE(banner_end, std::string::npos) << testing::PrintToString(printed);
  std::string banner = printed.substr(0, banner_end);
  // Only the banner's length and end are fixed: 76 bytes, the last 9 being the page number, leave
  // 67 that may vary.
  EXPECT_EQ(banner.size(), 76u) << banner;
  EXPECT_EQ(banner.substr(banner.size() - 9), "   page 1") << banner;
  std::string header =
      " E2E Topic             First page" + std::string(25, ' ') + std::string(14, ' ') + "page 1 ";
  // Compared byte for byte, so a missing emphasis switch, blank line or form feed fails the test.
  std::string expected = "\n\n" + EMPHASIS_ON + header + "\n" + EMPHASIS_OFF + "\n" + EMPHASIS_OFF +
                         "Page one text.\n" + EMPHASIS_ON + "Loud" + EMPHASIS_OFF +
                         " and quiet, codes <STX><ETX> shown.\n" + EMPHASIS_ON + CMD_LINE_FULL +
                         "\n" + EMPHASIS_OFF + "\x0c\n";
  EXPECT_EQ(printed.substr(banner_end + 1), expected);
}

TEST(Printing, AnyKeyButYCancels) {
  TempDir out;
  out.write("lpt1", "");
  std::string printer = out.file("lpt1");
  TutorRun run(INTRO_TOPIC, with_env({{"TUTOR_LPT1", printer}}));
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  PtySession& s = *run.tutor;
  s.send("p");
  ASSERT_TEXT(s, "Print page?");
  s.send("n");
  ASSERT_SCREEN(
      s, !s.contains("Print page?") && s.row(24).find("Space: next page") != std::string::npos);
  // Still empty: not even the banner goes out before the answer.
  EXPECT_EQ(read_file(printer), "");
}

class PrinterFault : public testing::TestWithParam<const char*> {};

// A printer that cannot take the bytes: the error rows, any key, the page again.
TEST_P(PrinterFault, ShowsTheErrorAndGoesBackToThePage) {
  TempDir elsewhere;
  // A parameter starting with '/' is used as it is; others land in a fresh folder, where
  // missing-folder is never made, so the open fails. /dev/full does open, but its writes fail.
  std::string printer = GetParam()[0] == '/' ? GetParam() : elsewhere.file(GetParam());
  TutorRun run(INTRO_TOPIC, with_env({{"TUTOR_LPT1", printer}}));
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(print_with_fault(s));
  EXPECT_EQ(s.bells(), 1);
  EXPECT_TRUE(s.running());
}

INSTANTIATE_TEST_SUITE_P(Devices, PrinterFault,
                         testing::Values("/dev/full", "missing-folder/printer"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names allow no slashes or hyphens, and must differ: a second
                           // absolute path would need its own name here.
                           return std::string(info.param[0] == '/' ? "dev_full" : "missing_path");
                         });

}  // namespace
}  // namespace e2e
