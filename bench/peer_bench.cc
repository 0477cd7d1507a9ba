// The real tutor against less in a pseudo-terminal: bytes, instructions, latency, writes, memory.
//
// Usage: peer_bench RESULTS.md [COMPILE_BENCH_JSON]
//        peer_bench --instructions
//        peer_bench --footprint
//
// Both programs run on the same text, in an 80 x 25 pseudo-terminal with the
// same TERM, their output read through libvterm. The text is made of the
// lines of the bundled topics: packed as a topic of its own for the tutor
// (S1 pages, an S3 page, an S2 page whose last lines scroll in one by one, a
// page with a four-second pause) and written plainly for less. Instructions
// are counted with callgrind, writes with strace, peak memory with
// /usr/bin/time -v, the memory of many copies from /proc, libraries with ldd.
// The figures go to RESULTS.md (with --instructions only the instructions per
// change, with --footprint only the libraries, the start-up and the memory,
// to standard output); the exit status is 0 when every goal is met, 1 when
// one is not, 2 when a measurement could not be made.
#include <poll.h>
#include <pty.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/compiled_text.h"
#include "content/compile_text.h"
#include "content/topic.h"
#include "pty_session.h"
#include "testing/fake_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// How long the output must stay quiet for a change to count as settled.
constexpr milliseconds QUIET = 150ms;

// The fixture's shape.
constexpr int S1_PAGES = 6;
constexpr int S1_LINES = 21;
constexpr int PAGE_ROUNDS = 2;  // forth and back through the S1 pages
constexpr int S3_LINES = 60;
constexpr int S3_SCROLLS = 40;
constexpr int S2_LINES = 32;  // the last 12 end in a half-second pause
constexpr int REGION_ROWS = 20;
constexpr int LESS_ROWS = 24;  // text rows of less on a 25-row terminal
constexpr int IDLE_SECONDS = 10;
constexpr int STARTS = 30;        // starts timed of each program
constexpr int ROUND_TRIPS = 200;  // one-byte round trips through a pseudo-terminal
// The goals: bytes and latency at most this share of less's.
constexpr double SHARE_OF_LESS = 0.9;

// On the bundled menu.
const std::string MENU_TEXT = "of your choice";

const std::string BSU = "\x1b[?2026h";  // begin and end of a synchronized update
const std::string ESU = "\x1b[?2026l";

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what, const e2e::PtySession* s = nullptr) {
  throw Failure(what + (s ? "\n" + s->dump() : ""));
}

std::string slurp(const std::string& path) { return e2e::read_file(path); }

// --- The text. ---

// The visible lines of every page of a packed topic, codes left out; the
// PC's glyphs of STX and ETX as the tutor shows them.
std::vector<std::string> topic_lines(const std::string& packed_path) {
  std::string stored = slurp(packed_path);
  if (stored.empty()) fail("cannot read " + packed_path);
  tutor::FakeSession session;
  tutor::compile_topic_stored(stored);
  std::vector<std::string> lines;
  for (int i = 0; i < tutor::MAX_PAGES && tutor::toc[i].text; i++) {
    std::string line;
    for (const uint8_t* p = tutor::toc[i].text + 1;; p++) {
      uint8_t b = *p;
      if (b == tutor::CODE_END_PAGE || b == tutor::CODE_END_TEXT) break;
      if (b == tutor::CODE_END_LINE) {
        lines.push_back(line);
        line.clear();
      } else if (b >= 0x20 && b <= 0x7E) {
        line += static_cast<char>(b);
      } else if (b == 0x02) {
        line += "\u263B";
      } else if (b == 0x03) {
        line += "\u2665";
      }
    }
    if (!line.empty()) lines.push_back(line);
  }
  tutor::release_topic();
  return lines;
}

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// The same lines for both programs: the tutor's pages, and the file less shows.
struct Fixture {
  std::array<std::vector<std::string>, S1_PAGES> s1;
  std::vector<std::string> s3;
  std::vector<std::string> s2;
  std::string markup;
  std::string plain;
  int s3_first = 0;  // line number in the plain file (1-based) of the S3 page's first line
  int s2_first = 0;
};

Fixture make_fixture(const std::vector<std::string>& pool) {
  Fixture f;
  size_t next = 0;
  int line_number = 0;
  // A page's first line is never blank: the tutor drops blank lines there.
  auto take = [&](int n) {
    while (next < pool.size() && blank(pool[next])) next++;
    if (next + static_cast<size_t>(n) > pool.size()) fail("the bundled topics are too short");
    std::vector<std::string> lines(pool.begin() + static_cast<long>(next),
                                   pool.begin() + static_cast<long>(next) + n);
    next += static_cast<size_t>(n);
    int first = line_number + 1;
    for (const auto& l : lines) f.plain += l + "\n";
    line_number += n;
    return std::make_pair(lines, first);
  };
  f.markup = "Peer Benchmark\n";
  for (int p = 0; p < S1_PAGES; p++) {
    f.s1[p] = take(S1_LINES).first;
    f.markup += "~S1 Plain page " + std::to_string(p + 1) + "\n";
    for (const auto& l : f.s1[p]) f.markup += l + "\n";
  }
  std::tie(f.s3, f.s3_first) = take(S3_LINES);
  f.markup += "~S3 Scrolled by the reader\n";
  for (const auto& l : f.s3) f.markup += l + "\n";
  std::tie(f.s2, f.s2_first) = take(S2_LINES);
  f.markup += "~S2 Lines that scroll in\n";
  for (size_t i = 0; i < f.s2.size(); i++)
    f.markup += f.s2[i] + (i >= REGION_ROWS ? "~P1" : "") + "\n";
  f.markup += "~S1 A pause\nFour seconds of pause~P4 and the page waits for a key.\n";
  f.markup += "~S1 The end\nThe last page.\n";
  return f;
}

// --- Reading a session's output. ---

// Seconds of the wall clock, as strace -ttt gives them.
double wall_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A change the terminal received: its bytes in the session's output, the
// time from the key to its last byte, and when its first and last bytes
// were read (wall clock).
struct Change {
  size_t begin = 0;
  size_t end = 0;
  double latency_ms = 0;     // to the last byte of the change
  double first_byte_ms = 0;  // to its first byte
  double first_s = 0;
  double last_s = 0;
  size_t bytes() const { return end - begin; }
};

// Reads until the output has been quiet for `quiet`.
struct Quiet {
  size_t end = 0;
  Clock::time_point last;   // when the last byte came, or `since`
  Clock::time_point first;  // when the first came, or `since`
  double first_s = 0;
  double last_s = 0;
};

Quiet read_until_quiet(e2e::PtySession& s, Clock::time_point since, milliseconds quiet = QUIET) {
  Quiet q;
  size_t seen = s.output().size();
  q.last = q.first = since;
  auto note = [&] {
    if (s.output().size() != seen) {
      seen = s.output().size();
      q.last = Clock::now();
      q.last_s = wall_now();
      if (q.first_s == 0) {
        q.first_s = q.last_s;
        q.first = q.last;
      }
    }
    return false;
  };
  for (;;) {
    size_t at = seen;
    s.wait_until(note, quiet);
    if (seen == at) break;
  }
  q.end = seen;
  return q;
}

