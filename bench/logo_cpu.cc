// Measures the CPU time the real tutor uses while its logo waits, in a pseudo-terminal.
//
// Usage: logo_cpu [TUTORIAL_DIR]. Answers the display question, takes the
// process's CPU time and context switches when the logo shows and again when
// the menu replaces it, then quits.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "pty_session.h"

namespace {

long long context_switches(pid_t pid) {
  return e2e::process_status_count(pid, "voluntary_ctxt_switches") +
         e2e::process_status_count(pid, "nonvoluntary_ctxt_switches");
}

}  // namespace

int main(int argc, char** argv) {
  e2e::SessionOptions options;
  options.program = TUTOR_BINARY;
  options.cwd = argc > 1 ? argv[1] : TUTORIAL_DIR;
  e2e::PtySession tutor(options);
  if (!tutor.wait_for_text("Press M")) {
    std::fprintf(stderr, "logo_cpu: no display question\n%s", tutor.dump().c_str());
    return 1;
  }
  tutor.send("c");
  if (!tutor.wait_until([&] { return !tutor.contains("Press M"); })) {
    std::fprintf(stderr, "logo_cpu: no logo\n%s", tutor.dump().c_str());
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  long long cpu_start = e2e::process_cpu_ns(tutor.pid());
  long long switches_start = context_switches(tutor.pid());
  std::string logo = tutor.screen_text();
  if (!tutor.wait_until([&] { return tutor.screen_text() != logo; }, std::chrono::seconds(15))) {
    std::fprintf(stderr, "logo_cpu: the logo never ended\n%s", tutor.dump().c_str());
    return 1;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long long cpu = e2e::process_cpu_ns(tutor.pid()) - cpu_start;
  long long switches = context_switches(tutor.pid()) - switches_start;
  tutor.send("q");
  tutor.wait_exit();

  std::printf(
      "logo wait: %.3f s wall, %.3f ms CPU (%.4f %% of the wall time), %lld context switches\n",
      wall, cpu / 1e6, 100.0 * cpu / 1e9 / wall, switches);
  std::printf("goal: under 1 %%: %s\n", cpu / 1e9 < 0.01 * wall ? "met" : "NOT met");
  return cpu / 1e9 < 0.01 * wall ? 0 : 1;
}
