// Content files from a folder: the current one when it holds LOGO.SCR, else the installed tutorial.
#pragma once

#include <string>

#include "platform/content_files.h"

namespace tutor {

class LinuxContentFiles : public ContentFiles {
 public:
  // `here` is the folder looked at first; `installed` is used when `here`
  // holds no LOGO.SCR (empty: there is no other folder). The folder is chosen
  // at the first open and kept for the whole run.
  LinuxContentFiles(std::string here, std::string installed);
  ~LinuxContentFiles() override;
  LinuxContentFiles(const LinuxContentFiles&) = delete;
  LinuxContentFiles& operator=(const LinuxContentFiles&) = delete;

  // Only a regular file is read (see open_regular_file): a directory, a
  // device or a FIFO counts as missing. The open never blocks.
  bool open(const char* name, std::string* why) override;
  size_t read(uint8_t* buffer, size_t size) override;
  void close() override;

  // The folder the files are read from.
  const std::string& folder();

 private:
  std::string here_;
  std::string installed_;
  std::string chosen_;
  int fd_ = -1;
};

// Opens `path` to read as the tutor reads a content file: without blocking
// (a FIFO waits for no writer) and only a regular file. Gives the
// descriptor, or -1 with *reason the cause: the system's ("Is a directory"
// for a folder) or "not a regular file"; *missing, when given, says whether
// the file is simply not there.
int open_regular_file(const std::string& path, std::string* reason, bool* missing = nullptr);

// <folder of the running program>/../share/tutor, from /proc/self/exe; empty
// when the program's own path cannot be read.
std::string installed_tutorial_folder();

}  // namespace tutor
