// The tutor program: takes the terminal over and runs the tutorial on it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "linux/linux_content.h"
#include "linux/terminal.h"
#include "platform/content_files.h"
#include "platform/shown_text.h"

namespace {

// Answers the command line, or else sets up the tutorial's files and the terminal and hands both
// to the tutorial. The arguments are settled first, so help, the version and a usage error need
// neither. The files are checked before the terminal is taken over, so their failure is told on an
// untouched screen. A failed start or write ends with 1, a bad argument with 2.
const char USAGE[] = "usage: tutor [--help | --version]\n";

const char KEYS[] =
    "\n"
    "Plays the tutorial in digital logic design on this terminal, driven by\n"
    "single keys. Letters work in either case; a key that means nothing where\n"
    "it is pressed beeps.\n"
    "\n"
    "On the menu:\n"
    "  1 to 4          open a topic\n"
    "  H               how to obtain tutor and its tutorial\n"
    "  Q               quit\n"
    "  F1 or ?         the keys of the menu and of a page\n"
    "\n"
    "On a page:\n"
    "  Space           next page\n"
    "  B               back up one page\n"
    "  G               the directory: a page number and Enter, or Enter alone\n"
    "                  or Esc to stay; F1 or ? there shows its keys\n"
    "  P               print the page (Y to confirm; Q stops the printout)\n"
    "  R               return to the menu\n"
    "  Enter           go on where the page waits for it\n"
    "  Ctrl-S, Ctrl-Q  hold a timed pause, let it run on\n"
    "  U, D            scroll a scrolling page one line (also PgUp, PgDn, Up, Down)\n"
    "  Home, End       its first or its last 20 lines\n"
    "  F1 or ?         the keys of a page\n"
    "\n"
    "Options:\n"
    "  --help          show this text and end\n"
    "  --version       show the name and version and end\n";

// Ends an answer on standard output: 0, or 1 where it could not be written
// (a full disk, a closed pipe), which is said.
int written() {
  // The flush brings out a failure of text still buffered; ferror catches one from an earlier
  // fputs.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "tutor: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

// The answer to the arguments: -1 when the tutorial is to run, else the
// status to end with once it has been written.
int answer_arguments(int argc, char** argv) {
  // Set by the first "--", which is skipped; a second one is then an unexpected argument.
  bool options_end = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (!options_end && std::strcmp(arg, "--") == 0) {
      options_end = true;
      continue;
    }
    if (!options_end && std::strcmp(arg, "--help") == 0) {
      std::fputs(USAGE, stdout);
      std::fputs(KEYS, stdout);
      return written();
    }
    if (!options_end && std::strcmp(arg, "--version") == 0) {
      std::fputs("tutor " TUTOR_VERSION "\n", stdout);
      return written();
    }
    // The first argument other than that "--" decides the answer: "-x" is an unknown option, but
    // after "--" the same "-x" is an unexpected argument.
    const char* what = !options_end && arg[0] == '-' ? "unknown option" : "unexpected argument";
    std::fprintf(stderr, "tutor: %s \"%s\"\n%s", what, tutor::shown_text(arg).c_str(), USAGE);
    return 2;
  }
  // Reached only with no arguments or a lone "--".
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = answer_arguments(argc, argv); status >= 0) return status;
  tutor::LinuxContentFiles files(tutor::tutorial_folders());
  if (std::string missing = files.not_found_message(); !missing.empty()) {
    std::fprintf(stderr, "tutor: %s", missing.c_str());
    return 1;
  }
  // Passed by address, as the terminal is below: both are locals of main, so they last while
  // run_program() runs.
  tutor::set_content_files(&files);
  tutor::TerminalPlatform terminal;
  std::string problem;
  // Must succeed before the terminal becomes the platform; on failure the terminal is as it was,
  // so the reason prints normally.
  if (!terminal.start(&problem)) {
    std::fprintf(stderr, "tutor: %s\n", problem.c_str());
    return 1;
  }
  tutor::set_platform(&terminal);
  tutor::run_program();
}
