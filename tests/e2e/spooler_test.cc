// The real tutor printing through the real lp to a real print spooler of the test's own (a cupsd
// whose jobs are read back), a spooler that never answers, and none at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_spooler.h"
#include "tutor_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* CMD_LINE_FULL =
    " Space: next page    B: back up   G: go to page   P: print   R: return to menu ";
constexpr const char* LP = "/usr/bin/lp";
constexpr const char* PRINTING = "Printing current page.";
const std::vector<Fixture> SPOOL_TOPIC = {{"SPOOL", "INTRO"}};

std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// The header line of a page of the spool topic, with the empty line after it.
std::string header(const std::string& title, int page) {
  return " " + padded("Spool Topic", 21) + " " + padded(title, 35) + std::string(14, ' ') +
         "page " + std::to_string(page) + " \n\n";
}

// Why a test of lp cannot run here, or empty.
std::string no_lp() {
  if (access(LP, X_OK) != 0) return "lp is not installed (Debian package cups-client)";
  struct stat st;
  if (stat("/dev/lp0", &st) == 0 && S_ISCHR(st.st_mode))
    return "this machine has a printer device /dev/lp0, which comes before the spooler";
  return "";
}
// Why a test of lp and a spooler cannot run here, or empty.
std::string cannot_run() {
  if (TestSpooler::missing()) return "cupsd is not installed (Debian package cups-daemon)";
  return no_lp();
}

#define SKIP_WITHOUT(why)                            \
  if (std::string reason = (why); !reason.empty()) { \
    GTEST_SKIP() << reason;                          \
  }

// The tutor with no TUTOR_LPT1 and the system's lp, its spooler `server`,
// LPDEST and HOME as given.
TutorRun run_with(const std::string& server, const std::string& lpdest = "",
                  const std::string& home = "") {
  return TutorRun(SPOOL_TOPIC, with_env({{"TUTOR_LPT1", ""},
                                         {"PATH", "/usr/bin:/bin"},
                                         {"LPDEST", lpdest},
                                         {"PRINTER", ""},
                                         {"HOME", home},
                                         {"CUPS_SERVER", server}}));
}

// The processes whose parent is `pid`, from /proc.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    std::getline(in, line);
    size_t close = line.rfind(')');  // the command's name may hold anything
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
      found.push_back(std::stoi(name));
  }
  return found;
}

bool process_exists(pid_t pid) {
  return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) == 0;
}

// P and Y on the page shown, to a spooler that takes the job: row 22 says
// where it went until a key, then the page is back.
void print_to_spooler(PtySession& s, int job) {
  s.send("p");
  ASSERT_TEXT(s, "Print page?  (press Y or N)");
  s.send("y");
  std::string receipt = "Sent to e2e as job " + std::to_string(job);
  ASSERT_TEXT(s, receipt);
  EXPECT_EQ(s.find(receipt), std::make_pair(22, 1));
  EXPECT_EQ(s.find("Press any key to resume tutorial"), std::make_pair(24, 24));
  EXPECT_FALSE(s.contains(PRINTING)) << s.dump();
  s.send("x");
  ASSERT_SCREEN(s, !s.contains(receipt) && s.row(24).find("P: print") != std::string::npos);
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
    SKIP_WITHOUT(cannot_run());
    ASSERT_TRUE(spool.problem().empty()) << spool.problem();
  }
  TestSpooler spool;
};

// Each kind of page as one text/plain job titled by its topic and page: the
// sheet as the printer gets it, its emphasis codes left out, ending at its
// form feed.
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
  TutorRun run = run_with(spool.server());
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  int job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    if (c.page > 1) {
      ASSERT_NO_FATAL_FAILURE(run.go_to(c.page));
    }
    ASSERT_TEXT(run.s(), c.shown);
    ASSERT_NO_FATAL_FAILURE(print_to_spooler(run.s(), ++job));
    Job printed = split(spool.job(job));
    ASSERT_FALSE(printed.banner.empty()) << "no job " << job << "\n" << spool.log_tail();
    expect_banner(printed.banner, 1);
    EXPECT_EQ(printed.rest, "\n\n" + header(c.title, c.page) + c.body + CMD_LINE_FULL + "\n\f");
    EXPECT_EQ(spool.job_title(job), "tutor: Spool Topic, page " + std::to_string(c.page));
  }
  EXPECT_EQ(spool.job_names(), "job-1 job-2 job-3");
  PtySession& s = run.s();
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  ASSERT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  EXPECT_EQ(s.output().find("tutor: "), std::string::npos) << "a fault was told";
}

