// The real tutor's bell: a paste of keys that each beep rings seldom, a key typed alone each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tutor_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Place {
  const char* name;
  const std::vector<Fixture>& topic;
  std::function<void(TutorRun&)> go;
  std::string key;                         // sent at the end of the paste
  std::function<bool(PtySession&)> acted;  // what the key shows
};
void PrintTo(const Place& p, std::ostream* out) { *out << p.name; }

class PasteBells : public testing::TestWithParam<Place> {};

// A mebibyte pasted where every key of it beeps rings at most once in 50 ms,
// leaves no bell or key behind it, and a key typed alone after it beeps each
// time. The place's key comes at the end of the paste: keys are read in turn,
// so once it has acted, every key of the paste has been read.
TEST_P(PasteBells, RingAtMostOnceIn50Ms) {
  TutorRun run(GetParam().topic);
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(GetParam().go(run));
  s.settle();
  int bells = s.bells();
  size_t before = s.output().size();

  auto start = Clock::now();
  s.send(std::string(size_t{1} << 20, 'x') + GetParam().key);
  ASSERT_TRUE(s.wait_until([&] { return GetParam().acted(s); }, 60s)) << s.dump();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  size_t sent = static_cast<size_t>(
      std::count(s.output().begin() + static_cast<long>(before), s.output().end(), '\a'));
  std::printf("1 MiB pasted at %s: %zu BEL bytes in %lld ms\n", GetParam().name, sent,
              static_cast<long long>(took.count()));
  EXPECT_GE(sent, 1u);
  // One at the start, then at most one in each 50 ms; the time is measured
  // here, late by as much as the machine's load delays this process, so half a
  // second more is allowed for (a paste rang once a key, a million times).
  EXPECT_LE(sent, static_cast<size_t>((took.count() + 500) / 50 + 2));
  EXPECT_EQ(s.bells() - bells, static_cast<int>(sent));

  // Nothing rings after the paste; keys typed alone beep, one bell each.
  s.settle(300ms);
  bells = s.bells();
  for (int i = 1; i <= 3; i++) {
    s.send("x");
    ASSERT_SCREEN(s, s.bells() == bells + i);
  }
  s.settle();
  EXPECT_EQ(s.bells(), bells + 3);
}

INSTANTIATE_TEST_SUITE_P(
    Bells, PasteBells,
    testing::Values(
        Place{"page_end", INTRO_TOPIC, [](TutorRun& run) { run.open_topic("1", "Page one text."); },
              " ", [](PtySession& s) { return s.row(0).ends_with("page 2"); }},
        Place{"directory", INTRO_TOPIC,
              [](TutorRun& run) {
                run.open_topic("1", "Page one text.");
                run.s().send("g");
                ASSERT_TEXT(run.s(), "DIRECTORY");
              },
              "3\r", [](PtySession& s) { return s.row(0).ends_with("page 3"); }},
        Place{"scroll_page", INTRO_TOPIC,
              [](TutorRun& run) {
                run.open_topic("1", "Page one text.");
                run.s().send(" ");
                ASSERT_TEXT(run.s(), "line 20");
              },
              "d", [](PtySession& s) { return s.row(21) == "line 21"; }},
        // On to the next page: the menu would drop keys typed
        // after its beep.
        Place{"pause", FAULT_TOPIC, [](TutorRun& run) { open_fault_topic(run); }, " ",
              [](PtySession& s) { return s.row(0).ends_with("page 2") && s.contains("row 20"); }}),
    [](const testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
