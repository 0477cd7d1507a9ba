// What the tests of tutor-pack's commands share: a command run on a text as its input.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pack_commands.h"

namespace tutor {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs a command with `input` as standard input.
inline Outcome pack(const std::vector<std::string>& args, std::string_view input = "") {
  std::string buffer(input);
  static char empty[1];
  PackStreams io;
  io.in = fmemopen(buffer.empty() ? empty : buffer.data(), buffer.size(), "r");
  int status = run_pack_command(args, io);
  std::fclose(io.in);
  return {status, io.out, io.err};
}

// `n` copies of `line`.
inline std::string lines_of(int n, const char* line) {
  std::string text;
  for (int i = 0; i < n; i++) text += line;
  return text;
}

}  // namespace tutor