// A page of 60 lines: 55 on sheet 1, the rest on sheet 2 under its banner;
// two sheets and no more.
TEST_F(Spooler, LongPageBreaksIntoSheets) {
  TutorRun run = run_with(spool.server());
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  ASSERT_NO_FATAL_FAILURE(run.go_to(4));
  ASSERT_NO_FATAL_FAILURE(print_to_spooler(run.s(), 1));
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
  TutorRun run = run_with(spool.server());
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  ASSERT_NO_FATAL_FAILURE(run.go_to(4));
  ASSERT_NO_FATAL_FAILURE(print_page(run.s(), "yq"));
  ASSERT_NO_FATAL_FAILURE(print_to_spooler(run.s(), 1));
  std::string whole = spool.job(1);
  EXPECT_TRUE(whole.ends_with(std::string(CMD_LINE_FULL) + "\n\f")) << whole;
  EXPECT_EQ(spool.job_names(), "job-1");
}

// The options a user gave the queue with lpoptions reach the job.
TEST_F(Spooler, LpoptionsReachTheJob) {
  TempDir home;
  std::string command = "HOME='" + home.path().string() + "' CUPS_SERVER='" + spool.server() +
                        "' lpoptions -d e2e -o cpi=17 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  TutorRun run = run_with(spool.server(), "", home.path().string());
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  ASSERT_NO_FATAL_FAILURE(print_to_spooler(run.s(), 1));
  ASSERT_NE(spool.job(1), "") << spool.log_tail();
  EXPECT_NE(spool.job_options(1).find("cpi=17"), std::string::npos) << spool.job_options(1);
}

// LPDEST chooses the queue, as for lp, where the spooler has no default.
TEST(SpoolerDestination, LpdestNamesTheQueue) {
  SKIP_WITHOUT(cannot_run());
  TestSpooler spool(Queue::not_default);
  ASSERT_TRUE(spool.problem().empty()) << spool.problem();
  TutorRun run = run_with(spool.server(), "e2e");
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  ASSERT_NO_FATAL_FAILURE(print_to_spooler(run.s(), 1));
  EXPECT_NE(spool.job(1).find("A plain page.\n"), std::string::npos) << spool.log_tail();
}

// The printer's fault rows with the reason on the row above them, any key
// back to the page; after the run the reason once on standard error.
void expect_fault_with_reason(PtySession& s, const std::string& reason) {
  print_with_fault(s, " " + (reason.size() > 78 ? reason.substr(0, 75) + "..." : reason));
}

// What the run wrote from "tutor: " on once the terminal was back (after it
// left the alternate screen and the terminal's own report that may follow).
std::string told_after_the_run(const PtySession& s) {
  const std::string& out = s.output();
  size_t back = out.rfind("\x1b[?1049l");
  if (back == std::string::npos) return "(the alternate screen was not left)";
  size_t text = out.find("tutor: ", back);
  return text == std::string::npos ? "" : out.substr(text);
}

// R and Q: the run ends with status 0; gives what it told after the run.
std::string quit_and_tell(PtySession& s) {
  s.send("r");
  EXPECT_TRUE(s.wait_for_text("E2E MENU")) << s.dump();
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  return told_after_the_run(s);
}

