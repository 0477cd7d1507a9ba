// LPT1 through the print spooler with a stand-in lp on PATH: the printout handed on, lp's words,
// its bound, keys during the wait, and the child it leaves (none).
#include "linux/linux_spool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "testing/env_scope.h"
#include "testing/temp_dir.h"

namespace tutor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint8_t FAULTS = PRINTER_TIMEOUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A folder on PATH, alone, holding an `lp` that runs `body` (a shell script)
// in the folder `dir`: its arguments are in "$@", the printout in "$5".
class StandInLp {
 public:
  explicit StandInLp(const std::string& body) : path_("PATH", dir.path().c_str()) {
    dir.write("lp", "#!/bin/sh\nPATH=/usr/bin:/bin\ncd '" + dir.path().string() + "'\n" + body);
    chmod(dir.file("lp").c_str(), 0755);
  }
  TempDir dir;

 private:
  EnvScope path_;
};

// Records lp's children as the platform's signal handlers get them.
struct ChildWatch {
  pid_t last = 0;        // the last child started
  bool running = false;  // told of a start and not of the end
  void watch(SpoolPrinter& spool) {
    spool.on_child([this](pid_t pid) {
      if (pid > 0) last = pid;
      running = pid > 0;
    });
  }
  // The last child is gone altogether: ended and reaped.
  bool gone() const { return last > 0 && kill(last, 0) != 0 && errno == ESRCH; }
};

// Waits as DeviceOnlyWait does, and notes the deadlines it is given: the
// latest, and the clock at the first wait.
struct DeadlineWatch : DeviceWait {
  int waits = 0;
  DeviceClock::time_point first_call{};
  DeviceClock::time_point latest{};
  Wake wait(int fd, short events, DeviceClock::time_point deadline, bool keys_end_it) override {
    if (waits++ == 0) first_call = DeviceClock::now();
    latest = std::max(latest, deadline);
    return DeviceOnlyWait().wait(fd, events, deadline, keys_end_it);
  }
};

// Hands `printout` to a spooler printer and gives the status of the hand-off.
uint8_t hand_on(SpoolPrinter& spool, const std::string& printout) {
  spool.open();
  for (char c : printout) spool.output(static_cast<uint8_t>(c));
  return spool.submit();
}

// The spooler gets the printout up to its last form feed: no line feed after
// it to start an empty sheet; the form feeds between sheets stay as they are.
TEST(SpooledText, EndsAtTheLastFormFeed) {
  struct Case {
    std::string printout;
    std::string spooled;
  };
  for (const Case& c :
       {Case{"one\n\f\n", "one\n\f"}, Case{"one\n\f\ntwo\n\f\n", "one\n\f\ntwo\n\f"},
        Case{"one\n", "one\n"}, Case{"", ""}}) {
    SCOPED_TRACE(testing::PrintToString(c.printout));
    EXPECT_EQ(spooled_text(c.printout), c.spooled);
  }
}

TEST(Receipt, TellsTheQueueAndTheJob) {
  struct Case {
    const char* said;
    const char* receipt;
  };
  for (const Case& c :
       {Case{"request id is PDF-12 (1 file(s))\n", "Sent to PDF as job 12"},
        Case{"request id is hall-laser-3 (1 file(s))\n", "Sent to hall-laser as job 3"},
        Case{"request id is PDF-x (1 file(s))\n", "Sent to the print spooler"},
        Case{"request id is -7\n", "Sent to the print spooler"},
        Case{"", "Sent to the print spooler"}}) {
    SCOPED_TRACE(c.said);
    EXPECT_EQ(receipt_from(c.said), c.receipt);
  }
}

