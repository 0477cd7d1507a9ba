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
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peer.h"

namespace peer {
namespace {

// The goals: bytes and latency at most this share of less's.
constexpr double SHARE_OF_LESS = 0.9;

// --- The report. ---

double mean_bytes(const std::vector<Change>& v) {
  // Adds up in double and guards the division, so an empty list gives 0 instead of a NaN that
  // would spread into the ratios of the report.
  double sum = 0;
  for (const auto& c : v) sum += static_cast<double>(c.bytes());
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The pointer to member picks which time of a change is used; left out, it is the time to the last
// byte. The values are copied before sorting, so the changes stay in the order they were made. An
// even count takes the mean of the middle two: 1, 2, 4 and 9 ms give 3 ms.
double median_latency(const std::vector<Change>& v, double Change::*of = &Change::latency_ms) {
  std::vector<double> l;
  l.reserve(v.size());
  for (const auto& c : v) l.push_back(c.*of);
  std::sort(l.begin(), l.end());
  // Must come before the indexing below: with no values, size() / 2 - 1 would wrap around to a
  // huge index.
  if (l.empty()) return 0;
  return l.size() % 2 ? l[l.size() / 2] : (l[l.size() / 2 - 1] + l[l.size() / 2]) / 2;
}

// bytes_per_second of a benchmark in Google Benchmark's JSON output.
double bytes_per_second(const std::string& json, const std::string& name) {
  // A plain text search, not a JSON parse. The closing quote is part of the pattern, so a
  // benchmark whose name merely starts with this one does not match. A name or key that is not
  // found gives -1, which write_results reports as not measured.
  size_t at = json.find("\"name\": \"" + name + "\"");
  if (at == std::string::npos) return -1;
  size_t key = json.find("\"bytes_per_second\":", at);
  if (key == std::string::npos) return -1;
  // 19 is the length of the quoted key with its colon, so atof starts just behind it and skips the
  // blank before the number. The two must change together.
  return std::atof(json.c_str() + key + 19);
}

// Collects the report's text and, beside it, whether every goal so far was met. Each goal has to
// pass through verdict, or clear all_met itself, because main derives the exit status from all_met
// alone.
struct Report {
  std::ostringstream out;
  bool all_met = true;
  std::string verdict(bool met) {
    // Only ever turns true into false, so one missed goal is remembered however many later ones
    // are met.
    all_met &= met;
    return met ? "met" : "**not met**";
  }
};

// Takes the nearest measured value instead of interpolating; p runs from 0 to 1. With the 20 page
// turns and p = 0.25, 0.25 x 19 = 4.75 rounds to index 5, the sixth smallest.
double percentile_latency(const std::vector<Change>& v, double p) {
  std::vector<double> l;
  l.reserve(v.size());
  for (const auto& c : v) l.push_back(c.latency_ms);
  std::sort(l.begin(), l.end());
  if (l.empty()) return 0;
  return l[static_cast<size_t>(std::lround(p * static_cast<double>(l.size() - 1)))];
}

// Times in milliseconds as the median with the first and third quartiles in brackets.
std::string quartiles(const std::vector<double>& v) {
  // Needs at least one value, since the index is worked out from size() - 1. For the 30 starts the
  // quartiles are indexes 7 (7.25 rounded) and 22 (21.75 rounded) of the sorted copy.
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double p) {
    return sorted[static_cast<size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)))];
  };
  return fmt("%.2f", median(v)) + " ms (" + fmt("%.2f", at(0.25)) + " to " + fmt("%.2f", at(0.75)) +
         ")";
}