Change press(e2e::PtySession& s, std::string_view key) {
  Change c;
  read_until_quiet(s, Clock::now(), 20ms);  // nothing of an earlier change counts
  c.begin = s.output().size();
  auto sent = Clock::now();
  s.send(key);
  Quiet q = read_until_quiet(s, sent);
  c.end = q.end;
  c.latency_ms = std::chrono::duration<double, std::milli>(q.last - sent).count();
  c.first_byte_ms = std::chrono::duration<double, std::milli>(q.first - sent).count();
  c.first_s = q.first_s;
  c.last_s = q.last_s;
  if (c.bytes() == 0) fail("no output after the key \"" + std::string(key) + "\"", &s);
  return c;
}

// Output bursts separated by gaps of at least `gap`, read until `done`.
std::vector<Change> bursts_until(e2e::PtySession& s, const std::function<bool()>& done,
                                 milliseconds limit, milliseconds gap = 100ms) {
  std::vector<Change> bursts;
  size_t seen = s.output().size();
  Clock::time_point last = Clock::now();
  auto deadline = Clock::now() + limit;
  bool finished = false;
  auto note = [&] {
    size_t n = s.output().size();
    if (n != seen) {
      auto now = Clock::now();
      double wall = wall_now();
      if (bursts.empty() || now - last >= gap) bursts.push_back({seen, seen, 0, wall, wall});
      bursts.back().end = n;
      bursts.back().last_s = wall;
      seen = n;
      last = now;
    }
    return finished = done();
  };
  while (!finished && Clock::now() < deadline) s.wait_until(note, 20ms);
  if (!finished) fail("timed out reading bursts", &s);
  // The last burst may still be arriving.
  Quiet q = read_until_quiet(s, Clock::now());
  if (!bursts.empty() && q.end != bursts.back().end) {
    bursts.back().end = q.end;
    bursts.back().last_s = q.last_s;
  }
  return bursts;
}

void wait_text(e2e::PtySession& s, const std::string& text, milliseconds limit = 10s) {
  if (!s.wait_for_text(text, limit)) fail("waiting for \"" + text + "\"", &s);
}

std::string header_page(int n) { return "page " + std::to_string(n) + " "; }

bool row_is(const e2e::PtySession& s, int row, const std::string& text) {
  std::string r = s.row(row);
  std::string t = text.substr(0, text.find_last_not_of(' ') + 1);
  return r == t;
}

// --- Idle time: CPU and wake-ups while a process waits. ---

struct Idle {
  double wall_s = 0;
  double cpu_ms = 0;
  long long voluntary = 0;
  long long involuntary = 0;
  double percent() const { return wall_s > 0 ? 100.0 * cpu_ms / 1000.0 / wall_s : 0; }
};

// CPU and context switches of a process from now until `done` holds (or,
// with no condition, for `length`), the session read meanwhile.
Idle watch_idle(e2e::PtySession& s, milliseconds length, const std::function<bool()>& done = {}) {
  pid_t pid = s.pid();
  Idle idle;
  auto start = Clock::now();
  long long cpu0 = e2e::process_cpu_ns(pid);
  long long vol0 = e2e::process_status_count(pid, "voluntary_ctxt_switches");
  long long invol0 = e2e::process_status_count(pid, "nonvoluntary_ctxt_switches");
  if (done) {
    if (!s.wait_until(done, length)) fail("the wait did not end", &s);
  } else {
    s.wait_until([] { return false; }, length);
  }
  idle.wall_s = std::chrono::duration<double>(Clock::now() - start).count();
  idle.cpu_ms = (e2e::process_cpu_ns(pid) - cpu0) / 1e6;
  idle.voluntary = e2e::process_status_count(pid, "voluntary_ctxt_switches") - vol0;
  idle.involuntary = e2e::process_status_count(pid, "nonvoluntary_ctxt_switches") - invol0;
  return idle;
}

// --- The runs. ---

struct Paths {
  std::string less;
  std::string strace = "/usr/bin/strace";
  std::string time = "/usr/bin/time";
};

struct Workspace {
  e2e::TempDir dir;
  std::string tutorial;  // the fixture topic as INTRO beside the bundled screens
  std::string text;      // the same lines for less
  std::string terminfo;  // xterm-256color announcing synchronized updates
  std::string bundled;   // a copy of the bundled tutorial
};

e2e::SessionOptions tutor_options(const std::string& cwd) {
  e2e::SessionOptions o;
  o.program = TUTOR_BINARY;
  o.cwd = cwd;
  return o;
}

e2e::SessionOptions less_options(const Paths& paths, const std::string& file) {
  e2e::SessionOptions o;
  o.program = paths.less;
  o.args = {file};
  o.before = "$ less";
  o.env = {{"LESS", ""},          {"LESSOPEN", ""}, {"LESSCLOSE", ""},
           {"LESSHISTFILE", "-"}, {"LESSKEY", ""},  {"LESSKEYIN", ""}};
  return o;
}

// Runs a session's program under a wrapper (strace, time): the program and
// its arguments go after the wrapper's.
e2e::SessionOptions wrapped(e2e::SessionOptions o, const std::string& wrapper,
                            std::vector<std::string> wrapper_args) {
  wrapper_args.push_back(o.program);
  wrapper_args.insert(wrapper_args.end(), o.args.begin(), o.args.end());
  o.program = wrapper;
  o.args = wrapper_args;
  return o;
}

void tutor_to_menu(e2e::PtySession& s) {
  wait_text(s, "Press M");
  s.send("c");
  if (!s.wait_until([&] { return !s.contains("Press M"); })) fail("no logo", &s);
  s.send(" ");
  wait_text(s, MENU_TEXT);
}

// What one program did in a run.
struct Figures {
  std::vector<Change> page_turns, scroll_down, scroll_up, s2_lines;
  Idle logo, pause, page_idle;
  std::vector<Change> all() const {
    std::vector<Change> changes = page_turns;
    for (const auto* v : {&scroll_down, &scroll_up, &s2_lines})
      changes.insert(changes.end(), v->begin(), v->end());
    return changes;
  }
};

// Shows line `line` (1-based) of the plain file on the top row of less.
void less_to_line(e2e::PtySession& l, int line) {
  l.send(std::to_string(line) + "g");
  read_until_quiet(l, Clock::now());
}

