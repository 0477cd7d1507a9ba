// Measures tutor-pack play --watch: the time from a save to its page on screen, and its idle wait.
//
// Usage: play_bench RESULTS.md. Plays page 14 of the bundled LOGICDES source
// in a pseudo-terminal, saves the source 20 times by rename with a new first
// line on that page and times each until the line shows; then counts the
// process's context switches and CPU time over 10 seconds while the page,
// played to its end, waits for a key. Writes its section into RESULTS.md,
// in place of an earlier one, and exits 0 when both goals are met.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PAGE = 14;
constexpr int SAVES = 20;
constexpr auto IDLE = std::chrono::seconds(10);
constexpr double LATENCY_GOAL_MS = 200;
const char SECTION[] = "## Live preview: tutor-pack play --watch";

// The source with the first line of page PAGE replaced by `line`.
std::string with_first_line(const std::string& source, const std::string& line) {
  size_t at = 0;
  for (int page = 0; page < PAGE; page++) {
    at = source.find("\n~S", at);
    if (at == std::string::npos) return "";
    at++;
  }
  size_t first = source.find('\n', at) + 1;
  size_t end = source.find('\n', first);
  return source.substr(0, first) + line + source.substr(end);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
double quartile(std::vector<double> v, int q) {
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) * q / 4];
}

void write_section(const std::string& path, const std::string& section) {
  std::string text = e2e::read_file(path);
  size_t at = text.find(SECTION);
  if (at != std::string::npos) {
    size_t next = text.find("\n## ", at + 1);
    text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty()) text += "\n\n";
  std::ofstream(path) << text << section;
}

int fail(const char* what, const e2e::PtySession& s) {
  std::fprintf(stderr, "play_bench: %s\n%s", what, s.dump().c_str());
  return 1;
}

int run(const std::string& results) {
  std::string source = e2e::read_file(TUTORIAL_SOURCE_DIR "/LOGICDES.txt");
  if (with_first_line(source, "x").empty()) {
    std::fprintf(stderr, "play_bench: LOGICDES.txt has no page %d\n", PAGE);
    return 1;
  }
  e2e::TempDir dir;
  dir.write("LOGICDES.txt", source);
  e2e::SessionOptions options;
  options.program = TUTOR_PACK_BINARY;
  options.args = {"play", "--watch", "LOGICDES.txt", "--page", std::to_string(PAGE)};
  options.cwd = dir.path();
  e2e::PtySession s(options);
  if (!s.wait_until(
          [&] { return s.row(0).find("page " + std::to_string(PAGE)) != std::string::npos; }))
    return fail("no page on screen", s);

  std::vector<double> latencies;
  for (int i = 1; i <= SAVES; i++) {
    std::string line = "Save " + std::to_string(i) + " of " + std::to_string(SAVES) + ".";
    dir.write("LOGICDES.txt.new", with_first_line(source, line));
    auto saved = Clock::now();
    rename(dir.file("LOGICDES.txt.new").c_str(), dir.file("LOGICDES.txt").c_str());
    if (!s.wait_until([&] { return s.row(2) == line; })) return fail("a save never showed", s);
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - saved).count());
  }

  // The page played to its end (its pauses are 2 seconds at most): nothing moves.
  s.settle(std::chrono::milliseconds(4500), std::chrono::seconds(30));
  long long cpu_start = e2e::process_cpu_ns(s.pid());
  long long voluntary_start = e2e::process_status_count(s.pid(), "voluntary_ctxt_switches");
  long long involuntary_start = e2e::process_status_count(s.pid(), "nonvoluntary_ctxt_switches");
  auto idle_start = Clock::now();
  std::this_thread::sleep_for(IDLE);
  double wall = std::chrono::duration<double>(Clock::now() - idle_start).count();
  long long cpu = e2e::process_cpu_ns(s.pid()) - cpu_start;
  long long voluntary =
      e2e::process_status_count(s.pid(), "voluntary_ctxt_switches") - voluntary_start;
  long long involuntary =
      e2e::process_status_count(s.pid(), "nonvoluntary_ctxt_switches") - involuntary_start;
  s.send("r");
  if (s.wait_exit() == -1) return fail("the preview did not end at R", s);

  double med = median(latencies);
  bool latency_met = med < LATENCY_GOAL_MS;
  bool idle_met = voluntary == 0 && involuntary == 0;
  char text[2048];
  std::snprintf(
      text, sizeof text,
      "%s\n\n"
      "Written by `bench/play_bench`: the Release `tutor-pack play --watch` on page %d of the "
      "bundled LOGICDES source, in an 80 x 25 pseudo-terminal with TERM=xterm-256color, its "
      "output read through libvterm. Each save writes the source anew beside the old one and "
      "renames it over it, as an editor does, with a new first line on that page; the time runs "
      "from the rename to that line on the screen.\n\n"
      "| measure | figure | goal |\n"
      "|---|---|---|\n"
      "| save to screen, median of %d saves (first and third quartiles) | %.2f ms (%.2f to "
      "%.2f) | within %.0f ms: %s |\n"
      "| waiting for a key or a save, %.2f s: voluntary / involuntary context switches, CPU | "
      "%lld / %lld, %.2f ms | no wake-up: %s |\n",
      SECTION, PAGE, SAVES, med, quartile(latencies, 1), quartile(latencies, 3), LATENCY_GOAL_MS,
      latency_met ? "met" : "**not met**", wall, voluntary, involuntary, cpu / 1e6,
      idle_met ? "met" : "**not met**");
  write_section(results, text);
  std::fputs(text, stdout);
  return latency_met && idle_met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: play_bench RESULTS.md\n");
    return 2;
  }
  try {
    return run(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "play_bench: %s\n", e.what());
    return 1;
  }
}