TEST(SpoolerAddress, GivesThePortWhereItIsLeftOut) {
  struct Case {
    const char* server;  // CUPS_SERVER; null: unset
    const char* ipp_port;
    const char* address;
  };
  for (const Case& c :
       {Case{nullptr, nullptr, ""}, Case{"", nullptr, ""},
        Case{"/run/cups/cups.sock", nullptr, "/run/cups/cups.sock"},
        Case{"127.0.0.1", nullptr, "127.0.0.1:631"}, Case{"127.0.0.1:1", nullptr, "127.0.0.1:1"},
        Case{"print.example/version=1.1", nullptr, "print.example:631"},
        Case{"[::1]", nullptr, "[::1]:631"}, Case{"[::1]:8631", nullptr, "[::1]:8631"},
        Case{"print.example", "8000", "print.example:8000"}}) {
    SCOPED_TRACE(c.server != nullptr ? c.server : "(unset)");
    EnvScope server("CUPS_SERVER", c.server);
    EnvScope port("IPP_PORT", c.ipp_port);
    EXPECT_EQ(spooler_address(), c.address);
  }
}

// lp gets the printout up to its last form feed, as a file it reads by name,
// with the job's title, its input /dev/null, in a session of its own without
// a terminal, its messages in the plain locale; its receipt is told.
TEST(SpoolPrinter, HandsTheWholePrintoutToLp) {
  StandInLp lp(
      "printf '%s\\n' \"$@\" >args\n"
      "cat \"$5\" >job\n"
      "readlink /proc/$$/fd/0 >stdin\n"
      "cut -d' ' -f1,6,7 /proc/$$/stat >stat\n"
      "echo \"$LC_ALL\" >locale\n"
      "echo 'request id is PDF-12 (1 file(s))'\n");
  EnvScope locale("LC_ALL", "C.UTF-8");
  DeviceOnlyWait wait;
  SpoolPrinter spool(wait);
  ChildWatch child;
  child.watch(spool);
  spool.set_title("tutor: Combinational Design, page 7");
  EXPECT_EQ(hand_on(spool, "one\n\f\ntwo\n\f\n") & FAULTS, 0);
  EXPECT_EQ(spool.receipt(), "Sent to PDF as job 12");
  EXPECT_EQ(spool.last_fault(), "");
  EXPECT_EQ(file_text(lp.dir.file("job")), "one\n\f\ntwo\n\f");
  EXPECT_EQ(file_text(lp.dir.file("args")),
            "-t\ntutor: Combinational Design, page 7\n-o\ndocument-format=text/plain\n/dev/fd/3\n");
  EXPECT_EQ(file_text(lp.dir.file("stdin")), "/dev/null\n");
  // Its own session (the session id is its pid) and no controlling terminal.
  std::istringstream stat(file_text(lp.dir.file("stat")));
  pid_t pid = 0;
  pid_t session = 0;
  int tty = -1;
  stat >> pid >> session >> tty;
  EXPECT_EQ(pid, child.last);
  EXPECT_EQ(session, pid);
  EXPECT_EQ(tty, 0);
  EXPECT_EQ(file_text(lp.dir.file("locale")), "C\n");
  EXPECT_FALSE(child.running);
  EXPECT_TRUE(child.gone());
  spool.close();
}