// The tutor plays the fixture topic and less shows the same lines, the two
// taking turns key by key so that both meet the same state of the machine:
// page turns forth and back, one-line scrolls down and up over the lines of
// the S3 page, the lines that enter the S2 region, then the four-second
// pause and a page waiting for a key. With `measure_idle` false the waits
// that only measure time are left out. With a `cat` session, a key goes to it
// after each pair of timed keys: the floor of those latencies, taken at the
// same moments.
void run_both(e2e::PtySession& t, e2e::PtySession& l, e2e::PtySession* cat, const Fixture& f,
              bool measure_idle, Figures& tf, Figures& lf, Figures& cf) {
  auto floor = [&](std::vector<Change>& v) {
    if (cat != nullptr) v.push_back(press(*cat, "x"));
  };
  wait_text(t, "Press M");
  t.send("c");
  if (!t.wait_until([&] { return !t.contains("Press M"); })) fail("no logo", &t);
  if (measure_idle) {
    read_until_quiet(t, Clock::now());  // "please wait ..." and the logo
    tf.logo = watch_idle(t, 15s, [&] { return t.contains(MENU_TEXT); });
  } else {
    t.send(" ");
  }
  wait_text(t, MENU_TEXT);
  t.send("1");
  wait_text(t, header_page(1));
  wait_text(t, f.s1[0].front());
  wait_text(l, f.s1[0].front());
  read_until_quiet(l, Clock::now());

  auto tutor_page = [&](int page) {
    const auto& lines = f.s1[page - 1];
    wait_text(t, header_page(page), 2s);
    if (!row_is(t, 2, lines.front()) || !row_is(t, 22, lines.back()))
      fail("page " + std::to_string(page) + " is not shown whole", &t);
  };
  for (int round = 0; round < PAGE_ROUNDS; round++) {
    for (int page = 2; page <= S1_PAGES; page++) {
      tf.page_turns.push_back(press(t, " "));
      tutor_page(page);
      lf.page_turns.push_back(press(l, " "));
      floor(cf.page_turns);
    }
    for (int page = S1_PAGES - 1; page >= 1; page--) {
      tf.page_turns.push_back(press(t, "b"));
      tutor_page(page);
      lf.page_turns.push_back(press(l, "b"));
      floor(cf.page_turns);
    }
    if (!row_is(l, 0, f.s1[0].front())) fail("less did not page back to the top", &l);
  }

  // Line k of the S3 page enters at the bottom (D, j) or the top (U, k) in
  // both programs.
  for (int page = 2; page <= S1_PAGES; page++) {
    t.send(" ");
    wait_text(t, header_page(page));
  }
  t.send(" ");
  wait_text(t, "U or PgUp");
  if (!row_is(t, 21, f.s3[REGION_ROWS - 1])) fail("the S3 page is not shown whole", &t);
  less_to_line(l, f.s3_first + REGION_ROWS - LESS_ROWS);
  for (int i = 0; i < S3_SCROLLS; i++) {
    tf.scroll_down.push_back(press(t, "d"));
    lf.scroll_down.push_back(press(l, "j"));
    floor(cf.scroll_down);
  }
  if (!row_is(t, 21, f.s3[REGION_ROWS - 1 + S3_SCROLLS])) fail("D did not scroll", &t);
  if (!row_is(l, LESS_ROWS - 1, f.s3[REGION_ROWS - 1 + S3_SCROLLS])) fail("j did not scroll", &l);
  less_to_line(l, f.s3_first + S3_SCROLLS);
  for (int i = 0; i < S3_SCROLLS; i++) {
    tf.scroll_up.push_back(press(t, "u"));
    lf.scroll_up.push_back(press(l, "k"));
    floor(cf.scroll_up);
  }
  if (!row_is(t, 2, f.s3[0])) fail("U did not scroll back", &t);
  if (!row_is(l, 0, f.s3[0])) fail("k did not scroll back", &l);

  // The S2 page: its first 20 lines and the first line with a pause come as
  // one change, each later line as one, the last scroll as one. At the end
  // the last line stands on row 20, row 21 blank.
  t.send(" ");
  auto s2_done = [&] {
    for (int r = 2; r <= 20; r++)
      if (!row_is(t, r, f.s2[S2_LINES - 21 + r])) return false;
    return t.row(21).empty() && t.contains("Ctrl-S");
  };
  auto bursts = bursts_until(t, s2_done, 30s);
  const int entering = S2_LINES - REGION_ROWS - 1;
  if (static_cast<int>(bursts.size()) < entering + 1)
    fail("the S2 region gave " + std::to_string(bursts.size()) + " changes", &t);
  tf.s2_lines.assign(bursts.begin() + 1, bursts.begin() + 1 + entering);
  less_to_line(l, f.s2_first + REGION_ROWS + 1 - LESS_ROWS);
  for (int i = 0; i < entering; i++) lf.s2_lines.push_back(press(l, "j"));
  if (!row_is(l, LESS_ROWS - 1, f.s2.back())) fail("j did not reach the S2 page's end", &l);

  t.send(" ");
  wait_text(t, "Four seconds of pause");
  if (measure_idle) {
    tf.pause = watch_idle(t, 10s, [&] { return t.contains("and the page waits"); });
    read_until_quiet(t, Clock::now());
    read_until_quiet(l, Clock::now());
    // Both wait for a key over the same seconds.
    pid_t less_pid = l.pid();
    long long cpu0 = e2e::process_cpu_ns(less_pid);
    long long vol0 = e2e::process_status_count(less_pid, "voluntary_ctxt_switches");
    long long invol0 = e2e::process_status_count(less_pid, "nonvoluntary_ctxt_switches");
    tf.page_idle = watch_idle(t, std::chrono::seconds(IDLE_SECONDS));
    lf.page_idle.wall_s = tf.page_idle.wall_s;
    lf.page_idle.cpu_ms = (e2e::process_cpu_ns(less_pid) - cpu0) / 1e6;
    lf.page_idle.voluntary = e2e::process_status_count(less_pid, "voluntary_ctxt_switches") - vol0;
    lf.page_idle.involuntary =
        e2e::process_status_count(less_pid, "nonvoluntary_ctxt_switches") - invol0;
  } else {
    wait_text(t, "and the page waits");
  }

  t.send("r");
  wait_text(t, MENU_TEXT);
  t.send("q");
  int status = t.wait_exit();
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail("the tutor did not end cleanly", &t);
  l.send("q");
  if (l.wait_exit() == -1) fail("less did not end", &l);
}

// --- Writes, from an strace log. ---

// When the program wrote to standard output (strace -ttt), in order.
std::vector<double> stdout_writes(const std::string& log_path) {
  std::vector<double> times;
  std::ifstream log(log_path);
  for (std::string line; std::getline(log, line);) {
    size_t at = line.find(" write(1,");
    if (at == std::string::npos) continue;
    size_t eq = line.rfind(") = ");
    if (eq == std::string::npos || std::atoll(line.c_str() + eq + 4) <= 0) continue;
    size_t stamp = line.rfind(' ', at - 1);
    times.push_back(std::atof(line.c_str() + (stamp == std::string::npos ? 0 : stamp + 1)));
  }
  return times;
}

struct WriteCount {
  int changes = 0;
  int writes = 0;
  int most = 0;
  int synchronized = 0;  // changes that begin and end a synchronized update
  int single = 0;        // changes that came in one write
};

// How many writes each change took: those made from a little before its
// first byte was read to a little after its last. Changes lie at least
// QUIET apart.
WriteCount count_writes(const std::vector<Change>& changes, const std::vector<double>& writes,
                        const std::string& output) {
  constexpr double SLACK_S = 0.05;
  WriteCount w;
  for (const Change& c : changes) {
    int n = 0;
    for (double t : writes) n += t >= c.first_s - SLACK_S && t <= c.last_s + SLACK_S;
    w.changes++;
    w.writes += n;
    w.most = std::max(w.most, n);
    w.single += n == 1;
    std::string bytes = output.substr(c.begin, c.bytes());
    w.synchronized += bytes.rfind(BSU, 0) == 0 && bytes.size() >= ESU.size() &&
                      bytes.compare(bytes.size() - ESU.size(), ESU.size(), ESU) == 0;
  }
  return w;
}

