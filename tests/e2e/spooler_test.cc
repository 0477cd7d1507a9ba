// The real tutor printing through a real print spooler: a cupsd of the test's own, its jobs read
// back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "test_spooler.h"
#include "tutor_run.h"

namespace e2e {
namespace {

constexpr const char* CMD_LINE_FULL =
    " Space: next page    B: back up   G: go to page   P: print   R: return to menu ";
const std::vector<Fixture> SPOOL_TOPIC = {{"SPOOL", "INTRO"}};

std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// The header line of a page of the spool topic, with the empty line after it.
std::string header(const std::string& title, int page) {
  return " " + padded("Spool Topic", 21) + " " + padded(title, 35) + std::string(14, ' ') +
         "page " + std::to_string(page) + " \n\n";
}

// Why a spooler test cannot run here, or empty.
std::string cannot_run() {
  if (TestSpooler::missing()) return "cupsd is not installed (Debian package cups)";
  struct stat st;
  if (stat("/dev/lp0", &st) == 0 && S_ISCHR(st.st_mode))
    return "this machine has a printer device /dev/lp0, which comes before the spooler";
  return "";
}

#define SKIP_WITHOUT_SPOOLER()                        \
  if (std::string why = cannot_run(); !why.empty()) { \
    GTEST_SKIP() << why;                              \
  }

// The tutor with no TUTOR_LPT1, its spooler the test's, LPDEST as given.
TutorRun run_with(const TestSpooler& spool, const std::string& lpdest = "") {
  return TutorRun(SPOOL_TOPIC, with_env({{"TUTOR_LPT1", ""},
                                         {"LPDEST", lpdest},
                                         {"PRINTER", ""},
                                         {"CUPS_SERVER", spool.socket()}}));
}

// A job is one sheet or more: its first line the banner of sheet 1.
struct Job {
  std::string banner;
  std::string rest;
};
Job split(const std::string& job) {
  size_t end = job.find('\n');
  if (end == std::string::npos) return {job, ""};
  return {job.substr(0, end), job.substr(end + 1)};
}

void expect_banner(const std::string& banner, int sheet) {
  EXPECT_EQ(banner.size(), sheet < 10 ? 76u : 77u) << banner;
  EXPECT_TRUE(banner.ends_with("   page " + std::to_string(sheet))) << banner;
}

class Spooler : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SPOOLER();
    ASSERT_TRUE(spool.problem().empty()) << spool.problem();
  }
  TestSpooler spool;
};

// Each kind of page as one text/plain job: the sheet as the printer gets it,
// its emphasis codes left out.
TEST_F(Spooler, PrintsAPageOfEachKindAsOneJob) {
  struct Case {
    int page;
    const char* title;
    const char* shown;  // the page's last line, on the screen once it has played
    std::string body;   // the text and the status line
  };
  const std::vector<Case> cases = {
      {1, "Plain page", "Loud and quiet.", "A plain page.\nLoud and quiet.\n"},
      {2, "Live page", "Second live line.",
       "First live line.\nSecond live line.\n" + std::string(24, ' ') +
           " Ctrl-S: pause    Ctrl-Q: resume \n"},
      {3, "Rolled page", "rolled 03",
       "rolled 01\nrolled 02\nrolled 03\n" + std::string(15, ' ') +
           " U or PgUp: scroll up     D or PgDn: scroll down \n"},
  };
  TutorRun run = run_with(spool);
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  int job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    if (c.page > 1) {
      ASSERT_NO_FATAL_FAILURE(run.go_to(c.page));
    }
    ASSERT_TEXT(run.s(), c.shown);
    ASSERT_NO_FATAL_FAILURE(print_page(run.s()));
    Job printed = split(spool.job(++job));
    ASSERT_FALSE(printed.banner.empty()) << "no job " << job << "\n" << spool.log_tail();
    expect_banner(printed.banner, 1);
    EXPECT_EQ(printed.rest, "\n\n" + header(c.title, c.page) + c.body + CMD_LINE_FULL + "\n\f");
  }
  EXPECT_EQ(spool.job_names(), "job-1 job-2 job-3");
  PtySession& s = run.s();
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  ASSERT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  EXPECT_EQ(s.output().find("tutor: "), std::string::npos) << "a fault was told";
}

