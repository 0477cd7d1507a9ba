// The peer benchmark's start-up and peak memory: the cost of a run outside its changes.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/topic.h"
#include "peer.h"

namespace peer {
namespace {

// Drives the tutor and less through pseudo-terminal sessions to measure time to a first screen,
// peak memory over a whole topic, and memory per running copy, and lists the libraries each
// program links. The sessions move on when an expected text is on the screen, so each figure
// belongs to a known state. Peak memory is read from a report once the measured program has ended,
// while the per-copy figure is read from /proc with the copies still running. The bare
// pseudo-terminal round trip gives a floor to set latencies against.
constexpr int ROUND_TRIPS = 200;  // one-byte round trips through a pseudo-terminal

// Milliseconds from before the fork to the first screen shown whole (its
// last text on it), over `starts` starts.
std::vector<double> start_times(const e2e::SessionOptions& options, const std::string& last_text,
                                int starts) {
  std::vector<double> times;
  for (int i = 0; i < starts; i++) {
    // The clock starts before the session exists, so process creation counts. The session is
    // destroyed at the end of the turn, after the time is stored, so its shutdown does not.
    auto start = Clock::now();
    e2e::PtySession s(options);
    if (!s.wait_for_text(last_text, 10s)) fail("no first screen", &s);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return times;
}

// Milliseconds for one byte to go through a pseudo-terminal to a process
// that sends it straight back: the least any key's latency can be here.
std::vector<double> pty_round_trips() {
  int master = -1;
  termios raw{};
  // Raw mode turns off echo and line buffering. Otherwise the terminal itself would echo the byte
  // before the child answered, and the child would not get it until a newline came.
  cfmakeraw(&raw);
  pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid < 0) fail("forkpty failed");
  if (pid == 0) {
    char byte;
    while (read(STDIN_FILENO, &byte, 1) == 1)
      if (write(STDOUT_FILENO, &byte, 1) != 1) break;
    // _exit skips the exit handlers and stdio buffers that the child copied from the parent at the
    // fork.
    _exit(0);
  }
  std::vector<double> times;
  // 210 turns, of which turns 0 to 9 go untimed, leave exactly 200 times. Any early break leaves
  // fewer, which the size check finds once the child is gone.
  for (int i = 0; i < ROUND_TRIPS + 10; i++) {
    char byte = 'x';
    auto start = Clock::now();
    if (write(master, &byte, 1) != 1) break;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1 || read(master, &byte, 1) != 1) break;
    // The first few warm the path up.
    if (i >= 10)
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  close(master);
  // The child may still be blocked in read, so it is killed, then reaped so that no zombie stays
  // behind.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (times.size() != ROUND_TRIPS) fail("the pseudo-terminal round trip failed");
  return times;
}

// Finds the key anywhere in a line, since the report may indent it, and atol skips the blank
// before the number. A report that cannot be opened or lacks the line gives -1, which the caller
// rejects along with 0.
long max_rss_kb(const std::string& time_report) {
  std::ifstream in(time_report);
  const std::string key = "Maximum resident set size (kbytes):";
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find(key);
    if (at != std::string::npos) return std::atol(line.c_str() + at + key.size());
  }
  return -1;
}

}  // namespace

Startup measure_startup(const Workspace& w, const Fixture& f, const Paths& paths) {
  Startup up;
  std::vector<std::string> plain_lines;
  std::istringstream in(f.plain);
  for (std::string line; std::getline(in, line);) plain_lines.push_back(line);
  // Guards the index LESS_ROWS - 1 below, the line that closes the first screen of less.
  if (plain_lines.size() < LESS_ROWS) fail("the text is too short");
  const std::string question = "Press M if a monochrome display is connected, C if color:";
  for (int i = 0; i < STARTS; i++) {
    // One start of each program per turn, so a slow spell of the machine falls on both rather than
    // on one series.
    auto t = start_times(tutor_options(w.bundled), question, 1);
    auto l = start_times(less_options(paths, w.text), plain_lines[LESS_ROWS - 1], 1);
    up.tutor_ms.push_back(t[0]);
    up.less_ms.push_back(l[0]);
  }
  up.round_trip_ms = pty_round_trips();
  return up;
}