// A change's bytes with escapes and control characters made visible.
std::string visible(const std::string& output, const Change& c) {
  std::string v;
  for (unsigned char ch : output.substr(c.begin, c.bytes())) {
    if (ch == 0x1B) {
      v += "\\e";
    } else if (ch < 0x20 || ch == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", ch);
      v += buf;
    } else {
      v += static_cast<char>(ch);
    }
  }
  return v;
}

// With PEER_BENCH_SHOW set: the bytes of one change of each kind, on standard error.
void show_samples(const char* program, const std::string& output,
                  const std::vector<std::vector<Change>>& kinds) {
  if (std::getenv("PEER_BENCH_SHOW") == nullptr) return;
  const char* names[] = {"page turn", "scroll down", "scroll up", "S2 line"};
  for (size_t k = 0; k < kinds.size() && k < 4; k++)
    if (kinds[k].size() > 1)
      std::fprintf(stderr, "%s, %s (%zu bytes):\n%s\n\n", program, names[k], kinds[k][1].bytes(),
                   visible(output, kinds[k][1]).c_str());
}

// --- Peak memory. ---

long max_rss_kb(const std::string& time_report) {
  std::ifstream in(time_report);
  const std::string key = "Maximum resident set size (kbytes):";
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find(key);
    if (at != std::string::npos) return std::atol(line.c_str() + at + key.size());
  }
  return -1;
}

struct Memory {
  std::string topic;
  int pages = 0;
  long tutor_kb = 0;
  long less_kb = 0;
};

