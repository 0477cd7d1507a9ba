// What the files of the peer benchmark share: the text, the sessions, and the figures each
// measures.
//
// peer_bench.cc runs the measurements and writes the report; the harness
// (peer_harness.cc) makes the text and reads the sessions, and each other
// file measures one thing: the changes' bytes, latency, idle CPU and writes
// (peer_changes.cc), instructions under callgrind (peer_instructions.cc),
// start-up, peak memory and the libraries and memory of many copies
// (peer_startup.cc).
#pragma once

#include <array>
#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"

namespace peer {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// How long the output must stay quiet for a change to count as settled.
constexpr milliseconds QUIET = 150ms;

// The fixture's shape.
constexpr int S1_PAGES = 6;
constexpr int S1_LINES = 21;
constexpr int S3_LINES = 60;
constexpr int S3_SCROLLS = 40;
constexpr int S2_LINES = 32;  // the last 12 end in a half-second pause
constexpr int REGION_ROWS = 20;
constexpr int LESS_ROWS = 24;  // text rows of less on a 25-row terminal
constexpr int STARTS = 30;     // starts timed of each program

// On the bundled menu.
inline const std::string MENU_TEXT = "of your choice";

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what, const e2e::PtySession* s = nullptr);
std::string slurp(const std::string& path);
// Standard output of a shell command, its trailing blanks and line ends cut.
std::string command_output(const std::string& command);
std::string fmt(const char* format, double value);
double median(std::vector<double> v);

// --- The text and the programs. ---

// The same lines for both programs: the tutor's pages, and the file less shows.
struct Fixture {
  std::array<std::vector<std::string>, S1_PAGES> s1;
  std::vector<std::string> s3;
  std::vector<std::string> s2;
  std::string markup;
  std::string plain;
  int s3_first = 0;  // line number in the plain file (1-based) of the S3 page's first line
  int s2_first = 0;
  // The bundled glossary's pages; its longest, which the reader scrolls:
  // its number, its lines, and the line number of its first in less's file
  // of the whole glossary.
  std::vector<std::vector<std::string>> glossary_pages;
  int glossary_page = 0;
  std::vector<std::string> glossary;
  int glossary_first = 0;
};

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
  std::string glossary;  // the bundled glossary's lines for less
};

// The fixture topic beside the bundled screens for the tutor, the same lines
// for less, a copy of the bundled tutorial and the terminfo entry with Sync.
void make_workspace(Workspace& w, Fixture& f);
// The visible lines of each page of a packed topic, and of all its pages.
std::vector<std::vector<std::string>> topic_pages(const std::string& packed_path);
std::vector<std::string> topic_lines(const std::string& packed_path);
bool blank(const std::string& line);

e2e::SessionOptions tutor_options(const std::string& cwd);
e2e::SessionOptions less_options(const Paths& paths, const std::string& file);
// Runs a session's program under a wrapper (strace, time).
e2e::SessionOptions wrapped(e2e::SessionOptions o, const std::string& wrapper,
                            std::vector<std::string> wrapper_args);
void tutor_to_menu(e2e::PtySession& s);

// --- Reading a session's output. ---

// Seconds of the wall clock, as strace -ttt gives them.
double wall_now();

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

// Where the output stood once it had been quiet for a while.
struct Quiet {
  size_t end = 0;
  Clock::time_point last;   // when the last byte came, or `since`
  Clock::time_point first;  // when the first came, or `since`
  double first_s = 0;
  double last_s = 0;
};

// Reads until the output has been quiet for `quiet`.
Quiet read_until_quiet(e2e::PtySession& s, Clock::time_point since, milliseconds quiet = QUIET);
// Sends a key and reads its change until the output is quiet.
Change press(e2e::PtySession& s, std::string_view key);
void wait_text(e2e::PtySession& s, const std::string& text, milliseconds limit = 10s);
// The text of the header line on page n.
std::string header_page(int n);
// The row shows the text, blanks at its end aside.
bool row_is(const e2e::PtySession& s, int row, const std::string& text);

// --- What is measured. ---

struct Idle {
  double wall_s = 0;
  double cpu_ms = 0;
  long long voluntary = 0;
  long long involuntary = 0;
  double percent() const { return wall_s > 0 ? 100.0 * cpu_ms / 1000.0 / wall_s : 0; }
};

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

struct WriteCount {
  int changes = 0;
  int writes = 0;
  int most = 0;
  int synchronized = 0;  // changes that begin and end a synchronized update
  int single = 0;        // changes that came in one write
};

// Bytes, latency and idle CPU of both programs' changes, and those of `cat`'s
// keys at the same moments, the floor of any latency.
void measure_changes(const Workspace& w, const Fixture& f, const Paths& paths, Figures& t,
                     Figures& l, Figures& c);
// The write() calls of each change, the same keys in a second run under strace.
void measure_writes(const Workspace& w, const Fixture& f, const Paths& paths, WriteCount& t,
                    WriteCount& l);

struct Instructions {
  double page_turn = 0;
  double scroll_down = 0;
  double scroll_up = 0;
  double glossary_down = 0;
  double glossary_up = 0;
};

void count_instructions(const Workspace& w, const Fixture& f, const Paths& paths, Instructions& t,
                        Instructions& l);
// The table of instructions per change against the goal; all_met is cleared
// where one is not met.
void write_instructions(std::ostream& o, const Instructions& t, const Instructions& l,
                        bool& all_met);

struct Startup {
  std::vector<double> tutor_ms;
  std::vector<double> less_ms;
  std::vector<double> round_trip_ms;
};

// Both programs started in turns, and the pseudo-terminal's round trip.
Startup measure_startup(const Workspace& w, const Fixture& f, const Paths& paths);

struct Memory {
  std::string topic;
  int pages = 0;
  long tutor_kb = 0;
  long less_kb = 0;
};

// The largest bundled topic played to its end in the tutor, its text paged
// to its end in less: the peak resident set of each.
Memory measure_memory(const Workspace& w, const Paths& paths);

// What every start costs: the libraries loaded, the memory of many copies.
constexpr int COPIES = 200;  // programs running at once for the proportional set size
struct Linked {
  std::string program;
  std::vector<std::string> libraries;  // as ldd names them, the vDSO left out
  std::vector<std::string> unwanted;   // those of UNWANTED_LIBRARIES among them
};
struct Footprint {
  std::vector<Linked> linked;  // tutor, tutor-pack, less
  double tutor_pss_kb = 0;
  double less_pss_kb = 0;
};
Footprint measure_footprint(const Workspace& w, const Fixture& f, const Paths& paths);

}  // namespace peer
