// Keys typed ahead without end: memory stays flat, a resize is drawn during the flood, and the
// tutor answers a key as soon as the flood stops, wherever the flood finds it; Q at the notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "tutor_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Pages of timed pauses that outlast every flood here: a plain page and
// one whose region scrolls as it plays.
const char PAUSE_TOPIC[] =
    "Flood Topic\n"
    "~S1 Pauses\n"
    "Waiting~P4 one~P4 two~P4 three~P4 four~P4 five~P4\n"
    "~S2 Rolling\n"
    "Rolling~P4 one~P4 two~P4 three~P4 four~P4 five~P4\n";

struct Place {
  const char* name;
  std::function<void(TutorRun&)> reach;
  std::string mark;  // text standing at the place, found again after the resize
  std::string key;   // acted on there once the flood stops
  std::function<bool(const PtySession&)> acted;
};

bool on_menu(const PtySession& s) { return s.contains("E2E MENU"); }

const Place PLACES[] = {
    {"pause",
     [](TutorRun& run) {
       ASSERT_NO_FATAL_FAILURE(pack_topic(run.dir, PAUSE_TOPIC, "INTRO"));
       ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Waiting"));
     },
     "Waiting", "r", on_menu},
    {"pause on a live page",
     [](TutorRun& run) {
       ASSERT_NO_FATAL_FAILURE(pack_topic(run.dir, PAUSE_TOPIC, "INTRO"));
       ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Waiting"));
       run.s().send(" ");
       ASSERT_TEXT(run.s(), "Rolling");
     },
     "Rolling", "r", on_menu},
    {"menu", [](TutorRun& run) { ASSERT_NO_FATAL_FAILURE(run.to_menu()); }, "E2E MENU", "1",
     [](const PtySession& s) { return s.contains("Page one text."); }},
    {"directory",
     [](TutorRun& run) {
       ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
       run.s().send("g");
       ASSERT_TEXT(run.s(), "DIRECTORY");
     },
     "DIRECTORY", "\r", [](const PtySession& s) { return s.contains("Page one text."); }},
    {"scrolling page",
     [](TutorRun& run) {
       ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
       run.s().send(" ");
       ASSERT_TEXT(run.s(), "line 20");
     },
     "line 20", "r", on_menu},
};

long long rss_kb(const PtySession& s) { return process_status_count(s.pid(), "VmRSS"); }

// The bytes the process has written so far, from /proc/PID/io.
long long written_bytes(const PtySession& s) {
  std::ifstream io("/proc/" + std::to_string(s.pid()) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}

// In a build with the address sanitizer, memory freed is kept from reuse
// for a while, which a flood of small allocations turns into a growing
// resident set; the memory goal is of the program, not of that.
std::string asan_options_reusing_memory() {
  const char* given = std::getenv("ASAN_OPTIONS");
  std::string options = given != nullptr ? std::string(given) + ":" : "";
  return options + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes 4 KB of x at a time, as fast as the terminal takes them, until
// `done` holds or `limit` has passed; gives whether `done` held. The
// highest resident set seen meanwhile goes into *peak_kb.
bool flood(PtySession& s, std::chrono::milliseconds limit, const std::function<bool()>& done,
           long long* peak_kb) {
  const std::string chunk(4096, 'x');
  auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    s.send(chunk);
    s.wait_until([] { return false; }, 1ms);  // the tutor's output, read
    *peak_kb = std::max(*peak_kb, rss_kb(s));
    if (done()) return true;
  }
  return false;
}

TEST(Flood, MemoryStaysFlatAndTheTutorAnswersAtOnce) {
  for (const Place& place : PLACES) {
    SCOPED_TRACE(place.name);
    TutorRun run(INTRO_TOPIC, with_env({{"ASAN_OPTIONS", asan_options_reusing_memory()}}));
    PtySession& s = run.s();
    ASSERT_NO_FATAL_FAILURE(place.reach(run));
    s.settle();
    auto [mark_row, mark_col] = s.find(place.mark);
    ASSERT_GE(mark_row, 0) << s.dump();
    long long idle_kb = rss_kb(s);
    long long peak_kb = idle_kb;
    auto no_end = [] { return false; };

    ASSERT_FALSE(flood(s, 500ms, no_end, &peak_kb)) << s.dump();
    // The redraw is a few hundred bytes, the bells of the flood one byte in
    // 50 ms. It is timed where the tutor writes it: while input keeps
    // coming, the kernel may hand this end of the terminal its output only
    // once the flood stops.
    long long before = written_bytes(s);
    s.resize(29, 90);
    Clock::time_point resized = Clock::now();
    ASSERT_TRUE(flood(
        s, 5s, [&] { return written_bytes(s) - before >= 200; }, &peak_kb));
    double drawn_s = seconds_since(resized);
    flood(s, 1s, no_end, &peak_kb);
    Clock::time_point stopped = Clock::now();
    // Centred in the larger terminal, two rows down and five columns on.
    std::pair<int, int> moved = {mark_row + 2, mark_col + 5};
    ASSERT_SCREEN(s, s.find(place.mark) == moved);

    // The key is typed again until it acts, as a person would: the menu
    // drops what was typed ahead of it, and so a key that comes while it
    // still reads what the flood left in the terminal.
    bool acted = false;
    while (!acted && seconds_since(stopped) < 5) {
      s.send(place.key);
      acted = s.wait_until([&] { return place.acted(s); }, 20ms);
    }
    ASSERT_TRUE(acted) << s.dump();
    double acted_s = seconds_since(stopped);
    long long after_kb = rss_kb(s);
    std::printf(
        "%-20s RSS idle %lld kB, peak %lld kB, after %lld kB; resize drawn in %.3f s, "
        "key acted on %.3f s after the flood\n",
        place.name, idle_kb, peak_kb, after_kb, drawn_s, acted_s);
    EXPECT_LE(peak_kb - idle_kb, 1024);
    EXPECT_LE(after_kb - idle_kb, 1024);
    EXPECT_LT(drawn_s, 0.2);
    EXPECT_LT(acted_s, 0.5);
    s.send("q");
  }
}

// At the notice of a terminal too small all that is typed is looked at for
// Q, also past the keys there is room to keep.
TEST(Flood, QAtTheNoticeQuitsAfterMoreKeysThanAreKept) {
  SessionOptions options;
  options.rows = 20;
  options.cols = 70;
  TutorRun run({}, options);
  PtySession& s = run.s();
  ASSERT_TEXT(s, "Please enlarge");
  s.send(std::string(40, 'x'));
  ASSERT_TRUE(s.wait_input_read());
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

}  // namespace
}  // namespace e2e