// The largest bundled topic, played page by page to its end in the tutor,
// and its text paged through to the end in less.
Memory measure_memory(const Workspace& w, const Paths& paths) {
  const char* topics[] = {"INTRO", "LOGICDES", "ALARMDES", "GLOSSARY"};
  int largest = 0;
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
    if (s.wait_exit() == -1) fail("the tutor did not end", &s);
  }
  m.tutor_kb = max_rss_kb(report);

  report = w.dir.file("less.time");
  {
    e2e::PtySession s(wrapped(less_options(paths, text_path), paths.time, {"-v", "-o", report}));
    wait_text(s, lines.front());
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

// --- What every start costs: the libraries loaded, the memory of many copies. ---

constexpr int COPIES = 200;  // programs running at once for the proportional set size
// Libraries a terminal program that only prints through the spooler has no use for.
const std::vector<std::string> UNWANTED_LIBRARIES = {"libcups", "gnutls", "avahi"};

std::string command_output(const std::string& command);

struct Linked {
  std::string program;
  std::vector<std::string> libraries;  // as ldd names them, the vDSO left out
  std::vector<std::string> unwanted;   // those of UNWANTED_LIBRARIES among them
};

Linked linked_libraries(const std::string& program, const std::string& path) {
  Linked l;
  l.program = program;
  std::istringstream in(command_output("ldd '" + path + "'"));
  for (std::string line; std::getline(in, line);) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    std::string name = line.substr(start, line.find(' ', start) - start);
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
  long total = 0;
  for (const auto& s : running) {
    long kb = pss_kb(s->pid());
    if (kb <= 0) fail("no proportional set size for a copy");
    total += kb;
  }
  return static_cast<double>(total) / COPIES;
}

struct Footprint {
  std::vector<Linked> linked;  // tutor, tutor-pack, less
  double tutor_pss_kb = 0;
  double less_pss_kb = 0;
};

// --- Start-up, and the floor of any latency. ---

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Milliseconds from before the fork to the first screen shown whole (its
// last text on it), over `starts` starts.
std::vector<double> start_times(const e2e::SessionOptions& options, const std::string& last_text,
                                int starts) {
  std::vector<double> times;
  for (int i = 0; i < starts; i++) {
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
  cfmakeraw(&raw);
  pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid < 0) fail("forkpty failed");
  if (pid == 0) {
    char byte;
    while (read(STDIN_FILENO, &byte, 1) == 1)
      if (write(STDOUT_FILENO, &byte, 1) != 1) break;
    _exit(0);
  }
  std::vector<double> times;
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
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (times.size() != ROUND_TRIPS) fail("the pseudo-terminal round trip failed");
  return times;
}

struct Startup {
  std::vector<double> tutor_ms;
  std::vector<double> less_ms;
  std::vector<double> round_trip_ms;
};

// `cat` in raw mode, which reads each key and writes it straight back: its
// keys, pressed as the programs' are, after the same quiet, take the wake-ups
// of an idle machine and the pseudo-terminal's work and nothing else.
e2e::SessionOptions cat_options() {
  e2e::SessionOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", "stty raw -echo && echo ready && exec cat"};
  o.before = "$ cat";
  return o;
}

std::string fmt(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// --- Instructions per change, counted by callgrind. ---

// Under callgrind a change takes many times as long: the quiet that tells
// that it is drawn whole is longer.
constexpr milliseconds SLOW_QUIET = 300ms;
constexpr milliseconds SLOW_LIMIT = 60s;
constexpr int TURNS = 2 * 2 * (S1_PAGES - 1);  // forth and back through the S1 pages, twice

// A key, and what the screen shows once its change is drawn.
struct Step {
  std::string key;
  std::function<bool(const e2e::PtySession&)> shown;
};
using Steps = std::vector<Step>;

// How a program is started and ended in a counted run.
struct Counted {
  e2e::SessionOptions options;
  std::string first_text;  // on the first screen
  Steps start;             // to where every run begins
  Steps finish;            // before the key that ends it
  std::string quit;
};

// The instructions a run executed in user space: the summary line of
// callgrind's output file.
long long callgrind_total(const std::string& path) {
  std::ifstream in(path);
  long long total = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("summary:", 0) == 0) return std::atoll(line.c_str() + 8);
    if (line.rfind("totals:", 0) == 0) total = std::atoll(line.c_str() + 7);
  }
  return total;
}

// Runs the program under callgrind through the steps, each key sent only
// once the change before it is drawn (a key read together with the one
// before would spare a drawing), and gives the instructions of the run.
long long run_counted(const Counted& p, const std::string& valgrind, const Steps& steps,
                      const std::string& out_file) {
  e2e::PtySession s(
      wrapped(p.options, valgrind, {"--tool=callgrind", "-q", "--callgrind-out-file=" + out_file}));
  wait_text(s, p.first_text, SLOW_LIMIT);
  read_until_quiet(s, Clock::now(), SLOW_QUIET);
  for (const Step& step : steps) {
    s.send(step.key);
    if (!s.wait_until([&] { return step.shown(s); }, SLOW_LIMIT))
      fail("under callgrind, no change after the key \"" + step.key + "\"", &s);
    read_until_quiet(s, Clock::now(), SLOW_QUIET);
  }
  s.send(p.quit);
  int status = s.wait_exit(SLOW_LIMIT);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail("a program under callgrind did not end cleanly", &s);
  long long total = callgrind_total(out_file);
  if (total <= 0) fail("no instruction count in " + out_file);
  return total;
}

// The instructions of each of the `counted` changes: a run through `before`
// and them, less a run through `before` alone, over their number.
double per_change(const Counted& p, const std::string& valgrind, const Steps& before,
                  const Steps& counted, const std::string& out_file) {
  Steps with = p.start;
  with.insert(with.end(), before.begin(), before.end());
  Steps without = with;
  with.insert(with.end(), counted.begin(), counted.end());
  with.insert(with.end(), p.finish.begin(), p.finish.end());
  without.insert(without.end(), p.finish.begin(), p.finish.end());
  long long a = run_counted(p, valgrind, with, out_file + ".with");
  long long b = run_counted(p, valgrind, without, out_file + ".without");
  return static_cast<double>(a - b) / static_cast<double>(counted.size());
}

// Where a program's callgrind output goes: the workspace, or with
// PEER_BENCH_CALLGRIND set, that folder, kept for callgrind_annotate.
std::string callgrind_file(const Workspace& w, const std::string& program) {
  const char* keep = std::getenv("PEER_BENCH_CALLGRIND");
  if (keep == nullptr || *keep == 0) return w.dir.file(program + ".callgrind");
  std::filesystem::create_directories(keep);
  return std::string(keep) + "/" + program + ".callgrind";
}

struct Instructions {
  double page_turn = 0;
  double scroll_down = 0;
  double scroll_up = 0;
};

// The keys of the three changes, as each program takes them: the page turns
// from the start, the scrolls down after the keys that show the S3 page's
// top, the scrolls up after those that show its end.
struct ChangeKeys {
  Steps turns, to_s3, down, to_s3_end, up;
};

// Both programs are counted the same way; callgrind's files are named `out`.*.
Instructions count_changes(const Counted& p, const std::string& valgrind, const ChangeKeys& k,
                           const std::string& out) {
  Instructions n;
  n.page_turn = per_change(p, valgrind, {}, k.turns, out + ".page_turn");
  n.scroll_down = per_change(p, valgrind, k.to_s3, k.down, out + ".scroll_down");
  n.scroll_up = per_change(p, valgrind, k.to_s3_end, k.up, out + ".scroll_up");
  return n;
}

// The page turns go forth through the S1 pages and back, twice: whether a
// turn goes forth, and the page it leads to.
bool turns_forth(int turn) { return turn % (2 * (S1_PAGES - 1)) < S1_PAGES - 1; }
int turned_to(int turn) {
  int i = turn % (2 * (S1_PAGES - 1));
  return turns_forth(turn) ? i + 2 : 2 * (S1_PAGES - 1) - i;
}

Instructions tutor_instructions(const Workspace& w, const Fixture& f, const std::string& valgrind) {
  Counted p;
  p.options = tutor_options(w.tutorial);
  p.first_text = "Press M";
  auto page = [&f](int n) {
    return [&f, n](const e2e::PtySession& s) {
      return s.contains(header_page(n)) && row_is(s, 2, f.s1[n - 1].front()) &&
             row_is(s, 22, f.s1[n - 1].back());
    };
  };
  auto menu = [](const e2e::PtySession& s) { return s.contains(MENU_TEXT); };
  p.start = {{"c", [](const e2e::PtySession& s) { return !s.contains("Press M"); }},
             {" ", menu},
             {"1", page(1)}};
  p.finish = {{"r", menu}};
  p.quit = "q";

  Steps turns;
  for (int i = 0; i < TURNS; i++) turns.push_back({turns_forth(i) ? " " : "b", page(turned_to(i))});
  // To the S3 page, whose rows 2 to 21 show its lines from `top` on.
  auto s3_from = [&f](int top) {
    return [&f, top](const e2e::PtySession& s) {
      return s.contains("U or PgUp") && row_is(s, 2, f.s3[top]) &&
             row_is(s, 21, f.s3[top + REGION_ROWS - 1]);
    };
  };
  Steps to_s3;
  for (int n = 2; n <= S1_PAGES; n++) to_s3.push_back({" ", page(n)});
  to_s3.push_back({" ", s3_from(0)});
  Steps down, up;
  for (int i = 1; i <= S3_SCROLLS; i++) down.push_back({"d", s3_from(i)});
  for (int i = S3_SCROLLS - 1; i >= 0; i--) up.push_back({"u", s3_from(i)});
  Steps to_s3_end = to_s3;
  to_s3_end.insert(to_s3_end.end(), down.begin(), down.end());

  return count_changes(p, valgrind, {turns, to_s3, down, to_s3_end, up},
                       callgrind_file(w, "tutor"));
}

Instructions less_instructions(const Workspace& w, const Fixture& f, const Paths& paths,
                               const std::string& valgrind) {
  std::vector<std::string> plain;
  std::istringstream in(f.plain);
  for (std::string line; std::getline(in, line);) plain.push_back(line);
  // Line `line` (1-based) of the text on the top row.
  auto top_is = [&plain](int line) {
    return [&plain, line](const e2e::PtySession& s) { return row_is(s, 0, plain[line - 1]); };
  };
  Counted p;
  p.options = less_options(paths, w.text);
  p.first_text = plain[0];
  p.quit = "q";

  Steps turns;
  for (int i = 0; i < TURNS; i++)
    turns.push_back({turns_forth(i) ? " " : "b", top_is(1 + LESS_ROWS * (turned_to(i) - 1))});
  // The S3 page's lines in the same rows as in the tutor: its line 20 on the
  // bottom row, and its first line on the top row.
  int s3_shown = f.s3_first + REGION_ROWS - LESS_ROWS;
  Steps to_s3 = {{std::to_string(s3_shown) + "g", top_is(s3_shown)}};
  Steps to_s3_end = {
      {std::to_string(f.s3_first + S3_SCROLLS) + "g", top_is(f.s3_first + S3_SCROLLS)}};
  Steps down, up;
  for (int i = 1; i <= S3_SCROLLS; i++) down.push_back({"j", top_is(s3_shown + i)});
  for (int i = S3_SCROLLS - 1; i >= 0; i--) up.push_back({"k", top_is(f.s3_first + i)});

  return count_changes(p, valgrind, {turns, to_s3, down, to_s3_end, up}, callgrind_file(w, "less"));
}

// The goal: instructions per change at most this share of less's.
constexpr double INSTRUCTIONS_OF_LESS = 0.5;

void write_instructions(std::ostream& o, const Instructions& t, const Instructions& l,
                        bool& all_met) {
  o << "| change | tutor | less | tutor / less | goal (at most " << INSTRUCTIONS_OF_LESS
    << " x less) |\n|---|---|---|---|---|\n";
  auto row = [&](const std::string& what, double x, double y) {
    bool met = x <= INSTRUCTIONS_OF_LESS * y;
    all_met &= met;
    o << "| " << what << " | " << fmt("%.0f", x) << " | " << fmt("%.0f", y) << " | "
      << fmt("%.2f", x / y) << " | " << (met ? "met" : "**not met**") << " |\n";
  };
  row("a page turn: Space and B (tutor), Space and b (less), mean of " + std::to_string(TURNS),
      t.page_turn, l.page_turn);
  row("one line of S3 scrolling down: D (tutor), j (less), mean of " + std::to_string(S3_SCROLLS),
      t.scroll_down, l.scroll_down);
  row("one line of S3 scrolling up: U (tutor), k (less), mean of " + std::to_string(S3_SCROLLS),
      t.scroll_up, l.scroll_up);
}

// --- The report. ---

double mean_bytes(const std::vector<Change>& v) {
  double sum = 0;
  for (const auto& c : v) sum += static_cast<double>(c.bytes());
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

double median_latency(const std::vector<Change>& v, double Change::*of = &Change::latency_ms) {
  std::vector<double> l;
  l.reserve(v.size());
  for (const auto& c : v) l.push_back(c.*of);
  std::sort(l.begin(), l.end());
  if (l.empty()) return 0;
  return l.size() % 2 ? l[l.size() / 2] : (l[l.size() / 2 - 1] + l[l.size() / 2]) / 2;
}

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// bytes_per_second of a benchmark in Google Benchmark's JSON output.
double bytes_per_second(const std::string& json, const std::string& name) {
  size_t at = json.find("\"name\": \"" + name + "\"");
  if (at == std::string::npos) return -1;
  size_t key = json.find("\"bytes_per_second\":", at);
  if (key == std::string::npos) return -1;
  return std::atof(json.c_str() + key + 19);
}

struct Report {
  std::ostringstream out;
  bool all_met = true;
  std::string verdict(bool met) {
    all_met &= met;
    return met ? "met" : "**not met**";
  }
};

double percentile_latency(const std::vector<Change>& v, double p) {
  std::vector<double> l;
  l.reserve(v.size());
  for (const auto& c : v) l.push_back(c.latency_ms);
  std::sort(l.begin(), l.end());
  if (l.empty()) return 0;
  return l[static_cast<size_t>(std::lround(p * static_cast<double>(l.size() - 1)))];
}

// The sections of what every start costs: the libraries, the start-up, the
// peak memory and the memory of many copies.
void write_footprint(std::ostream& o, const Memory& m, const Startup& up, const Footprint& fp,
                     Report& r) {
  auto quartiles = [&](const std::vector<double>& v) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double p) {
      return sorted[static_cast<size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)))];
    };
    return fmt("%.2f", median(v)) + " ms (" + fmt("%.2f", at(0.25)) + " to " +
           fmt("%.2f", at(0.75)) + ")";
  };
  o << "\n## Libraries loaded at every start\n\n";
  o << "`ldd` of each program (the vDSO left out). The tutor reaches the print spooler through "
       "the system's `lp`, a process of its own, and links no print library.\n\n";
  o << "| program | libraries | count | goal (no libcups, gnutls or avahi) |\n|---|---|---|---|\n";
  for (const Linked& l : fp.linked) {
    std::string names;
    for (const std::string& name : l.libraries) names += (names.empty() ? "" : ", ") + name;
    bool peer = l.program == "less";
    o << "| " << l.program << " | " << names << " | " << l.libraries.size() << " | "
      << (peer ? std::string("(peer)") : r.verdict(l.unwanted.empty())) << " |\n";
  }

  o << "\n## Start-up: from exec to the first screen\n\n";
  o << "From before the fork to the last text of the first screen read from the "
       "pseudo-terminal (the tutor: its colour question; less: the 24th line of the text), "
    << STARTS << " starts of each, taking turns.\n\n";
  o << "| tutor | less | tutor / less | goal (no more than less) |\n|---|---|---|---|\n";
  o << "| " << quartiles(up.tutor_ms) << " | " << quartiles(up.less_ms) << " | "
    << fmt("%.2f", median(up.tutor_ms) / median(up.less_ms)) << " | "
    << r.verdict(median(up.tutor_ms) <= median(up.less_ms)) << " |\n";

  o << "\n## Peak memory\n\n";
  double diff_mb = (static_cast<double>(m.tutor_kb) - static_cast<double>(m.less_kb)) / 1024.0;
  o << "Maximum resident set size from `/usr/bin/time -v`: the tutor from its start through "
    << "every page of " << m.topic << ", the largest bundled topic (" << m.pages
    << " pages), back to the menu and out; less paging through the same text to its end.\n\n";
  o << "| tutor | less | tutor / less | difference | goal (within 1 MB of less) |\n"
       "|---|---|---|---|---|\n";
  o << "| " << m.tutor_kb << " KB | " << m.less_kb << " KB | "
    << fmt("%.2f", static_cast<double>(m.tutor_kb) / static_cast<double>(m.less_kb)) << " | "
    << fmt("%+.2f", diff_mb) << " MB | " << r.verdict(diff_mb <= 1.0) << " |\n";

  o << "\n## Memory of " << COPIES << " copies running at once\n\n";
  o << "The mean proportional set size (`Pss` of /proc/PID/smaps_rollup: private pages whole, "
       "shared ones split among their users) of "
    << COPIES
    << " copies of each program running at once, each at its first screen in a pseudo-terminal "
       "of its own (the tutor: its colour question; less: the first 24 lines of the text).\n\n";
  o << "| tutor | less | tutor / less | goal (within 1.5 x less) |\n|---|---|---|---|\n";
  o << "| " << fmt("%.0f", fp.tutor_pss_kb) << " KB | " << fmt("%.0f", fp.less_pss_kb) << " KB | "
    << fmt("%.2f", fp.tutor_pss_kb / fp.less_pss_kb) << " | "
    << r.verdict(fp.tutor_pss_kb <= 1.5 * fp.less_pss_kb) << " |\n";
}

