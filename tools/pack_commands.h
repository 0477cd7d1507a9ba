// The commands of tutor-pack, the tool that prepares and checks content files.
#pragma once

#include <string>
#include <vector>

#include "pack_io.h"

namespace tutor {

// Runs one command line (without the program name) and gives its exit
// status: 0 done, 1 an error (a file, a refused byte, a finding of check),
// 2 a bad command line.
int run_pack_command(const std::vector<std::string>& args, PackStreams& io);

// The bundled screen images by name (LOGO.SCR, MENU.SCR, ORDER), in any
// folder; a markup source may add ".txt".
bool is_image_name(const std::string& path);
// The bundled topics by name (INTRO, LOGICDES, ALARMDES, GLOSSARY), likewise.
bool is_topic_name(const std::string& path);

// A command's usage line, and its help (the usage, what it does, its
// options); of all commands for a name that is none.
std::string command_usage(const std::string& command);
std::string command_help(const std::string& command);

// A command's arguments (args[0] is the command) sorted into the options
// among `known` and the operands; "--" ends the options, "-" is an operand.
// --page takes the argument after it. status is -1 to go on, 0 after --help
// (its help written to io.out), 2 after a bad option (the problem and the
// usage written to io.err).
struct ArgScan {
  int status = -1;
  std::vector<std::string> options;
  std::vector<std::string> operands;
};
ArgScan scan_arguments(const std::vector<std::string>& args, const std::vector<std::string>& known,
                       PackStreams& io);
// Writes `problem` (when not empty) and the command's usage to io.err and
// gives 2, the status of a bad command line.
int bad_command_line(const std::string& command, const std::string& problem, PackStreams& io);

}  // namespace tutor
