// tutor-pack's files: reading a command's input and writing its output.
#include "pack_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tutor {

bool read_input(const std::string& path, PackStreams& io, std::string& data) {
  std::FILE* f = path == "-" ? io.in : std::fopen(path.c_str(), "rb");
  if (!f) {
    io.err += "tutor-pack: cannot open " + path + ": " + std::strerror(errno) + "\n";
    return false;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  bool failed = std::ferror(f);
  int saved_errno = errno;
  if (f != io.in) std::fclose(f);
  if (failed) {
    io.err += "tutor-pack: cannot read " + path + ": " + std::strerror(saved_errno) + "\n";
    return false;
  }
  return true;
}

// Writes DEST whole or not at all: a temporary file beside it, renamed over it.
bool write_output(const std::string& path, const std::string& data, PackStreams& io) {
  if (path == "-") {
    io.out += data;
    return true;
  }
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  bool ok = fd >= 0;
  int saved_errno = errno;
  if (ok) {
    mode_t mask = umask(0);
    umask(mask);
    ok = fchmod(fd, 0666 & ~mask) == 0;
    for (size_t done = 0; ok && done < data.size();) {
      ssize_t n = write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    if (!ok) saved_errno = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      saved_errno = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
      ok = false;
      saved_errno = errno;
    }
    if (!ok) unlink(temp.c_str());
  }
  if (!ok) io.err += "tutor-pack: cannot write " + path + ": " + std::strerror(saved_errno) + "\n";
  return ok;
}

std::string display_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }

}  // namespace tutor
