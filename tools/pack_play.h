// tutor-pack play: one topic or screen image played from its source, and again at each save.
#pragma once

#include <string>
#include <vector>

namespace tutor {

// Runs "play FILE [--page N] [--stored] [--watch]" (args without the
// program's name) on the terminal and gives the exit status: 0 after R or Q,
// 1 when FILE cannot be played or the terminal cannot be taken, 2 for a bad
// command line. Messages go to standard error.
int run_play_command(const std::vector<std::string>& args);

}  // namespace tutor
