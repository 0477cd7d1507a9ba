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
  // The current directory when it holds LOGO.SCR, else the installed tutorial.
  tutor::LinuxContentFiles files(".", tutor::installed_tutorial_folder());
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
