// tutor-pack's files: reading a command's input and writing its output.
#include "pack_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "content/content.h"
#include "linux/linux_content.h"
#include "platform/shown_text.h"

namespace tutor {

namespace {

// Reads `f` into `data`, at most one byte past MAX_CONTENT_BYTES; gives the
// reason on failure, empty on success.
std::string read_bounded(std::FILE* f, std::string& data) {
  char buffer[65536];
  size_t n;
  while (data.size() <= MAX_CONTENT_BYTES && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    data.append(buffer, n);
  if (std::ferror(f)) return std::strerror(errno);
  if (data.size() > MAX_CONTENT_BYTES)
    return "larger than " + std::to_string(MAX_CONTENT_BYTES >> 20) + " MiB";
  return "";
}

bool write_all(int fd, const std::string& data) {
  for (size_t done = 0; done < data.size();) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // a device that takes nothing
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Why DEST was not written, in the words cp uses: `form` holds %s where the
// name goes, and `error` is the errno, or 0 where the form says it all.
struct WriteFault {
  const char* form = nullptr;  // null: written
  int error = 0;
};
constexpr WriteFault WRITTEN{};

WriteFault fault(const char* form, int error) { return {form, error}; }
const char CANNOT_OPEN[] = "cannot open %s for writing";
const char CANNOT_CREATE[] = "cannot create regular file %s";
const char ERROR_WRITING[] = "error writing %s";

// Opens `path` with `flags` and writes `data` to it.
WriteFault write_in_place(const std::string& path, int flags, const std::string& data) {
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
  if (fd < 0) return fault(CANNOT_OPEN, errno);
  int error = write_all(fd, data) ? 0 : errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error ? fault(ERROR_WRITING, error) : WRITTEN;
}

// Writes a new file beside `path` and renames it over `path`, whole or not
// at all. `existing`, when given, is the file it replaces, whose mode and
// owner it takes; *cannot_replace is set instead of a fault where the folder
// takes no new file or the new file cannot have the old one's owner.
WriteFault write_by_rename(const std::string& path, const struct stat* existing,
                           const std::string& data, bool* cannot_replace) {
  const char* cannot = existing ? CANNOT_OPEN : CANNOT_CREATE;
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    if (existing && (errno == EACCES || errno == EPERM)) *cannot_replace = true;
    return fault(cannot, errno);
  }
  WriteFault result;
  if (!existing) {
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) result = fault(cannot, errno);
  } else if (fchown(fd, existing->st_uid, existing->st_gid) != 0) {
    *cannot_replace = true;
    result = fault(cannot, errno);
  } else if (fchmod(fd, existing->st_mode & 07777) != 0) {
    result = fault(cannot, errno);
  }
  if (!result.form && !write_all(fd, data)) result = fault(ERROR_WRITING, errno);
  if (close(fd) != 0 && !result.form) result = fault(ERROR_WRITING, errno);
  if (!result.form && std::rename(temp.c_str(), path.c_str()) != 0) result = fault(cannot, errno);
  if (result.form) unlink(temp.c_str());
  return result;
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// stands for, or -1. Writing there goes on where the descriptor stands.
int own_descriptor(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* lead : {"/dev/fd/", "/proc/self/fd/"}) {
    size_t size = std::strlen(lead);
    if (path.compare(0, size, lead) != 0 || path.size() == size || path.size() > size + 9) continue;
    if (path.find_first_not_of("0123456789", size) != std::string::npos) continue;
    return std::atoi(path.c_str() + size);
  }
  return -1;
}

// Writes `data` to `path` as cp writes a file: through a symbolic link to its
// target, into a device or FIFO as a stream, into a regular file keeping its
// mode, owner and other links.
WriteFault write_file(const std::string& path, const std::string& data) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return fault("cannot stat %s", errno);
    // A link to nothing is not replaced by a file.
    if (lstat(path.c_str(), &st) == 0) return fault("not writing through dangling symlink %s", 0);
    bool unused = false;
    return write_by_rename(path, nullptr, data, &unused);
  }
  if (S_ISDIR(st.st_mode)) return fault("cannot overwrite directory %s with non-directory", 0);
  // A device or a FIFO.
  if (!S_ISREG(st.st_mode)) return write_in_place(path, 0, data);
  // Another link shares the file: it must see the new bytes.
  if (st.st_nlink > 1) return write_in_place(path, O_TRUNC, data);
  char target[PATH_MAX];
  if (!realpath(path.c_str(), target)) return fault("cannot stat %s", errno);
  bool cannot_replace = false;
  WriteFault result = write_by_rename(target, &st, data, &cannot_replace);
  return cannot_replace ? write_in_place(target, O_TRUNC, data) : result;
}

}  // namespace

bool read_input(const std::string& path, PackStreams& io, std::string& data) {
  std::string reason;
  if (path == "-") {
    reason = read_bounded(io.in, data);
  } else {
    int fd = open_regular_file(path, &reason);
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f) {
      reason = std::strerror(errno);
      close(fd);
    }
    if (f) {
      reason = read_bounded(f, data);
      std::fclose(f);
    }
  }
  if (reason.empty()) return true;
  io.err += "tutor-pack: cannot read " + display_name(path) + ": " + reason + "\n";
  return false;
}

bool write_output(const std::string& path, const std::string& data, PackStreams& io) {
  int fd = path == "-" ? 1 : own_descriptor(path);
  WriteFault result;
  if (fd == 1)
    io.out += data;
  else if (fd >= 0)
    result = write_all(fd, data) ? WRITTEN : fault(ERROR_WRITING, errno);
  else
    result = write_file(path, data);
  if (!result.form) return true;
  std::string text = result.form;
  text.replace(text.find("%s"), 2, display_name(path));
  if (result.error) text += std::string(": ") + std::strerror(result.error);
  io.err += "tutor-pack: " + text + "\n";
  return false;
}

void flush_messages(PackStreams& io) {
  if (!io.err_file || io.err.empty()) return;
  std::fwrite(io.err.data(), 1, io.err.size(), io.err_file);
  std::fflush(io.err_file);
  io.err.clear();
}

std::string display_name(const std::string& path) {
  return path == "-" ? "<stdin>" : shown_text(path);
}

}  // namespace tutor
