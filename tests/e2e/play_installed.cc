// Plays an installed tutor in a pseudo-terminal from each folder given: menu, first topic, quit.
//
//   play_installed PROGRAM FOLDER...
//
// Checks an install or an unpacked package: the program must find its own
// tutorial from folders that hold none. Exits 0 when every folder passed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "pty_session.h"

namespace {

constexpr const char* MENU_MARK = "M A I N   M E N U";

// One run from `folder`; the step that failed, or an empty string.
std::string play_from(const std::string& program, const std::string& folder, std::string* dump) {
  e2e::SessionOptions options;
  options.program = program;
  options.cwd = folder;
  e2e::PtySession s(options);
  auto failed = [&](const char* step) {
    *dump = s.dump();
    return std::string(step);
  };
  if (!s.wait_for_text("Press M")) return failed("the display question");
  s.send("c ");
  if (!s.wait_for_text(MENU_MARK)) return failed("the menu");
  s.send("1");
  if (!s.wait_until([&] { return s.row(24).find("Space: next page") != std::string::npos; }))
    return failed("the first topic");
  if (s.contains("Internal error")) return failed("the first topic without an error");
  s.send("r");
  if (!s.wait_for_text(MENU_MARK)) return failed("the menu again");
  s.send("q");
  int status = s.wait_exit();
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return failed("a clean exit");
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: play_installed PROGRAM FOLDER...\n");
    return 2;
  }
  int failures = 0;
  for (int i = 2; i < argc; i++) {
    std::string dump;
    std::string step = play_from(argv[1], argv[i], &dump);
    if (step.empty()) {
      std::printf("play_installed: %s from %s: played\n", argv[1], argv[i]);
    } else {
      std::printf("play_installed: %s from %s: did not reach %s\n%s\n", argv[1], argv[i],
                  step.c_str(), dump.c_str());
      failures++;
    }
  }
  return failures == 0 ? 0 : 1;
}
