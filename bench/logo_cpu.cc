// Measures the CPU time the real tutor uses while its logo waits, in a pseudo-terminal.
//
// Usage: logo_cpu [TUTORIAL_DIR]. Answers the display question, takes the
// process's CPU time and context switches when the logo shows and again when
// the menu replaces it, then quits.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "pty_session.h"

namespace {

// CPU time of a process in nanoseconds, from the scheduler's own count.
long long cpu_ns(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (schedstat >> ns) return ns;
  // Clock ticks of user and system time, where schedstat is missing.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; i++) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return (utime + stime) * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

long long context_switches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long long total = 0;
  for (std::string line; std::getline(status, line);)
    if (line.find("ctxt_switches:") != std::string::npos)
      total += std::stoll(line.substr(line.find(':') + 1));
  return total;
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
  long long cpu_start = cpu_ns(tutor.pid());
  long long switches_start = context_switches(tutor.pid());
  std::string logo = tutor.screen_text();
  if (!tutor.wait_until([&] { return tutor.screen_text() != logo; }, std::chrono::seconds(15))) {
    std::fprintf(stderr, "logo_cpu: the logo never ended\n%s", tutor.dump().c_str());
    return 1;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long long cpu = cpu_ns(tutor.pid()) - cpu_start;
  long long switches = context_switches(tutor.pid()) - switches_start;
  tutor.send("q");
  tutor.wait_exit();

  std::printf(
      "logo wait: %.3f s wall, %.3f ms CPU (%.4f %% of the wall time), %lld context switches\n",
      wall, cpu / 1e6, 100.0 * cpu / 1e9 / wall, switches);
  std::printf("goal: under 1 %%: %s\n", cpu / 1e9 < 0.01 * wall ? "met" : "NOT met");
  return cpu / 1e9 < 0.01 * wall ? 0 : 1;
}
