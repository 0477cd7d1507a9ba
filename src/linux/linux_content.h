// Content files from a folder: the first of the look-up's folders that holds LOGO.SCR.
#pragma once

#include <string>
#include <vector>

#include "platform/content_files.h"

namespace tutor {

class LinuxContentFiles : public ContentFiles {
 public:
  // `folders` are looked at in order; the first that holds LOGO.SCR is the
  // tutorial's. The folder is chosen at the first use and kept for the whole
  // run.
  explicit LinuxContentFiles(std::vector<std::string> folders);
  ~LinuxContentFiles() override;
  LinuxContentFiles(const LinuxContentFiles&) = delete;
  LinuxContentFiles& operator=(const LinuxContentFiles&) = delete;

  // Only a regular file is read (see open_regular_file): a directory, a
  // device or a FIFO counts as missing. The open never blocks.
  bool open(const char* name, std::string* why) override;
  size_t read(uint8_t* buffer, size_t size) override;
  void close() override;

  // The folder the files are read from; empty when no folder holds LOGO.SCR.
  const std::string& folder();
  // Empty when a folder holds the tutorial; else what to tell the user: the
  // folders looked in, and how to start the bundled tutorial.
  std::string not_found_message();

 private:
  std::vector<std::string> folders_;
  std::string chosen_;
  bool chosen_known_ = false;
  int fd_ = -1;
};

// Opens `path` to read as the tutor reads a content file: without blocking
// (a FIFO waits for no writer) and only a regular file. Gives the
// descriptor, or -1 with *reason the cause: the system's ("Is a directory"
// for a folder) or "not a regular file"; *missing, when given, says whether
// the file is simply not there.
int open_regular_file(const std::string& path, std::string* reason, bool* missing = nullptr);

// Where the tutor looks for its tutorial, in order: the current folder (an
// author's folder wins), the tutorial/ beside the running program (a build's),
// and <folder of the program>/../share/tutor (an install's). The last two
// come from /proc/self/exe and are left out where it cannot be read.
std::vector<std::string> tutorial_folders();

}  // namespace tutor