// The sections of what every start costs: the libraries, the start-up, the
// peak memory and the memory of many copies.
void write_footprint(std::ostream& o, const Memory& m, const Startup& up, const Footprint& fp,
                     Report& r) {
  // Used both for --footprint alone and as a part of the full report. Both callers pass r.out as
  // o, so the text and the verdicts end up in the same Report.
  o << "\n## Libraries loaded at every start\n\n";
  o << "`ldd` of each program (the vDSO left out). The tutor reaches the print spooler through "
       "the system's `lp`, a process of its own, and links no print library.\n\n";
  o << "| program | libraries | count | goal (no libcups, gnutls or avahi) |\n|---|---|---|---|\n";
  for (const Linked& l : fp.linked) {
    std::string names;
    for (const std::string& name : l.libraries) names += (names.empty() ? "" : ", ") + name;
    // less is only the yardstick here. The conditional below evaluates one branch, so verdict is
    // never called for less and its libraries cannot clear all_met.
    bool peer = l.program == "less";
    o << "| " << l.program << " | " << names << " | " << l.libraries.size() << " | "
      << (peer ? std::string("(peer)") : r.verdict(l.unwanted.empty())) << " |\n";
  }

  o << "\n## Start-up: from exec to the first screen\n\n";
  o << "From before the fork to the last text of the first screen read from the "
       "pseudo-terminal (the tutor: its colour question; less: the 24th line of the text), "
    << STARTS << " starts of each, taking turns.\n\n";
  o << "| tutor | less | tutor / less | goal (no more than less) |\n|---|---|---|---|\n";
  // The goal compares the medians themselves, not the rounded ratio: 10.04 ms against 10.00 ms
  // prints as 1.00 and is still not met.
  o << "| " << quartiles(up.tutor_ms) << " | " << quartiles(up.less_ms) << " | "
    << fmt("%.2f", median(up.tutor_ms) / median(up.less_ms)) << " | "
    << r.verdict(median(up.tutor_ms) <= median(up.less_ms)) << " |\n";

  o << "\n## Peak memory\n\n";
  // Positive when the tutor uses more. Converting before the division keeps the fraction: 3072 KB
  // against 2560 KB gives +0.50 MB. A tutor smaller than less gives a negative difference, which
  // meets the goal.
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
  // An alias for the report's own stream: the tables write through o while verdict notes the
  // misses in r. Nothing reaches the file until the whole text is built.
  auto& o = r.out;
  // Zeroed first, so that the system name and release print as empty text should uname fail.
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
  // Prints one row and judges it. Only the tutor's count is shown; run_both gathers equally many
  // changes of each kind from both programs. With less at a mean of 1000 bytes, the tutor may use
  // up to 900.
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
  // The two programs show different numbers of lines per page, 21 and 24, so the means are also
  // given per line. These figures are for information and carry no verdict.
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
       "the end. The glossary's rows: the tutor on the bundled tutorial, the glossary's "
       "longest page, whose terms stand in a colour of their own; less on the glossary's "
       "lines as a plain file, that page's in the same rows.\n\n";
  // Writes its table without a Report, so it gets all_met by reference to record a missed goal in
  // the same flag that verdict uses.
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
  // Compares what is left once the median of cat is taken off both programs. With medians of 0.30
  // and 0.40 ms over a floor of 0.10 ms, 0.20 is set against 0.30: a ratio of 0.67, and the limit
  // is 0.27 ms. Without the subtraction the shared cost would pull the ratio towards 1.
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
  // The S2 lines have no row here: in the tutor they enter after pauses and not on a key, so
  // bursts_until records no latency for them, and cat has no matching keys.
  latency_row("a page turn", t.page_turns, l.page_turns, c.page_turns);
  latency_row("a one-line scroll down", t.scroll_down, l.scroll_down, c.scroll_down);
  latency_row("a one-line scroll up", t.scroll_up, l.scroll_up, c.scroll_up);
  o << "\nWithout the quiet before each key, one byte written to a pseudo-terminal and sent "
       "straight back by a process in raw mode reads back after "
    << quartiles(up.round_trip_ms) << ", the median of " << up.round_trip_ms.size()
    << " round trips in a row.\n";
  // Fixed text, not computed from this run. The write() counts further down are the measured
  // figures, and this sentence has to be edited by hand if they change.
  o << "\nThe tutor sends each change in one write; less sends a page in several and a "
       "one-line scroll in two, the erase of the line and then its text.\n";

  o << "\n## CPU while waiting\n\n";
  o << "| wait | wall | CPU | of the wall time | voluntary / involuntary context switches | goal "
       "|\n|---|---|---|---|---|---|\n";
  // The goal's wording and its test are passed separately, so a caller must keep the two in step.
  // 40 ms of CPU over a 4-second wait is exactly 1 % and misses a goal of under 1 %.
  auto idle_row = [&](const std::string& what, const Idle& i, const std::string& goal, bool met) {
    o << "| " << what << " | " << fmt("%.2f", i.wall_s) << " s | " << fmt("%.2f", i.cpu_ms)
      << " ms | " << fmt("%.3f", i.percent()) << " % | " << i.voluntary << " / " << i.involuntary
      << " | " << goal << ": " << r.verdict(met) << " |\n";
  };
  idle_row("tutor: the logo wait", t.logo, "under 1 %", t.logo.percent() < 1);
  idle_row("tutor: a 4-second pause", t.pause, "under 1 %", t.pause.percent() < 1);
  // Stricter than the other waits: a single context switch of either kind during the wait misses
  // the goal, however little CPU it took.
  idle_row("tutor: a page waiting for a key", t.page_idle, "under 1 %, no wake-up",
           t.page_idle.percent() < 1 && t.page_idle.voluntary + t.page_idle.involuntary == 0);
  // Written out instead of going through idle_row, which would give less a verdict and let it
  // affect the exit status.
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
  // Comparing single with changes demands exactly one write for each. A test on the largest count
  // alone would also accept a change to which no write could be matched.
  o << "| tutor | " << tw.changes << " | " << tw.writes << " | " << tw.most << " | " << tw.single
    << " | " << tw.synchronized << " | one write each, synchronized: "
    << r.verdict(tw.single == tw.changes && tw.synchronized == tw.changes) << " |\n";
  o << "| less | " << lw.changes << " | " << lw.writes << " | " << lw.most << " | " << lw.single
    << " | " << lw.synchronized << " | (peer) |\n";

  write_footprint(o, m, up, fp, r);

  o << "\n## Topic compile throughput\n\n";
  // main passes -1 when no JSON file was given, and bytes_per_second returns -1 when the benchmark
  // is not in it; both take the other branch.
  if (compile_bps > 0) {
    o << "Google Benchmark `BM_CompileLargestTopic` (bench/compile_bench.cc): a topic of the "
         "largest size compiled from its stored form.\n\n";
    o << "| throughput | goal (at least 100 MB/s) |\n|---|---|\n";
    o << "| " << fmt("%.0f", compile_bps / 1e6) << " MB/s | " << r.verdict(compile_bps >= 100e6)
      << " |\n";
  } else {
    o << "Not measured: no output of compile_bench was given.\n";
    // A missing figure counts as a missed goal, so a run without the JSON file exits with 1 even
    // if all else is met.
    r.all_met = false;
  }

  // Opened only after every measurement has succeeded, so a run that fails earlier leaves an
  // existing results file untouched. A failed open puts the stream in a failed state that the
  // insertion does not clear, which is why one check afterwards covers it.
  std::ofstream file(path);
  file << o.str();
  if (!file) fail("cannot write " + path);
}

}  // namespace
}  // namespace peer

