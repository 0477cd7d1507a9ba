// Tells when a file is saved: inotify on its folder, as editors replace a file by a rename.
#pragma once

#include <string>

namespace tutor {

class FileWatch {
 public:
  FileWatch() = default;
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Starts watching the file at `path` (which need not exist yet); false,
  // with *problem saying why, when its folder cannot be watched.
  bool open(const std::string& path, std::string* problem);
  // Readable when events have come; never blocks to read.
  int fd() const { return fd_; }
  // Reads every event that has come and gives whether one of them was the
  // file written and closed, or another file renamed onto its name.
  bool saved();
  // Why watching has stopped for good (the folder was removed, say), once
  // saved() has seen it; empty while it goes on.
  const std::string& ended() const { return ended_; }

 private:
  int fd_ = -1;
  std::string folder_;
  std::string name_;  // the file's name within its folder
  std::string ended_;
};

}  // namespace tutor
