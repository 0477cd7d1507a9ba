// Tells when files are saved: inotify on each file and on its folder, which editors save into by a
// rename.
#pragma once

#include <string>
#include <vector>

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
  // The same for the files `names` in `folder`.
  bool open(const std::string& folder, const std::vector<std::string>& names, std::string* problem);
  // Readable when events have come; never blocks to read. Only what the
  // watch is for makes events: a write of another file in the folder makes
  // none.
  int fd() const { return fd_; }
  // Reads every event that has come and gives the names saved since the
  // last call, each once, in the order given to open: a file written and
  // closed, or made under the name, or renamed onto it.
  std::vector<std::string> saved();
  // Why watching has stopped for good (the folder, or one above it, was
  // removed or renamed), once saved() has seen it; empty while it goes on.
  const std::string& ended() const { return ended_; }

 private:
  // Watches the file now under names_[i], in place of the one before.
  void watch_file(size_t i);
  void forget_file(size_t i);
  void end(const std::string& why);

  int fd_ = -1;
  std::string folder_;  // as given, ending in '/': for messages
  int folder_wd_ = -1;
  // The folders above it, to the root's child: their watches and names.
  std::vector<std::pair<int, std::string>> above_;
  std::vector<std::string> names_;
  std::vector<int> file_wds_;  // the watch of each name's file, -1 for none
  std::string ended_;
};

}  // namespace tutor
