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

  // Only a regular file is read: a directory, a device or a FIFO counts as
  // missing. The open never blocks.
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

// <folder of the running program>/../share/tutor, from /proc/self/exe; empty
// when the program's own path cannot be read.
std::string installed_tutorial_folder();

}  // namespace tutor
