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
bool is_image_name(std::string name);

}  // namespace tutor
