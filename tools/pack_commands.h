// The commands of tutor-pack, the tool that prepares and checks content files.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tutor {

// Where a command reads "-" and where its output and messages go.
struct PackStreams {
  std::FILE* in = nullptr;  // standard input, for a SRC of "-"
  std::string out;          // standard output: a DEST of "-", show
  std::string err;          // standard error: diagnostics and usage
};

// Runs one command line (without the program name) and gives its exit
// status: 0 done, 1 an error (a file, a refused byte, a finding of check),
// 2 a bad command line.
int run_pack_command(const std::vector<std::string>& args, PackStreams& io);

// What check finds in one markup text; also used by show and the fuzz targets.
struct Finding {
  size_t offset;  // into the markup; its size for the end of the file
  bool error;
  std::string message;
};
struct CheckResult {
  std::vector<Finding> findings;  // in the order of their place in the markup
  bool compiled = false;          // the compiler ran to the end
  bool has_error() const;
};
// Compiles the stored form as a topic or a screen image, with `markup` its
// decoded text, and reports what the tutor would stop at or not show as
// meant. With `show` set, the compiled topic or image is written to it.
CheckResult check_stored(std::string_view stored, std::string_view markup, bool image,
                         std::string* show = nullptr);

// check on the contents of one file, named `name` in its findings: appends
// them to io.err as check writes them, one line each, and gives check's
// status (1 for an error, or with `strict` for any finding). `stored` says
// the data is in the stored form; *stored_form, when given, receives that
// form of it.
int check_contents(const std::string& name, const std::string& data, bool stored, bool image,
                   bool strict, PackStreams& io, std::string* show = nullptr,
                   std::string* stored_form = nullptr);

// The bundled screen images by name (LOGO.SCR, MENU.SCR, ORDER), in any
// folder; a markup source may add ".txt".
bool is_image_name(std::string name);

}  // namespace tutor
