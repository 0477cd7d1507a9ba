// The commands of tutor-pack: encode, decode, check and show content files.
#include "pack_commands.h"

#include <cctype>
#include <string>
#include <vector>

#include "content/compile_text.h"
#include "pack_findings.h"
#include "pack_io.h"

namespace tutor {

namespace {

// Turns the words of a command line into reads, checks and writes of content files, and the
// outcome into an exit status. run_pack_command picks the command by the first word; the command
// parses the rest, reads its input and, unless it decodes, hands it to check_contents. Results and
// messages pass through the one streams object given to all of them. A bad command line ends with
// 2 before any file is read; a failed read, check or write ends with 1.
const char USAGE[] =
    "usage: tutor-pack encode [--image|--topic] [--strict] SRC DEST\n"
    "       tutor-pack decode SRC DEST\n"
    "       tutor-pack check [--image|--topic] [--stored] [--strict] FILE...\n"
    "       tutor-pack show [--image|--topic] [--stored] FILE\n"
    "       tutor-pack play FILE [--page N] [--stored] [--watch]\n"
    "SRC or DEST \"-\" is standard input or output; --strict makes warnings fail.\n";

int usage(PackStreams& io) {
  io.err += USAGE;
  return 2;
}

}  // namespace

// Works on its own copy of the name and cuts it down in steps: docs/menu.scr.txt loses its folder,
// becomes MENU.SCR.TXT and then MENU.SCR, which matches.
bool is_image_name(std::string name) {
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // toupper is undefined for a negative char, hence the cast to unsigned char first.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The length test must come first, as size() - 4 would wrap round for a shorter name.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TXT") == 0)
    name.resize(name.size() - 4);
  return name == "LOGO.SCR" || name == "MENU.SCR" || name == "ORDER";
}

namespace {

struct CompileOptions {
  int kind = 0;  // 0 by the file's name, 1 image, 2 topic
  bool stored = false;
  bool strict = false;  // a warning fails too
  std::vector<std::string> files;
};

// Options may stand before, between or after the files. Gives false for a line that deserves the
// usage text.
bool parse_compile_options(const std::vector<std::string>& args, CompileOptions& options) {
  for (size_t i = 1; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a == "--image" || a == "--topic") {
      int kind = a == "--image" ? 1 : 2;
      // The same kind given twice is accepted; both kinds together are refused.
      if (options.kind && options.kind != kind) return false;
      options.kind = kind;
    } else if (a == "--stored") {
      options.stored = true;
    } else if (a == "--strict") {
      options.strict = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // An unknown option. A lone "-" is too short to get here and is kept as a file.
      return false;
    } else {
      options.files.push_back(a);
    }
  }
  return !options.files.empty();
}

// Packs SRC into DEST when check finds no error in it (with --strict, no
// warning either); nothing is written otherwise. A topic or an image by
// --image or --topic, else by the name of SRC or DEST.
int encode_command(const std::vector<std::string>& args, PackStreams& io) {
  CompileOptions options;
  // SRC is markup here, so --stored counts as a bad command line.
  if (!parse_compile_options(args, options) || options.stored || options.files.size() != 2)
    return usage(io);
  const std::string& src = options.files[0];
  const std::string& dest = options.files[1];
  std::string input, stored;
  if (!read_input(src, io, input)) return 1;
  bool image = options.kind ? options.kind == 1 : is_image_name(src) || is_image_name(dest);
  // `stored` receives the very encoding that was checked, so DEST gets those bytes without a
  // second encoding.
  if (check_contents(display_name(src), input, false, image, options.strict, io, nullptr,
                     &stored) != 0)
    return 1;
  return write_output(dest, stored, io) ? 0 : 1;
}

int decode_command(const std::vector<std::string>& args, PackStreams& io) {
  // Takes no options: a word with a leading dash is used as a file name.
  if (args.size() != 3) return usage(io);
  std::string input;
  if (!read_input(args[1], io, input)) return 1;
  return write_output(args[2], decode_text(input), io) ? 0 : 1;
}

// Checks one file; gives 1 when it could not be read or holds an error.
int check_file(const std::string& path, const CompileOptions& options, PackStreams& io,
               std::string* show) {
  std::string data;
  if (!read_input(path, io, data)) return 1;
  bool image = options.kind ? options.kind == 1 : is_image_name(path);
  return check_contents(display_name(path), data, options.stored, image, options.strict, io, show);
}

int check_command(const std::vector<std::string>& args, PackStreams& io) {
  CompileOptions options;
  if (!parse_compile_options(args, options)) return usage(io);
  int status = 0;
  // A failed file does not end the loop, and |= keeps its 1 whatever the later files give.
  for (const std::string& path : options.files) status |= check_file(path, options, io, nullptr);
  return status;
}

int show_command(const std::vector<std::string>& args, PackStreams& io) {
  CompileOptions options;
  if (!parse_compile_options(args, options) || options.files.size() != 1) return usage(io);
  std::string shown;
  // Passing a target for the compiled text also makes check_contents hold back the warnings.
  int status = check_file(options.files[0], options, io, &shown);
  io.out += shown;
  return status;
}

}  // namespace

int run_pack_command(const std::vector<std::string>& args, PackStreams& io) {
  if (args.empty()) return usage(io);
  const std::string& command = args[0];
  if (command == "encode") return encode_command(args, io);
  if (command == "decode") return decode_command(args, io);
  if (command == "check") return check_command(args, io);
  if (command == "show") return show_command(args, io);
  if (command == "--help" || command == "-h") {
    io.out += USAGE;
    return 0;
  }
  return usage(io);
}

}  // namespace tutor
