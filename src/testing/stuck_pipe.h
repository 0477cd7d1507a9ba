// For tests: a named pipe whose reader has stopped reading, as a port that holds every byte.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "testing/temp_dir.h"

namespace tutor {

// Its buffer, one page, is full but for `room` bytes, after which every
// write would block.
struct StuckPipe {
  std::string path;
  int reader = -1;
  int filler = -1;
  int filled = 0;

  StuckPipe(const TempDir& dir, const char* name, int room) : path(dir.file(name)) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    filler = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0 || filler < 0) return;
    int capacity = fcntl(filler, F_SETPIPE_SZ, 4096);
    if (capacity < room) return;
    std::string bytes(static_cast<size_t>(capacity - room), '#');
    ssize_t n = write(filler, bytes.data(), bytes.size());
    filled = n > 0 ? static_cast<int>(n) : 0;
  }
  ~StuckPipe() {
    if (reader >= 0) close(reader);
    if (filler >= 0) close(filler);
  }
  bool ready(int room) const { return reader >= 0 && filler >= 0 && filled + room == 4096; }
  // What the port took after the filling.
  std::string taken() const {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, static_cast<size_t>(n));
    return bytes.substr(std::min(bytes.size(), static_cast<size_t>(filled)));
  }
};

}  // namespace tutor
