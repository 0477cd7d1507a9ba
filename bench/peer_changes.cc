// The peer benchmark's changes: their bytes, their latency against the floor, the CPU while
// waiting, the writes.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "peer.h"

namespace peer {
namespace {

constexpr int PAGE_ROUNDS = 2;  // forth and back through the S1 pages
constexpr int IDLE_SECONDS = 10;

const std::string BSU = "\x1b[?2026h";  // begin and end of a synchronized update
const std::string ESU = "\x1b[?2026l";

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

// --- Idle time: CPU and wake-ups while a process waits. ---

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

}  // namespace

void measure_changes(const Workspace& w, const Fixture& f, const Paths& paths, Figures& t,
                     Figures& l, Figures& c) {
  e2e::PtySession ts(tutor_options(w.tutorial));
  e2e::PtySession ls(less_options(paths, w.text));
  e2e::PtySession cs(cat_options());
  wait_text(cs, "ready");
  run_both(ts, ls, &cs, f, true, t, l, c);
  show_samples("tutor", ts.output(), {t.page_turns, t.scroll_down, t.scroll_up, t.s2_lines});
  show_samples("less", ls.output(), {l.page_turns, l.scroll_down, l.scroll_up, l.s2_lines});
}

void measure_writes(const Workspace& w, const Fixture& f, const Paths& paths, WriteCount& t,
                    WriteCount& l) {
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
  t = count_writes(tt.all(), stdout_writes(tutor_log), ts.output());
  l = count_writes(lt.all(), stdout_writes(less_log), ls.output());
}

}  // namespace peer
