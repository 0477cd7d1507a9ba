// tutor-pack's files: reading a command's input and writing its output.
#pragma once

#include <cstdio>
#include <string>

namespace tutor {

// Where a command reads "-" and where its output and messages go.
struct PackStreams {
  std::FILE* in = nullptr;        // standard input, for a SRC of "-"
  std::string out;                // standard output: a DEST of "-", show
  std::string err;                // standard error: diagnostics and usage
  std::FILE* err_file = nullptr;  // where flush_messages writes err, when set
};

// Writes the messages in io.err so far to io.err_file, when it is set, and
// empties io.err: findings reach standard error as they are found.
void flush_messages(PackStreams& io);

// Reads all of `path` ("-" is io.in) into `data`; on failure names the
// file and the reason in io.err and gives false.
bool read_input(const std::string& path, PackStreams& io, std::string& data);

// Writes `data` to `path` ("-" is io.out) whole or not at all; on failure
// says why in io.err, in the words cp uses, and gives false.
bool write_output(const std::string& path, const std::string& data, PackStreams& io);

// The name of `path` in messages: "<stdin>" for "-", else the path with its
// control bytes shown and cut as shown_text does.
std::string display_name(const std::string& path);

}  // namespace tutor
