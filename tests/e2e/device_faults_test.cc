// The real tutor with ports that fail: printer and COM1 files made on first use, files at the size
// limit, and why each device failed told on standard error after the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

constexpr const char* DOWNLOAD_ERROR = "Error -- download not completed.";

// G and Enter alone: the page plays again from its first line.
void play_again(PtySession& s) {
  s.send("g");
  ASSERT_TEXT(s, "DIRECTORY");
  s.send("\r");
  ASSERT_SCREEN(s, !s.contains("DIRECTORY"));
}

// R and Q: the run ends with status 0; gives what it wrote once the terminal
// was back (after it left the alternate screen).
std::string quit_and_tell(PtySession& s) {
  s.send("r");
  EXPECT_TRUE(s.wait_for_text("E2E MENU")) << s.dump();
  s.send("q");
  int status = s.wait_exit();
  EXPECT_TRUE(exited_with(status, 0)) << "status " << status << "\n" << s.dump();
  const std::string& out = s.output();
  size_t back = out.rfind("\x1b[?1049l");
  if (back == std::string::npos) return "(the alternate screen was not left)";
  // The terminal's own report that may follow the restore bytes.
  size_t text = out.find("tutor: ", back);
  return text == std::string::npos ? "" : out.substr(text);
}

// A device file the tutor made: 0644 less the umask.
void expect_usual_mode(const std::string& path) {
  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask) << path;
}

// TUTOR_LPT1 naming a file that is not there yet: made at the first
// printout with the usual mode, later printouts appended.
TEST(PrinterFile, IsMadeOnFirstUseAndAppended) {
  TempDir out;
  std::string printer = out.file("printout");
  TutorRun run(INTRO_TOPIC, with_env({{"TUTOR_LPT1", printer}}));
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  ASSERT_NO_FATAL_FAILURE(print_page(s));
  std::string once = read_file(printer);
  EXPECT_TRUE(once.ends_with("\f\n")) << testing::PrintToString(once);
  ASSERT_NO_FATAL_FAILURE(print_page(s));
  EXPECT_EQ(read_file(printer), once + once);
  expect_usual_mode(printer);
  EXPECT_EQ(quit_and_tell(s), "");
}

// TUTOR_COM1 naming a file that is not there yet: made at the first
// download with the usual mode, as the printer's file is.
TEST(SerialFile, IsMadeOnFirstUse) {
  TempDir out;
  std::string port = out.file("download");
  TutorRun run(INTRO_TOPIC, with_env({{"TUTOR_COM1", port}}));
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  ASSERT_NO_FATAL_FAILURE(run.go_to(3));
  ASSERT_TEXT(s, "after transmit");
  EXPECT_FALSE(s.contains(DOWNLOAD_ERROR)) << s.dump();
  EXPECT_EQ(read_file(port), std::string("AB\0CD", 5));
  expect_usual_mode(port);
  EXPECT_EQ(quit_and_tell(s), "");
}

// A printer and a COM1 in a folder that is not there:
// each fault as it always shows, and after the run each reason once, in the
// order met.
TEST(DeviceFaults, AreToldOnStandardErrorAfterTheRun) {
  TempDir out;
  std::string printer = out.file("no-such-folder/lpt1");
  std::string port = out.file("no-such-folder/com1");
  TutorRun run(INTRO_TOPIC, with_env({{"TUTOR_LPT1", printer}, {"TUTOR_COM1", port}}));
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  ASSERT_NO_FATAL_FAILURE(print_with_fault(s));
  ASSERT_NO_FATAL_FAILURE(print_with_fault(s));
  ASSERT_NO_FATAL_FAILURE(run.go_to(3));
  ASSERT_TEXT(s, DOWNLOAD_ERROR);
  ASSERT_NO_FATAL_FAILURE(play_again(s));
  ASSERT_TEXT(s, DOWNLOAD_ERROR);
  EXPECT_EQ(quit_and_tell(s), "tutor: printer " + printer +
                                  ": No such file or directory\r\n"
                                  "tutor: COM1 " +
                                  port + ": No such file or directory\r\n");
}

// The intro topic with `variable` naming `path`, under a file size limit.
TutorRun limited_run(const char* variable, const std::string& path, long long limit) {
  SessionOptions options = with_env({{variable, path}});
  options.file_size_limit = limit;
  return TutorRun(INTRO_TOPIC, options);
}

// A printer file that reaches the file size limit mid-printout: the fault
// rows and the run goes on (SIGXFSZ does not end it); the file holds what
// fitted.
TEST(FileSizeLimit, PrinterFileAtTheLimitIsAPrinterFault) {
  constexpr long long LIMIT = 100;
  TempDir out;
  std::string printer = out.file("lpt1");
  TutorRun run = limited_run("TUTOR_LPT1", printer, LIMIT);
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  ASSERT_NO_FATAL_FAILURE(print_with_fault(s));
  EXPECT_EQ(read_file(printer).size(), static_cast<size_t>(LIMIT));
  ASSERT_NO_FATAL_FAILURE(print_with_fault(s));  // full from the start
  EXPECT_EQ(read_file(printer).size(), static_cast<size_t>(LIMIT));
  EXPECT_EQ(quit_and_tell(s), "tutor: printer " + printer + ": File too large\r\n");
}

// COM1 a file that reaches the limit during a download: the rest of the block
// is lost and the page goes on; the next download finds the file full and
// shows the download error.
TEST(FileSizeLimit, SerialFileAtTheLimitIsASerialFault) {
  constexpr long long LIMIT = 3;  // the block is AB, a NUL, CD
  TempDir out;
  out.write("com1", "");
  std::string port = out.file("com1");
  TutorRun run = limited_run("TUTOR_COM1", port, LIMIT);
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  ASSERT_NO_FATAL_FAILURE(run.go_to(3));
  ASSERT_TEXT(s, "after transmit");
  EXPECT_FALSE(s.contains(DOWNLOAD_ERROR)) << s.dump();
  EXPECT_EQ(read_file(port), std::string("AB\0", 3));
  ASSERT_NO_FATAL_FAILURE(play_again(s));
  ASSERT_TEXT(s, DOWNLOAD_ERROR);
  EXPECT_FALSE(s.contains("after transmit")) << s.dump();
  EXPECT_EQ(quit_and_tell(s), "tutor: COM1 " + port + ": File too large\r\n");
}

}  // namespace
}  // namespace e2e