// lp's refusal is a printer fault with lp's words, every control byte in them
// shown visibly on standard error; where it says nothing, its exit status.
// A spooler it cannot reach (it says "no default destination") is told by
// the address's own reason.
TEST(SpoolPrinter, RefusalIsAFaultWithLpsWords) {
  TempDir dir;
  dir.write("not-a-socket", "");
  std::string quiet = dir.file("quiet.sock");  // bound, nobody listens
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, quiet.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const char* no_default = "echo 'lp: Error - No default destination.' >&2; exit 1\n";
  struct Case {
    const char* name;
    std::string body;
    std::string server;  // CUPS_SERVER
    std::string reason;  // as noted, and as told on standard error
    std::string told;
  };
  const std::vector<Case> cases = {
      {"words", "echo 'lp: Unauthorized' >&2\n echo >&2; exit 1\n", "", "printer: lp: Unauthorized",
       "printer: lp: Unauthorized"},
      {"lines", "printf 'lp: one\\n  two  \\n' >&2; exit 2\n", "", "printer: lp: one; two",
       "printer: lp: one; two"},
      {"escapes", "printf 'lp: Bad \\033]2;x\\007 \\033[2J\\n' >&2; exit 1\n", "",
       "printer: lp: Bad \x1b]2;x\x07 \x1b[2J", "printer: lp: Bad <0x1b>]2;x<0x07> <0x1b>[2J"},
      {"silent failure", "exit 3\n", "", "printer: lp failed with exit status 3",
       "printer: lp failed with exit status 3"},
      {"missing socket", no_default, dir.file("missing.sock"),
       "printer: print spooler " + dir.file("missing.sock") + ": No such file or directory", ""},
      {"not a socket", no_default, dir.file("not-a-socket"),
       "printer: print spooler " + dir.file("not-a-socket") + ": Socket operation on non-socket",
       ""},
      {"nobody listens", no_default, quiet,
       "printer: print spooler " + quiet + ": Connection refused", ""},
      {"nobody listens on the port", no_default, "127.0.0.1:1",
       "printer: print spooler 127.0.0.1:1: Connection refused", ""},
      {"spooler there", no_default, "", "printer: lp: Error - No default destination.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInLp lp(c.body);
    EnvScope server("CUPS_SERVER", c.server.empty() ? nullptr : c.server.c_str());
    DeviceOnlyWait wait;
    DeviceFaults faults;
    SpoolPrinter spool(wait);
    ChildWatch child;
    child.watch(spool);
    spool.report_faults_to(&faults);
    EXPECT_EQ(hand_on(spool, "x\n\f\n") & FAULTS, PRINTER_IO_ERROR);
    EXPECT_EQ(spool.last_fault(), c.reason);
    EXPECT_EQ(spool.receipt(), "");
    EXPECT_EQ(faults.reasons(), std::vector<std::string>{c.told.empty() ? c.reason : c.told});
    EXPECT_TRUE(child.gone());
  }
  close(fd);
}

// No lp where PATH's absolute folders are: a printer that is not there, from
// the status test on, with the reason; a relative folder is not looked in.
TEST(SpoolPrinter, NoLpIsAFaultBeforeAnyByte) {
  TempDir empty;
  TempDir cwd_with_lp;
  cwd_with_lp.write("lp", "#!/bin/sh\nexit 0\n");
  chmod(cwd_with_lp.file("lp").c_str(), 0755);
  std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(cwd_with_lp.path());
  for (const std::string& path : {empty.path().string(), std::string("."), std::string("")}) {
    SCOPED_TRACE(path);
    EnvScope scope("PATH", path.c_str());
    DeviceOnlyWait wait;
    DeviceFaults faults;
    SpoolPrinter spool(wait);
    spool.report_faults_to(&faults);
    spool.open();
    EXPECT_EQ(spool.status() & FAULTS, PRINTER_TIMEOUT);
    EXPECT_EQ(spool.output('x') & FAULTS, PRINTER_TIMEOUT);
    EXPECT_EQ(spool.submit() & FAULTS, PRINTER_TIMEOUT);
    EXPECT_EQ(faults.reasons(),
              std::vector<std::string>{
                  "printer: no print command \"lp\": install cups-client, or set TUTOR_LPT1"});
  }
  std::filesystem::current_path(here);
}

// The printout cannot be written for lp (the file size limit here): a fault,
// never a job handed on, and lp is not started.
TEST(SpoolPrinter, PrintoutThatCannotBeWrittenIsNoSuccess) {
  StandInLp lp("touch ran\necho 'request id is PDF-1 (1 file(s))'\n");
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tiny = saved;
  tiny.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  DeviceOnlyWait wait;
  SpoolPrinter spool(wait);
  ChildWatch child;
  child.watch(spool);
  uint8_t status = hand_on(spool, "more than four bytes\n\f\n");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(status & FAULTS, PRINTER_IO_ERROR);
  EXPECT_EQ(spool.receipt(), "");
  EXPECT_EQ(spool.last_fault(), "printer: the printout could not be kept for lp: File too large");
  EXPECT_EQ(child.last, 0);
  EXPECT_NE(access(lp.dir.file("ran").c_str(), F_OK), 0);
}

// An lp that never ends (a spooler that does not answer) is ended at the
// bound, with everything it started, and told as such.
TEST(SpoolPrinter, SilentSpoolerIsEndedAtTheBound) {
  StandInLp lp("sleep 30 &\necho $! >helper\nsleep 30\n");
  EnvScope server("CUPS_SERVER", "127.0.0.1:6310");
  DeadlineWatch wait;
  DeviceFaults faults;
  SpoolPrinter spool(wait, 300ms);
  ChildWatch child;
  child.watch(spool);
  spool.report_faults_to(&faults);
  auto start = DeviceClock::now();
  EXPECT_EQ(hand_on(spool, "x\n\f\n") & FAULTS, PRINTER_TIMEOUT);
  auto took = DeviceClock::now() - start;
  EXPECT_GE(took, 300ms);
  // Every wait ends by the bound from lp's start, which came between the
  // two readings of the clock: a bound measured so, not by the time taken.
  ASSERT_GT(wait.waits, 0);
  EXPECT_GE(wait.latest - start, 300ms);
  EXPECT_LE(wait.latest - wait.first_call, 300ms);
  EXPECT_EQ(faults.reasons(), std::vector<std::string>{"printer: the print spooler did not answer "
                                                       "within 300 ms (127.0.0.1:6310)"});
  EXPECT_TRUE(child.gone());
  pid_t helper = std::atoi(file_text(lp.dir.file("helper")).c_str());
  ASSERT_GT(helper, 0);
  // The helper is lp's child, not ours: once killed, its reaper may take a
  // moment.
  auto deadline = Clock::now() + 5s;
  while (kill(helper, 0) == 0 && Clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
    std::string pid, comm, state;
    stat >> pid >> comm >> state;
    if (state == "Z" || state.empty()) break;
    usleep(10'000);
  }
  std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
  std::string pid, comm, state;
  stat >> pid >> comm >> state;
  EXPECT_TRUE(state.empty() || state == "Z") << "helper " << helper << " is " << state;
}

// A wait that a key ends once, then waits on the device alone.
class KeyOnce : public DeviceWait {
 public:
  Wake wait(int fd, short events, DeviceClock::time_point deadline, bool keys_end_it) override {
    if (keys_end_it && !key_told_) {
      key_told_ = true;
      return Wake::key;
    }
    return DeviceOnlyWait().wait(fd, events, deadline, keys_end_it);
  }
  bool key_told_ = false;
};

// A key during the wait is told at once and the same lp waited on after it;
// closing the printer meanwhile ends lp.
TEST(SpoolPrinter, KeyEndsTheWaitAndCloseEndsLp) {
  {
    StandInLp lp("sleep 0.2\necho 'request id is PDF-4 (1 file(s))'\n");
    KeyOnce wait;
    SpoolPrinter spool(wait);
    ChildWatch child;
    child.watch(spool);
    EXPECT_EQ(hand_on(spool, "x\n\f\n"), PRINTER_SELECTED | PRINTER_KEY_WAITING);
    EXPECT_TRUE(child.running);
    pid_t first = child.last;
    EXPECT_EQ(spool.submit() & FAULTS, 0);
    EXPECT_EQ(child.last, first);
    EXPECT_EQ(spool.receipt(), "Sent to PDF as job 4");
    EXPECT_TRUE(child.gone());
  }
  {
    StandInLp lp("exec sleep 30\n");
    KeyOnce wait;
    SpoolPrinter spool(wait);
    ChildWatch child;
    child.watch(spool);
    EXPECT_EQ(hand_on(spool, "x\n\f\n"), PRINTER_SELECTED | PRINTER_KEY_WAITING);
    EXPECT_TRUE(spool.busy());
    spool.close();
    EXPECT_FALSE(spool.busy());
    EXPECT_FALSE(child.running);
    EXPECT_TRUE(child.gone());
  }
}

}  // namespace
}  // namespace tutor