Memory measure_memory(const Workspace& w, const Paths& paths) {
  const char* topics[] = {"INTRO", "LOGICDES", "ALARMDES", "GLOSSARY"};
  int largest = 0;
  // Compares file sizes with a strict greater-than, so of two equal topics the earlier one stays.
  for (int i = 1; i < 4; i++)
    if (std::filesystem::file_size(w.bundled + "/" + topics[i]) >
        std::filesystem::file_size(w.bundled + "/" + topics[largest]))
      largest = i;
  Memory m;
  m.topic = topics[largest];
  std::vector<std::string> lines = topic_lines(w.bundled + "/" + m.topic);
  std::string text_path = w.dir.file("largest.txt");
  {
    std::string plain;
    for (const auto& l : lines) plain += l + "\n";
    w.dir.write("largest.txt", plain);
  }

  std::string report = w.dir.file("tutor.time");
  {
    e2e::PtySession s(wrapped(tutor_options(w.bundled), paths.time, {"-v", "-o", report}));
    tutor_to_menu(s);
    // The menu counts from 1 and the array from 0: LOGICDES at index 1 is chosen with "2".
    s.send(std::to_string(largest + 1));
    const std::string last_cmd =
        "     B: back up       G: go to page       P: print       R: return to menu";
    for (int page = 1;; page++) {
      wait_text(s, header_page(page), 30s);
      m.pages = page;
      if (row_is(s, 24, last_cmd)) break;
      if (page > tutor::MAX_PAGES) fail("the topic does not end", &s);
      s.send(" ");
    }
    s.send("r");
    wait_text(s, MENU_TEXT);
    s.send("q");
    // The report is complete only when the program has ended, so the tutor is left by its own keys
    // and waited for before the file is read.
    if (s.wait_exit() == -1) fail("the tutor did not end", &s);
  }
  m.tutor_kb = max_rss_kb(report);

  report = w.dir.file("less.time");
  {
    e2e::PtySession s(wrapped(less_options(paths, text_path), paths.time, {"-v", "-o", report}));
    wait_text(s, lines.front());
    // Pages on until the end prompt shows, so less has gone through the whole text as the tutor
    // has; 200 screens is the limit.
    for (int i = 0; i < 200 && !s.contains("(END)"); i++) {
      s.send(" ");
      read_until_quiet(s, Clock::now(), 50ms);
    }
    if (!s.contains("(END)")) fail("less did not reach the end", &s);
    s.send("q");
    if (s.wait_exit() == -1) fail("less did not end", &s);
  }
  m.less_kb = max_rss_kb(report);
  if (m.tutor_kb <= 0 || m.less_kb <= 0) fail("no peak memory in the reports of /usr/bin/time");
  return m;
}

namespace {

// Libraries a terminal program that only prints through the spooler has no use for.
const std::vector<std::string> UNWANTED_LIBRARIES = {"libcups", "gnutls", "avahi"};

Linked linked_libraries(const std::string& program, const std::string& path) {
  Linked l;
  l.program = program;
  std::istringstream in(command_output("ldd '" + path + "'"));
  for (std::string line; std::getline(in, line);) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    // The name runs to the first blank: "libc.so.6 => /lib/libc.so.6" gives "libc.so.6". With no
    // blank, substr takes the rest of the line.
    std::string name = line.substr(start, line.find(' ', start) - start);
    // The kernel maps this one into the process itself; it is no library file.
    if (name.starts_with("linux-vdso")) continue;
    l.libraries.push_back(name);
    for (const std::string& unwanted : UNWANTED_LIBRARIES)
      if (name.find(unwanted) != std::string::npos) l.unwanted.push_back(name);
  }
  if (l.libraries.empty()) fail("ldd listed nothing for " + path);
  return l;
}

// The proportional set size of a process, in KB (/proc/PID/smaps_rollup).
long pss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  // The colon matters: it keeps lines such as "Pss_Anon:" from matching. A process that is gone
  // gives -1.
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Pss:")) return std::atol(line.c_str() + 4);
  return -1;
}

// The mean proportional set size of COPIES copies running at once, each at
// its first screen: what one more copy costs a machine that runs many.
double mean_pss_kb(const e2e::SessionOptions& options, const std::string& first_screen) {
  std::vector<std::unique_ptr<e2e::PtySession>> running;
  for (int i = 0; i < COPIES; i++) {
    running.push_back(std::make_unique<e2e::PtySession>(options));
    if (!running.back()->wait_for_text(first_screen, 30s))
      fail("no first screen", running.back().get());
  }
  // Summing starts once every copy is up, because shared pages are divided among the processes
  // mapping them: 400 KB shared by four copies counts as 100 KB in each. Measured earlier, the
  // first copies would be charged too much.
  long total = 0;
  for (const auto& s : running) {
    long kb = pss_kb(s->pid());
    if (kb <= 0) fail("no proportional set size for a copy");
    total += kb;
  }
  return static_cast<double>(total) / COPIES;
}

}  // namespace

Footprint measure_footprint(const Workspace& w, const Fixture& f, const Paths& paths) {
  Footprint fp;
  fp.linked = {linked_libraries("tutor", TUTOR_BINARY),
               linked_libraries("tutor-pack", TUTOR_PACK_BINARY),
               linked_libraries("less", paths.less)};
  std::istringstream in(f.plain);
  std::vector<std::string> plain_lines;
  for (std::string line; std::getline(in, line);) plain_lines.push_back(line);
  fp.tutor_pss_kb = mean_pss_kb(tutor_options(w.bundled),
                                "Press M if a monochrome display is connected, C if color:");
  fp.less_pss_kb = mean_pss_kb(less_options(paths, w.text), plain_lines[LESS_ROWS - 1]);
  return fp;
}

}  // namespace peer