void write_results(const std::string& path, const Figures& t, const Figures& l, const Figures& c,
                   const Instructions& ti, const Instructions& li, const WriteCount& tw,
                   const WriteCount& lw, const Memory& m, const Startup& up, const Footprint& fp,
                   double compile_bps, Report& r) {
  auto& o = r.out;
  utsname u{};
  uname(&u);
  std::time_t now = std::time(nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
  std::string less_version = command_output("less --version | head -1");

  o << "# Benchmarks: tutor against less\n\n";
  o << "Written by `bench/run.sh` on " << date << " (" << u.sysname << " " << u.release << ", "
    << sysconf(_SC_NPROCESSORS_ONLN) << " CPUs; " << less_version << "). Every figure comes "
    << "from this one run, the two programs side by side: the Release `tutor` and `less`, "
    << "each in an 80 x 25 pseudo-terminal with TERM=xterm-256color, their output read "
    << "through libvterm, the two taking turns key by key.\n\n";
  o << "The text is the same for both: lines of the bundled topics, packed for the tutor as "
    << "a topic of its own (" << S1_PAGES << " S1 pages of " << S1_LINES << " lines, an S3 page of "
    << S3_LINES << " lines, an S2 page of " << S2_LINES << " lines whose last "
    << S2_LINES - REGION_ROWS
    << " enter one at a time after half-second pauses) and given to less as a plain file. "
    << "A change counts as settled when the output has been quiet for " << QUIET.count()
    << " ms.\n\n";

  o << "## Bytes written to the terminal\n\n";
  o << "| change | tutor | less | tutor / less | goal (at most " << SHARE_OF_LESS
    << " x less) |\n|---|---|---|---|---|\n";
  auto bytes_row = [&](const std::string& what, const std::vector<Change>& a,
                       const std::vector<Change>& b) {
    double x = mean_bytes(a), y = mean_bytes(b);
    o << "| " << what << ", mean of " << a.size() << " | " << fmt("%.0f", x) << " | "
      << fmt("%.0f", y) << " | " << fmt("%.2f", x / y) << " | " << r.verdict(x <= SHARE_OF_LESS * y)
      << " |\n";
  };
  bytes_row("a page turn: Space and B (tutor), Space and b (less)", t.page_turns, l.page_turns);
  bytes_row("one line of S3 scrolling down: D (tutor), j (less)", t.scroll_down, l.scroll_down);
  bytes_row("one line of S3 scrolling up: U (tutor), k (less)", t.scroll_up, l.scroll_up);
  bytes_row("one line entering an S2 region (tutor), j (less)", t.s2_lines, l.s2_lines);
  double per_tutor = mean_bytes(t.page_turns) / S1_LINES;
  double per_less = mean_bytes(l.page_turns) / LESS_ROWS;
  o << "\nA page turn shows " << S1_LINES << " new lines of text in the tutor (with its header "
    << "and command lines) and " << LESS_ROWS << " in less: per line of text shown, "
    << fmt("%.1f", per_tutor) << " against " << fmt("%.1f", per_less) << " bytes ("
    << fmt("%.2f", per_tutor / per_less) << "). The one-line scrolls bring the same lines in "
    << "both programs.\n\n";

  o << "## Instructions per change\n\n";
  o << "User-space instructions counted by callgrind (valgrind's tool; the count does not "
       "depend on the machine's load), each program in the pseudo-terminal on the same text "
       "with the same keys, each key sent once the change before it is drawn. A figure is the "
       "count of a run with the changes less that of the same run without them, over their "
       "number: the reading of the key, the drawing and the write, nothing of the start or "
       "the end.\n\n";
  write_instructions(o, ti, li, r.all_met);
  o << "\n";

  o << "## Latency from the key to the settled screen\n\n";
  o << "From the key written to the pseudo-terminal to the last byte of the change read from "
       "it: the median, and in brackets the first and third quartiles. After each pair of keys, "
       "one to the tutor and one to less, a key goes to `cat` in raw mode, which does nothing "
       "but read it and write it back: its time is the floor under both programs at that "
       "moment (the machine waking from the quiet before every key, the pseudo-terminal's "
       "work). What lies above the floor, the median of the program less the median of `cat`, "
       "is the program's own work.\n\n";
  o << "| change | tutor | less | `cat`, the floor | tutor above the floor | less above the floor "
       "| tutor / less, above the floor | goal (at most "
    << SHARE_OF_LESS << " x less) |\n|---|---|---|---|---|---|---|---|\n";
  auto latency_row = [&](const std::string& what, const std::vector<Change>& a,
                         const std::vector<Change>& b, const std::vector<Change>& floor) {
    double x = median_latency(a), y = median_latency(b), z = median_latency(floor);
    auto spread = [&](const std::vector<Change>& v) {
      return fmt("%.3f", median_latency(v)) + " ms (" + fmt("%.3f", percentile_latency(v, 0.25)) +
             " to " + fmt("%.3f", percentile_latency(v, 0.75)) + ")";
    };
    o << "| " << what << ", " << a.size() << " of each | " << spread(a) << " | " << spread(b)
      << " | " << spread(floor) << " | " << fmt("%.3f", x - z) << " ms | " << fmt("%.3f", y - z)
      << " ms | " << fmt("%.2f", (x - z) / (y - z)) << " | "
      << r.verdict(x - z <= SHARE_OF_LESS * (y - z)) << " |\n";
  };
  latency_row("a page turn", t.page_turns, l.page_turns, c.page_turns);
  latency_row("a one-line scroll down", t.scroll_down, l.scroll_down, c.scroll_down);
  latency_row("a one-line scroll up", t.scroll_up, l.scroll_up, c.scroll_up);
  auto quartiles = [&](const std::vector<double>& v) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double p) {
      return sorted[static_cast<size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)))];
    };
    return fmt("%.2f", median(v)) + " ms (" + fmt("%.2f", at(0.25)) + " to " +
           fmt("%.2f", at(0.75)) + ")";
  };
  o << "\nWithout the quiet before each key, one byte written to a pseudo-terminal and sent "
       "straight back by a process in raw mode reads back after "
    << quartiles(up.round_trip_ms) << ", the median of " << up.round_trip_ms.size()
    << " round trips in a row.\n";
  o << "\nThe tutor sends each change in one write; less sends a page in several and a "
       "one-line scroll in two, the erase of the line and then its text.\n";

  o << "\n## CPU while waiting\n\n";
  o << "| wait | wall | CPU | of the wall time | voluntary / involuntary context switches | goal "
       "|\n|---|---|---|---|---|---|\n";
  auto idle_row = [&](const std::string& what, const Idle& i, const std::string& goal, bool met) {
    o << "| " << what << " | " << fmt("%.2f", i.wall_s) << " s | " << fmt("%.2f", i.cpu_ms)
      << " ms | " << fmt("%.3f", i.percent()) << " % | " << i.voluntary << " / " << i.involuntary
      << " | " << goal << ": " << r.verdict(met) << " |\n";
  };
  idle_row("tutor: the logo wait", t.logo, "under 1 %", t.logo.percent() < 1);
  idle_row("tutor: a 4-second pause", t.pause, "under 1 %", t.pause.percent() < 1);
  idle_row("tutor: a page waiting for a key", t.page_idle, "under 1 %, no wake-up",
           t.page_idle.percent() < 1 && t.page_idle.voluntary + t.page_idle.involuntary == 0);
  o << "| less: a page waiting for a key, the same seconds | " << fmt("%.2f", l.page_idle.wall_s)
    << " s | " << fmt("%.2f", l.page_idle.cpu_ms) << " ms | " << fmt("%.3f", l.page_idle.percent())
    << " % | " << l.page_idle.voluntary << " / " << l.page_idle.involuntary << " | (peer) |\n";

  o << "\n## Flicker: write() calls per screen change\n\n";
  o << "Counted with `strace -f -e trace=write` in a second run of the same keys. The tutor "
       "runs with TERM=xterm-256color-sync, xterm-256color with the `Sync` capability "
       "(synchronized output, mode 2026) added, as no entry of this machine's terminfo announces "
       "it; less with TERM=xterm-256color.\n\n";
  o << "| program | changes | write() calls | most in one change | changes in one write | "
       "changes inside a synchronized update | goal |\n|---|---|---|---|---|---|---|\n";
  o << "| tutor | " << tw.changes << " | " << tw.writes << " | " << tw.most << " | " << tw.single
    << " | " << tw.synchronized << " | one write each, synchronized: "
    << r.verdict(tw.single == tw.changes && tw.synchronized == tw.changes) << " |\n";
  o << "| less | " << lw.changes << " | " << lw.writes << " | " << lw.most << " | " << lw.single
    << " | " << lw.synchronized << " | (peer) |\n";

  write_footprint(o, m, up, fp, r);

  o << "\n## Topic compile throughput\n\n";
  if (compile_bps > 0) {
    o << "Google Benchmark `BM_CompileLargestTopic` (bench/compile_bench.cc): a topic of the "
         "largest size compiled from its stored form.\n\n";
    o << "| throughput | goal (at least 100 MB/s) |\n|---|---|\n";
    o << "| " << fmt("%.0f", compile_bps / 1e6) << " MB/s | " << r.verdict(compile_bps >= 100e6)
      << " |\n";
  } else {
    o << "Not measured: no output of compile_bench was given.\n";
    r.all_met = false;
  }

  std::ofstream file(path);
  file << o.str();
  if (!file) fail("cannot write " + path);
}

