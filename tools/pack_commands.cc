// The commands of tutor-pack: encode, decode, check and show content files.
#include "pack_commands.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "content/compile_text.h"
#include "pack_findings.h"
#include "pack_io.h"
#include "platform/shown_text.h"

namespace tutor {

namespace {

// Turns one tutor-pack command line into an exit status, with messages and results added to the
// strings of a PackStreams. run_pack_command picks a handler by the first argument; the handler
// has scan_arguments sort the rest, by way of parse_compile_options where markup is checked or
// packed, and returns at once unless the scan gives -1. Then it reads its input and hands it to
// check_contents or decode_text; output, if any, is written last. The usage texts come from one
// table, searched by name.
struct CommandHelp {
  const char* name;
  const char* usage;  // the synopsis, after "tutor-pack "
  const char* about;  // what it does and its options
};

// The order counts: all_usage puts "usage: " before the first entry and lists the rest below it. A
// usage has no line end, as its readers add one; an about text brings its own, as command_help
// adds none.
const CommandHelp COMMANDS[] = {
    {"encode", "encode [--image|--topic] [--strict] [--] SRC DEST",
     "Packs the markup file SRC into the content file DEST, when check finds no error in it.\n"
     "  --image, --topic  SRC is a screen image or a topic (else told by the names of\n"
     "                    SRC and DEST, which must not disagree)\n"
     "  --strict          a warning refuses SRC too\n"
     "SRC or DEST \"-\" is standard input or output.\n"},
    {"decode", "decode [--] SRC DEST",
     "Writes the markup of the content file SRC to DEST.\n"
     "SRC or DEST \"-\" is standard input or output.\n"},
    {"check", "check [--image|--topic] [--stored] [--strict] [--] FILE...",
     "Reports, at their line and column, what the tutor would stop at (errors) or not show\n"
     "as meant (warnings) in each markup FILE; status 1 when there is an error.\n"
     "  --image, --topic  FILE is a screen image or a topic (else told by its name)\n"
     "  --stored          FILE is a packed content file, not markup\n"
     "  --strict          a warning fails too\n"},
    {"show", "show [--image|--topic] [--stored] [--] FILE",
     "Writes FILE as the tutor compiles it: codes in braces, each page with its kind and\n"
     "title. The options are check's.\n"},
    {"play", "play [--page N] [--stored] [--watch] [--] FILE|DIR",
     "Plays FILE on the terminal as the tutor plays it: a topic from its first page (or\n"
     "page N), or a screen image until a key. Q ends the play.\n"
     "A folder DIR of markup files (LOGO.SCR.txt, MENU.SCR.txt, ORDER.txt, INTRO.txt,\n"
     "LOGICDES.txt, ALARMDES.txt, GLOSSARY.txt) is played as the whole tutorial; a file\n"
     "missing there is taken packed from DIR, else from the installed tutorial.\n"
     "  --page N   start at page N of a topic\n"
     "  --stored   FILE is a packed content file\n"
     "  --watch    play again at each save: the latest that compiles, with its findings\n"},
};

// The match is exact, case included. The result points into the static table and stays valid; null
// means no such command.
const CommandHelp* find_command(const std::string& name) {
  for (const CommandHelp& c : COMMANDS)
    if (name == c.name) return &c;
  return nullptr;
}

std::string all_usage() {
  std::string text;
  // The loop variable must stay a reference: the first entry is known by its address, which a copy
  // would not share. The seven spaces are as wide as "usage: ", so the synopses line up.
  for (const CommandHelp& c : COMMANDS)
    text += std::string(&c == COMMANDS ? "usage: " : "       ") + "tutor-pack " + c.usage + "\n";
  return text + "       tutor-pack --help | --version\n" +
         "tutor-pack COMMAND --help tells more of a command.\n";
}

int usage(PackStreams& io) {
  io.err += all_usage();
  return 2;
}

}  // namespace

namespace {

// A file's name without its folder and a ".txt" ending, in capitals.
std::string content_name(std::string name) {
  // "docs/menu.scr.txt" becomes "menu.scr.txt", then "MENU.SCR.TXT", then "MENU.SCR"; with the
  // capitals made first, the ending is found in any case.
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // toupper is undefined for a negative char, which a byte above 127 can be, hence the cast to
  // unsigned char.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The length test keeps size() - 4 from wrapping round on a short name. One ending is dropped,
  // so "INTRO.txt.txt" gives "INTRO.TXT", which is no topic's name.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TXT") == 0)
    name.resize(name.size() - 4);
  return name;
}

}  // namespace

bool is_image_name(const std::string& path) {
  std::string name = content_name(path);
  return name == "LOGO.SCR" || name == "MENU.SCR" || name == "ORDER";
}

bool is_topic_name(const std::string& path) {
  std::string name = content_name(path);
  return name == "INTRO" || name == "LOGICDES" || name == "ALARMDES" || name == "GLOSSARY";
}

std::string command_usage(const std::string& command) {
  const CommandHelp* c = find_command(command);
  return c ? std::string("usage: tutor-pack ") + c->usage + "\n" : all_usage();
}

std::string command_help(const std::string& command) {
  const CommandHelp* c = find_command(command);
  return c ? command_usage(command) + c->about : all_usage();
}

// One pass from left to right that stops at the first --help or unknown option: "check --help -x"
// gives 0, "check -x --help" gives 2. args must not be empty, since args[0] names the command in
// both answers.
ArgScan scan_arguments(const std::vector<std::string>& args, const std::vector<std::string>& known,
                       PackStreams& io) {
  ArgScan scan;
  bool options_ended = false;
  for (size_t i = 1; i < args.size(); i++) {
    const std::string& a = args[i];
    // This test comes first so that after "--" everything is an operand, even "--help" or a second
    // "--".
    if (options_ended || a == "-" || a.empty() || a[0] != '-') {
      scan.operands.push_back(a);
    } else if (a == "--") {
      options_ended = true;
    } else if (a == "--help" || a == "-h") {
      io.out += command_help(args[0]);
      scan.status = 0;
      return scan;
    } else if (std::find(known.begin(), known.end(), a) != known.end()) {
      scan.options.push_back(a);
      // --page takes the argument after it, whatever it is.
      if (a == "--page" && i + 1 < args.size()) scan.options.push_back(args[++i]);
    } else {
      scan.status = bad_command_line(args[0], "unknown option \"" + shown_text(a) + "\"", io);
      return scan;
    }
  }
  return scan;
}

int bad_command_line(const std::string& command, const std::string& problem, PackStreams& io) {
  if (!problem.empty()) io.err += "tutor-pack: " + problem + "\n";
  io.err += command_usage(command);
  return 2;
}

namespace {

struct CompileOptions {
  int kind = 0;  // 0 by the file's name, 1 image, 2 topic
  bool stored = false;
  bool strict = false;  // a warning fails too
  std::vector<std::string> files;
};

// Gives 2 (with the usage written) for a bad command line, 0 (with the
// help written) for --help, -1 to go on.
int parse_compile_options(const std::vector<std::string>& args, CompileOptions& options,
                          PackStreams& io) {
  ArgScan scan = scan_arguments(args, {"--image", "--topic", "--stored", "--strict"}, io);
  if (scan.status >= 0) return scan.status;
  for (const std::string& a : scan.options) {
    if (a == "--image" || a == "--topic") {
      int kind = a == "--image" ? 1 : 2;
      // Only a change of kind is refused: --image twice passes, --image then --topic meets 1
      // against 2.
      if (options.kind && options.kind != kind)
        return bad_command_line(args[0], "--image and --topic exclude each other", io);
      options.kind = kind;
    } else if (a == "--stored") {
      options.stored = true;
    } else if (a == "--strict") {
      options.strict = true;
    }
  }
  options.files = scan.operands;
  if (options.files.empty()) return bad_command_line(args[0], "", io);
  return -1;
}

// Packs SRC into DEST when check finds no error in it (with --strict, no
// warning either); nothing is written otherwise. A topic or an image by
// --image or --topic, else by the name of SRC or DEST.
int encode_command(const std::vector<std::string>& args, PackStreams& io) {
  CompileOptions options;
  if (int status = parse_compile_options(args, options, io); status >= 0) return status;
  // The parser takes the same four options for each command, so encode has to turn this one down
  // itself.
  if (options.stored) return bad_command_line("encode", "--stored is not for encode", io);
  if (options.files.size() != 2) return bad_command_line("encode", "", io);
  const std::string& src = options.files[0];
  const std::string& dest = options.files[1];
  // One image name of the two is enough: "src.txt" to "MENU.SCR" is an image, "src.txt" to "DEST"
  // a topic. An option overrides this below.
  bool image = is_image_name(src) || is_image_name(dest);
  // A screen image packed under a topic's name, or the other way round, is
  // a slip the tutor would stop at.
  if (!options.kind && ((is_image_name(src) && is_topic_name(dest)) ||
                        (is_topic_name(src) && is_image_name(dest)))) {
    // One name is an image's and the other a topic's here, so is_image_name alone tells which is
    // which.
    io.err += "tutor-pack: " + display_name(src) + " is named as a " +
              (is_image_name(src) ? "screen image" : "topic") + " and " + display_name(dest) +
              " as a " + (is_image_name(dest) ? "screen image" : "topic") +
              "; give --image or --topic to say which is meant\n";
    return 2;
  }
  std::string input, stored;
  if (!read_input(src, io, input)) return 1;
  if (options.kind) image = options.kind == 1;
  // stored receives the packed form of the very markup that was checked, so it is not encoded a
  // second time.
  if (check_contents(display_name(src), input, false, image, options.strict, io, nullptr,
                     &stored) != 0)
    return 1;
  // DEST is first touched here, past every refusal, so a refused SRC leaves an old DEST as it was.
  return write_output(dest, stored, io) ? 0 : 1;
}

int decode_command(const std::vector<std::string>& args, PackStreams& io) {
  ArgScan scan = scan_arguments(args, {}, io);
  if (scan.status >= 0) return scan.status;
  if (scan.operands.size() != 2) return bad_command_line("decode", "", io);
  std::string input;
  if (!read_input(scan.operands[0], io, input)) return 1;
  return write_output(scan.operands[1], decode_text(input), io) ? 0 : 1;
}

// Checks one file; gives 1 when it could not be read or holds an error.
int check_file(const std::string& path, const CompileOptions& options, PackStreams& io,
               std::string* show) {
  std::string data;
  if (!read_input(path, io, data)) return 1;
  // Without an option, a name that is no image's counts as a topic; is_topic_name is not asked.
  bool image = options.kind ? options.kind == 1 : is_image_name(path);
  return check_contents(display_name(path), data, options.stored, image, options.strict, io, show);
}

int check_command(const std::vector<std::string>& args, PackStreams& io) {
  CompileOptions options;
  if (int status = parse_compile_options(args, options, io); status >= 0) return status;
  int status = 0;
  // Each result is 0 or 1, so the OR keeps an earlier failure while later files are still checked:
  // 0, 1, 0 gives 1.
  for (const std::string& path : options.files) status |= check_file(path, options, io, nullptr);
  return status;
}

int show_command(const std::vector<std::string>& args, PackStreams& io) {
  CompileOptions options;
  if (int status = parse_compile_options(args, options, io); status >= 0) return status;
  if (options.files.size() != 1) return bad_command_line("show", "", io);
  std::string shown;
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
    io.out += all_usage();
    return 0;
  }
  // An empty command gets here too: command[0] is then the null character, so it is reported as
  // the unknown command "".
  io.err += "tutor-pack: unknown " + std::string(command[0] == '-' ? "option" : "command") + " \"" +
            shown_text(command) + "\"\n";
  return usage(io);
}

}  // namespace tutor