// A page of 60 lines: 55 on sheet 1, the rest on sheet 2 under its banner.
TEST_F(Spooler, LongPageBreaksIntoSheets) {
  TutorRun run = run_with(spool);
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  ASSERT_NO_FATAL_FAILURE(run.go_to(4));
  ASSERT_NO_FATAL_FAILURE(print_page(run.s()));
  Job printed = split(spool.job(1));
  ASSERT_FALSE(printed.banner.empty()) << spool.log_tail();
  expect_banner(printed.banner, 1);
  std::string sheet1;
  std::string sheet2;
  for (int n = 1; n <= 60; n++)
    (n <= 55 ? sheet1 : sheet2) += (n < 10 ? "long 0" : "long ") + std::to_string(n) + "\n";
  std::string banner2 = printed.banner.substr(0, 75) + "2";
  EXPECT_EQ(printed.rest, "\n\n" + header("Long page", 4) + sheet1 + "\f\n" + banner2 + "\n\n\n" +
                              sheet2 + CMD_LINE_FULL + "\n\f");
}

// Q stops the printout before its end: nothing reaches the spooler; the next
// whole printout is its first job.
TEST_F(Spooler, StoppedPrintoutSendsNoJob) {
  TutorRun run = run_with(spool);
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  ASSERT_NO_FATAL_FAILURE(run.go_to(4));
  ASSERT_NO_FATAL_FAILURE(print_page(run.s(), "yq"));
  ASSERT_NO_FATAL_FAILURE(print_page(run.s()));
  std::string whole = spool.job(1);
  EXPECT_TRUE(whole.ends_with(std::string(CMD_LINE_FULL) + "\n\f")) << whole;
  EXPECT_EQ(spool.job_names(), "job-1");
}

// LPDEST chooses the queue, as for lp, where the spooler has no default.
TEST(SpoolerDestination, LpdestNamesTheQueue) {
  SKIP_WITHOUT_SPOOLER();
  TestSpooler spool(Queue::not_default);
  ASSERT_TRUE(spool.problem().empty()) << spool.problem();
  TutorRun run = run_with(spool, "e2e");
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  ASSERT_NO_FATAL_FAILURE(print_page(run.s()));
  EXPECT_NE(spool.job(1).find("A plain page.\n"), std::string::npos) << spool.log_tail();
}

struct FaultCase {
  const char* name;
  Queue queue;
  bool stopped;        // the spooler is stopped before the printout
  const char* lpdest;  // LPDEST in the tutor's environment
  const char* reason;  // the start of the line on standard error
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class SpoolerFault : public testing::TestWithParam<FaultCase> {};

// No spooler, no default destination, a queue that refuses the job: the
// printer's fault rows, any key back to the page, and after the run the
// reason once on standard error, however often it came.
TEST_P(SpoolerFault, ShowsThePrinterFaultAndTellsWhyAfterTheRun) {
  SKIP_WITHOUT_SPOOLER();
  TestSpooler spool(GetParam().queue);
  ASSERT_TRUE(spool.problem().empty()) << spool.problem();
  if (GetParam().stopped) spool.stop();
  TutorRun run = run_with(spool, GetParam().lpdest);
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  for (int attempt = 0; attempt < 2; attempt++) ASSERT_NO_FATAL_FAILURE(print_with_fault(s));
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  ASSERT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  const std::string& out = s.output();
  size_t at = out.find(GetParam().reason);
  ASSERT_NE(at, std::string::npos) << testing::PrintToString(out.substr(out.size() - 300));
  EXPECT_EQ(out.find("tutor: printer", at + 1), std::string::npos) << "told twice";
  EXPECT_NE(out.find("\r\n", at), std::string::npos);
  EXPECT_EQ(spool.job_names(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Spooler, SpoolerFault,
    testing::Values(FaultCase{"stopped", Queue::default_queue, true, "",
                              "tutor: printer: print spooler /"},
                    FaultCase{"no_default", Queue::not_default, false, "",
                              "tutor: printer: no default destination\r\n"},
                    FaultCase{"lpdest_unknown", Queue::default_queue, false, "nosuch",
                              "tutor: printer nosuch: no such destination\r\n"},
                    FaultCase{"refusing", Queue::refusing, false, "", "tutor: printer e2e: "}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