struct FaultCase {
  const char* name;
  Queue queue;
  bool stopped;           // the spooler is stopped before the printout
  const char* lpdest;     // LPDEST in the tutor's environment
  const char* lpoptions;  // the user's lpoptions file, or null
  std::string reason;     // on row 22, and on standard error after "tutor: "; a "/" ends it
                          // where a path follows
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class SpoolerFault : public testing::TestWithParam<FaultCase> {};

// No spooler, no default destination, a queue that refuses the job or wants
// a password, a server's words with escape sequences: the printer's fault
// rows with lp's reason, never a prompt and never a byte of the server's raw;
// after the run the reason once on standard error.
TEST_P(SpoolerFault, ShowsTheFaultWithItsReason) {
  SKIP_WITHOUT(cannot_run());
  const FaultCase& c = GetParam();
  TestSpooler spool(c.queue);
  ASSERT_TRUE(spool.problem().empty()) << spool.problem();
  if (c.stopped) spool.stop();
  TempDir home;
  if (c.lpoptions != nullptr) {
    std::filesystem::create_directory(home.path() / ".cups");
    home.write(".cups/lpoptions", c.lpoptions);
  }
  std::string reason = c.reason;
  if (reason.ends_with("/")) {
    bool left = access(spool.server().c_str(), F_OK) == 0;  // the stopped spooler's socket
    reason +=
        spool.server().substr(1) + (left ? ": Connection refused" : ": No such file or directory");
  }
  TutorRun run = run_with(spool.server(), c.lpdest, home.path().string());
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  for (int attempt = 0; attempt < 2; attempt++)
    ASSERT_NO_FATAL_FAILURE(expect_fault_with_reason(s, reason));
  std::string told = quit_and_tell(s);
  EXPECT_EQ(told, "tutor: " + reason + "\r\n") << testing::PrintToString(told);
  EXPECT_EQ(s.output().find("assword"), std::string::npos) << "a prompt came";
  EXPECT_EQ(s.output().find("\x1b]2;"), std::string::npos) << "a server's escape came raw";
  EXPECT_EQ(spool.job_names(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Spooler, SpoolerFault,
    testing::Values(
        FaultCase{"stopped", Queue::default_queue, true, "", nullptr, "printer: print spooler /"},
        FaultCase{"no_default", Queue::not_default, false, "", nullptr,
                  "printer: lp: Error - No default destination."},
        FaultCase{"lpdest_unknown", Queue::default_queue, false, "nosuch", nullptr,
                  "printer: lp: Error - LPDEST environment variable names default destination "
                  "that does not exist."},
        FaultCase{"refusing", Queue::refusing, false, "", nullptr,
                  "printer: lp: Destination \"e2e\" is not accepting jobs."},
        FaultCase{"password", Queue::password, false, "", nullptr, "printer: lp: Unauthorized"},
        FaultCase{"escapes", Queue::default_queue, false, "",
                  "Default e2e job-sheets=\x1b]2;gone\x07\x1b[2J\n",
                  "printer: lp: Bad job-sheets value \"<0x1b>]2;gone<0x07><0x1b>[2J\"."}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// No lp on PATH: the printer is not there, and the reason says what to do.
TEST(NoPrintCommand, IsAFaultThatSaysWhatToInstall) {
  SKIP_WITHOUT(std::string(access("/dev/lp0", F_OK) == 0 ? "this machine has /dev/lp0" : ""));
  TempDir empty;
  TutorRun run(SPOOL_TOPIC, with_env({{"TUTOR_LPT1", ""}, {"PATH", empty.path().string()}}));
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  const std::string reason =
      "printer: no print command \"lp\": install cups-client, or set TUTOR_LPT1";
  ASSERT_NO_FATAL_FAILURE(expect_fault_with_reason(s, reason));
  EXPECT_EQ(quit_and_tell(s), "tutor: " + reason + "\r\n");
}

// A socket that takes connections and never answers: a print spooler that
// does not answer.
class SilentServer {
 public:
  SilentServer() {
    path_ = dir_.file("silent.sock");
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd_, 16) != 0)
      path_.clear();
  }
  ~SilentServer() {
    if (fd_ >= 0) close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  // Empty where it could not be made.
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  int fd_ = -1;
};

// P and Y to the silent server: lp runs, the printing row stands; gives lp's
// process id.
pid_t print_to_silent(TutorRun& run) {
  PtySession& s = run.s();
  s.send("p");
  EXPECT_TRUE(s.wait_for_text("Print page?")) << s.dump();
  s.send("y");
  EXPECT_TRUE(s.wait_for_text(PRINTING)) << s.dump();
  pid_t lp = 0;
  EXPECT_TRUE(s.wait_until([&] {
    std::vector<pid_t> children = children_of(s.pid());
    if (children.size() == 1) lp = children[0];
    return lp != 0;
  })) << "lp did not start";
  return lp;
}

class SilentSpooler : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT(no_lp());
    ASSERT_FALSE(server.path().empty());
  }
  SilentServer server;
};

// Q while lp waits for the silent spooler: acted on at once, lp ended, no
// fault; a resize meanwhile is acted on too.
TEST_F(SilentSpooler, QStopsTheWaitAtOnce) {
  TutorRun run = run_with(server.path());
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  pid_t lp = print_to_silent(run);
  ASSERT_GT(lp, 0);
  s.resize(27, 80);  // the screen moves down a row
  ASSERT_SCREEN(s, s.find(PRINTING).first == 24);
  auto start = Clock::now();
  s.send("q");
  ASSERT_SCREEN(s, !s.contains(PRINTING) && s.row(25).find("P: print") != std::string::npos);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  std::printf("Q to the page with a silent spooler: %lld ms\n",
              static_cast<long long>(took.count()));
  EXPECT_LT(took, 500ms);
  EXPECT_FALSE(s.contains("Error in printing")) << s.dump();
  EXPECT_TRUE(children_of(s.pid()).empty());
  EXPECT_FALSE(process_exists(lp));
  EXPECT_EQ(quit_and_tell(s), "");
}

// Left alone, the wait ends at its bound: the fault rows, and the reason
// says the spooler did not answer; lp is ended.
TEST_F(SilentSpooler, TheBoundEndsTheWait) {
  TutorRun run = run_with(server.path());
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  auto start = Clock::now();
  pid_t lp = print_to_silent(run);
  ASSERT_GT(lp, 0);
  ASSERT_TRUE(s.wait_for_text(">>> Error in printing <<<", 40s)) << s.dump();
  auto took = Clock::now() - start;
  EXPECT_GE(took, 14s);
  const std::string reason =
      "printer: the print spooler did not answer within 15 s (" + server.path() + ")";
  EXPECT_EQ(s.row(22), " " + (reason.size() > 78 ? reason.substr(0, 75) + "..." : reason));
  EXPECT_TRUE(children_of(s.pid()).empty());
  EXPECT_FALSE(process_exists(lp));
  s.send("x");
  ASSERT_SCREEN(s, s.row(24).find("P: print") != std::string::npos);
  EXPECT_EQ(quit_and_tell(s), "tutor: " + reason + "\r\n");
}

class SignalWhilePrinting : public testing::TestWithParam<int> {};

// A signal that ends the run while lp waits: the terminal is put back, the
// reason is told, and lp is ended with it (the test takes in the orphans to
// see it end).
TEST_P(SignalWhilePrinting, EndsLpAndTellsWhy) {
  SKIP_WITHOUT(no_lp());
  SilentServer server;
  ASSERT_FALSE(server.path().empty());
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct Unreap {
    ~Unreap() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } unreap;
  TutorRun run = run_with(server.path());
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  pid_t lp = print_to_silent(run);
  ASSERT_GT(lp, 0);
  if (GetParam() == SIGINT)
    s.send("\x03");  // Ctrl-C
  else
    s.signal(GetParam());
  ASSERT_TRUE(killed_by(s.wait_exit(), GetParam())) << s.dump();
  expect_terminal_restored(s);
  EXPECT_EQ(told_after_the_run(s),
            "tutor: printer: the run ended while lp was handing the printout on\r\n");
  // lp, now the test's, has been killed.
  int status = 0;
  pid_t reaped = 0;
  auto deadline = Clock::now() + 10s;
  while ((reaped = waitpid(lp, &status, WNOHANG)) == 0 && Clock::now() < deadline) usleep(10'000);
  ASSERT_EQ(reaped, lp) << "lp was left running";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

INSTANTIATE_TEST_SUITE_P(Spooler, SignalWhilePrinting, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// The terminal closing while lp waits, with SIGHUP ignored as nohup leaves
// it: the run ends for want of input, and lp is ended and reaped before.
TEST(SpoolerEnd, ClosedTerminalEndsLpWithTheRun) {
  SKIP_WITHOUT(no_lp());
  SilentServer server;
  ASSERT_FALSE(server.path().empty());
  TutorRun run(SPOOL_TOPIC, [&] {
    SessionOptions options =
        with_env({{"TUTOR_LPT1", ""}, {"PATH", "/usr/bin:/bin"}, {"CUPS_SERVER", server.path()}});
    options.ignore_hangup = true;
    return options;
  }());
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "A plain page."));
  pid_t lp = print_to_silent(run);
  ASSERT_GT(lp, 0);
  s.hang_up();
  EXPECT_TRUE(exited_with(s.wait_exit(5s), 1));
  EXPECT_FALSE(process_exists(lp)) << "lp " << lp << " was left behind";
}

}  // namespace
}  // namespace e2e