// The fixture topic beside the bundled screens for the tutor, the same lines
// for less, a copy of the bundled tutorial and the terminfo entry with Sync.
void make_workspace(Workspace& w, Fixture& f) {
  w.tutorial = w.dir.file("fixture");
  w.bundled = w.dir.file("bundled");
  w.terminfo = w.dir.file("terminfo");
  std::filesystem::create_directories(w.tutorial);
  std::filesystem::create_directories(w.terminfo);
  std::filesystem::copy(TUTORIAL_DIR, w.bundled);
  for (const char* name : {"LOGO.SCR", "MENU.SCR", "ORDER"})
    std::filesystem::copy_file(std::string(TUTORIAL_DIR) + "/" + name, w.tutorial + "/" + name);

  std::vector<std::string> pool;
  for (const char* topic : {"INTRO", "LOGICDES", "ALARMDES", "GLOSSARY"}) {
    auto lines = topic_lines(w.bundled + "/" + topic);
    pool.insert(pool.end(), lines.begin(), lines.end());
  }
  f = make_fixture(pool);
  w.dir.write("fixture/INTRO", tutor::encode_text(f.markup));
  w.text = w.dir.file("fixture.txt");
  w.dir.write("fixture.txt", f.plain);
  w.dir.write("sync.ti",
              "xterm-256color-sync|xterm-256color announcing synchronized output,\n"
              "\tSync=\\E[?2026%?%p1%{1}%-%tl%eh%;,\n\tuse=xterm-256color,\n");
  if (std::system(("tic -x -o '" + w.terminfo + "' '" + w.dir.file("sync.ti") + "'").c_str()) != 0)
    fail("tic could not compile the terminfo entry");
}

