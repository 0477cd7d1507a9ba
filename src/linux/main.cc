// The tutor program: takes the terminal over and runs the tutorial on it.
#include <cstdio>
#include <string>

#include "driver/driver.h"
#include "linux/linux_content.h"
#include "linux/terminal.h"
#include "platform/content_files.h"

int main(int argc, char** argv) {
  (void)argv;
  if (argc > 1) {
    std::fputs("usage: tutor\n", stderr);
    return 2;
  }
  tutor::LinuxContentFiles files(tutor::tutorial_folders());
  if (std::string missing = files.not_found_message(); !missing.empty()) {
    std::fprintf(stderr, "tutor: %s", missing.c_str());
    return 1;
  }
  tutor::set_content_files(&files);
  tutor::TerminalPlatform terminal;
  std::string problem;
  if (!terminal.start(&problem)) {
    std::fprintf(stderr, "tutor: %s\n", problem.c_str());
    return 1;
  }
  tutor::set_platform(&terminal);
  tutor::run_program();
}
