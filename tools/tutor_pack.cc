// tutor-pack: prepares, checks, shows and plays the tutor's content files.
#include <cstdio>
#include <string>
#include <vector>

#include "pack_commands.h"
#include "pack_play.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::fputs("tutor-pack " TUTOR_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // play takes the terminal; the other commands never touch it.
  if (!args.empty() && args[0] == "play") return tutor::run_play_command(args);
  tutor::PackStreams io;
  io.in = stdin;
  io.err_file = stderr;
  int status = tutor::run_pack_command(args, io);
  bool written = std::fwrite(io.out.data(), 1, io.out.size(), stdout) == io.out.size();
  written = std::fflush(stdout) == 0 && written;
  std::fputs(io.err.c_str(), stderr);
  if (!written) {
    std::fputs("tutor-pack: cannot write standard output\n", stderr);
    return 1;
  }
  return status;
}