void count_instructions(const Workspace& w, const Fixture& f, const Paths& paths, Instructions& t,
                        Instructions& l) {
  std::string valgrind = command_output("command -v valgrind");
  if (valgrind.empty()) fail("valgrind is not installed");
  std::fprintf(stderr, "peer_bench: instructions per change under callgrind ...\n");
  t = tutor_instructions(w, f, valgrind);
  l = less_instructions(w, f, paths, valgrind);
}

// Start-ups of the two programs, taking turns, and the pseudo-terminal's
// round trip.
Startup measure_startup(const Workspace& w, const Fixture& f, const Paths& paths) {
  Startup up;
  std::vector<std::string> plain_lines;
  std::istringstream in(f.plain);
  for (std::string line; std::getline(in, line);) plain_lines.push_back(line);
  if (plain_lines.size() < LESS_ROWS) fail("the text is too short");
  const std::string question = "Press M if a monochrome display is connected, C if color:";
  for (int i = 0; i < STARTS; i++) {
    auto t = start_times(tutor_options(w.bundled), question, 1);
    auto l = start_times(less_options(paths, w.text), plain_lines[LESS_ROWS - 1], 1);
    up.tutor_ms.push_back(t[0]);
    up.less_ms.push_back(l[0]);
  }
  up.round_trip_ms = pty_round_trips();
  return up;
}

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

}  // namespace

int main(int argc, char** argv) {
  bool instructions_only = argc == 2 && std::string(argv[1]) == "--instructions";
  bool footprint_only = argc == 2 && std::string(argv[1]) == "--footprint";
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr,
                 "usage: peer_bench RESULTS.md [COMPILE_BENCH_JSON]\n"
                 "       peer_bench --instructions\n"
                 "       peer_bench --footprint\n");
    return 2;
  }
  try {
    Paths paths;
    paths.less = command_output("command -v less");
    if (paths.less.empty()) fail("less is not installed");
    Workspace w;
    Fixture f;
    make_workspace(w, f);
    Instructions ti, li;
    if (instructions_only) {
      count_instructions(w, f, paths, ti, li);
      bool met = true;
      std::ostringstream o;
      write_instructions(o, ti, li, met);
      std::fputs(o.str().c_str(), stdout);
      return met ? 0 : 1;
    }
    for (const std::string& tool : {paths.strace, paths.time})
      if (access(tool.c_str(), X_OK) != 0) fail(tool + " is not installed");
    if (footprint_only) {
      std::fprintf(stderr, "peer_bench: start-up, peak memory, libraries and %d copies ...\n",
                   COPIES);
      Startup up = measure_startup(w, f, paths);
      Memory m = measure_memory(w, paths);
      Footprint fp = measure_footprint(w, f, paths);
      Report r;
      write_footprint(r.out, m, up, fp, r);
      std::fputs(r.out.str().c_str(), stdout);
      return r.all_met ? 0 : 1;
    }

    std::fprintf(stderr, "peer_bench: start-up and the pseudo-terminal's round trip ...\n");
    Startup up = measure_startup(w, f, paths);

    std::fprintf(stderr, "peer_bench: bytes, latency and idle CPU, the tutor and less ...\n");
    Figures t, l, c;
    {
      e2e::PtySession ts(tutor_options(w.tutorial));
      e2e::PtySession ls(less_options(paths, w.text));
      e2e::PtySession cs(cat_options());
      wait_text(cs, "ready");
      run_both(ts, ls, &cs, f, true, t, l, c);
      show_samples("tutor", ts.output(), {t.page_turns, t.scroll_down, t.scroll_up, t.s2_lines});
      show_samples("less", ls.output(), {l.page_turns, l.scroll_down, l.scroll_up, l.s2_lines});
    }

    std::fprintf(stderr, "peer_bench: write() calls under strace ...\n");
    WriteCount tw, lw;
    {
      const std::vector<std::string> trace = {"-f",          "-qq", "-ttt",        "-e",
                                              "trace=write", "-e",  "signal=none", "-o"};
      std::string tutor_log = w.dir.file("tutor.strace");
      std::string less_log = w.dir.file("less.strace");
      auto to = tutor_options(w.tutorial);
      to.env = {{"TERM", "xterm-256color-sync"}, {"TERMINFO", w.terminfo}};
      auto with_log = [&](std::string log) {
        std::vector<std::string> args = trace;
        args.push_back(std::move(log));
        return args;
      };
      e2e::PtySession ts(wrapped(to, paths.strace, with_log(tutor_log)));
      e2e::PtySession ls(wrapped(less_options(paths, w.text), paths.strace, with_log(less_log)));
      Figures tt, lt, ct;
      run_both(ts, ls, nullptr, f, false, tt, lt, ct);
      tw = count_writes(tt.all(), stdout_writes(tutor_log), ts.output());
      lw = count_writes(lt.all(), stdout_writes(less_log), ls.output());
    }

    count_instructions(w, f, paths, ti, li);

    std::fprintf(stderr, "peer_bench: peak memory ...\n");
    Memory m = measure_memory(w, paths);

    std::fprintf(stderr, "peer_bench: libraries, and the memory of %d copies ...\n", COPIES);
    Footprint fp = measure_footprint(w, f, paths);

    double compile_bps = -1;
    if (argc == 3) compile_bps = bytes_per_second(slurp(argv[2]), "BM_CompileLargestTopic");

    Report r;
    write_results(argv[1], t, l, c, ti, li, tw, lw, m, up, fp, compile_bps, r);
    std::fputs(r.out.str().c_str(), stdout);
    return r.all_met ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peer_bench: %s\n", e.what());
    return 2;
  }
}