int main(int argc, char** argv) {
  using namespace peer;
  // Testing argc first keeps argv[1] from being read when there is no argument. The options count
  // only when they stand alone.
  bool instructions_only = argc == 2 && std::string(argv[1]) == "--instructions";
  bool footprint_only = argc == 2 && std::string(argv[1]) == "--footprint";
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr,
                 "usage: peer_bench RESULTS.md [COMPILE_BENCH_JSON]\n"
                 "       peer_bench --instructions\n"
                 "       peer_bench --footprint\n");
    return 2;
  }
  // An exception from any step below ends in status 2, which keeps a failed measurement apart from
  // a missed goal, status 1.
  try {
    Paths paths;
    paths.less = command_output("command -v less");
    if (paths.less.empty()) fail("less is not installed");
    // Holds the temporary directory whose files the sessions read, so it has to stay in scope
    // until the last measurement is done.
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
    // Checked before anything is measured, so that a missing tool stops the run at once and not
    // after the long steps. The instructions mode has already returned by here.
    for (const std::string& tool : {paths.strace, paths.time})
      if (access(tool.c_str(), X_OK) != 0) fail(tool + " is not installed");
    if (footprint_only) {
      // Progress goes to standard error, here and below, so that standard output holds nothing but
      // the report.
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
    measure_changes(w, f, paths, t, l, c);

    std::fprintf(stderr, "peer_bench: write() calls under strace ...\n");
    // A run of its own, because tracing slows every write and would spoil the latencies taken
    // above.
    WriteCount tw, lw;
    measure_writes(w, f, paths, tw, lw);

    count_instructions(w, f, paths, ti, li);

    std::fprintf(stderr, "peer_bench: peak memory ...\n");
    Memory m = measure_memory(w, paths);

    std::fprintf(stderr, "peer_bench: libraries, and the memory of %d copies ...\n", COPIES);
    Footprint fp = measure_footprint(w, f, paths);

    double compile_bps = -1;
    if (argc == 3) compile_bps = bytes_per_second(slurp(argv[2]), "BM_CompileLargestTopic");

    Report r;
    // Fills r as well as the file, so the text printed next is the same as the one saved and
    // all_met is final only after this call.
    write_results(argv[1], t, l, c, ti, li, tw, lw, m, up, fp, compile_bps, r);
    std::fputs(r.out.str().c_str(), stdout);
    return r.all_met ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peer_bench: %s\n", e.what());
    return 2;
  }
}
