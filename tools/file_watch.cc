// The file watch: inotify events of a folder, sifted for the one file's name.
#include "file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tutor {

FileWatch::~FileWatch() {
  if (fd_ >= 0) close(fd_);
}

bool FileWatch::open(const std::string& path, std::string* problem) {
  size_t slash = path.rfind('/');
  folder_ = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    // EMFILE here is the limit of inotify instances, not of open files.
    *problem = std::string("cannot watch files: ") +
               (errno == EMFILE ? "the limit of inotify instances is reached "
                                  "(fs.inotify.max_user_instances)"
                                : std::strerror(errno));
    return false;
  }
  // A write in place ends in a close; a save by rename moves the new file in.
  if (inotify_add_watch(fd_, folder_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF) < 0) {
    // ENOSPC here is the limit of inotify watches, not a full disk.
    *problem = "cannot watch " + folder_ + ": " +
               (errno == ENOSPC ? "the limit of inotify watches is reached "
                                  "(fs.inotify.max_user_watches)"
                                : std::strerror(errno));
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool FileWatch::saved() {
  bool found = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return found;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name_ == event->name) found = true;
      // The folder went: the kernel drops the watch, and nothing comes after.
      if (event->mask & IN_DELETE_SELF) ended_ = "the folder " + folder_ + " was removed";
      if (event->mask & IN_UNMOUNT) ended_ = "the folder " + folder_ + " was unmounted";
      if ((event->mask & IN_IGNORED) && ended_.empty())
        ended_ = "the folder " + folder_ + " is watched no more";
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace tutor
