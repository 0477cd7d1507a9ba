// The file watch: inotify on each watched file, on its folder for its name, and on the folders
// above.
#include "file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/shown_text.h"

namespace tutor {

namespace {

// A write in place ends in a close of the file itself.
constexpr uint32_t FILE_EVENTS = IN_CLOSE_WRITE;
// A save by rename or a new file comes into the folder under the name; a
// rename away or a removal takes the name's file away. Writes to other
// files make no folder event.
constexpr uint32_t FOLDER_EVENTS = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t ABOVE_EVENTS = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string watch_problem(const std::string& what) {
  // ENOSPC here is the limit of inotify watches, not a full disk.
  return "cannot watch " + shown_text(what) + ": " +
         (errno == ENOSPC ? "the limit of inotify watches is reached "
                            "(fs.inotify.max_user_watches)"
                          : std::strerror(errno));
}

}  // namespace

FileWatch::~FileWatch() {
  if (fd_ >= 0) close(fd_);
}

bool FileWatch::open(const std::string& path, std::string* problem) {
  size_t slash = path.rfind('/');
  return open(slash == std::string::npos ? "." : path.substr(0, slash + 1),
              {slash == std::string::npos ? path : path.substr(slash + 1)}, problem);
}

bool FileWatch::open(const std::string& folder, const std::vector<std::string>& names,
                     std::string* problem) {
  folder_ = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
  names_ = names;
  file_wds_.assign(names.size(), -1);
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    // EMFILE here is the limit of inotify instances, not of open files.
    *problem = std::string("cannot watch files: ") +
               (errno == EMFILE ? "the limit of inotify instances is reached "
                                  "(fs.inotify.max_user_instances)"
                                : std::strerror(errno));
    return false;
  }
  folder_wd_ = inotify_add_watch(fd_, folder_.c_str(), FOLDER_EVENTS);
  char real[PATH_MAX];
  if (folder_wd_ < 0) {
    *problem = watch_problem(folder_);
  } else if (!realpath(folder_.c_str(), real)) {
    *problem = "cannot watch " + shown_text(folder_) + ": " + std::strerror(errno);
  } else {
    problem->clear();
    for (size_t i = 0; i < names_.size() && problem->empty(); i++) {
      watch_file(i);
      // A write in place would go unseen.
      if (file_wds_[i] < 0 && errno == ENOSPC) *problem = watch_problem(folder_ + names_[i]);
    }
  }
  if (!problem->empty()) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  // A rename or removal of any folder above takes the file's path away.
  // Each is named as the path given names it, or else by its real path.
  std::string given = folder_.substr(0, folder_.size() - 1);
  for (std::string above = real;;) {
    size_t slash = above.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    above.resize(slash);
    // One that cannot be watched (no read permission, say) is left out:
    // the file itself is still seen.
    int wd = inotify_add_watch(fd_, above.c_str(), ABOVE_EVENTS);
    size_t cut = given.rfind('/');
    std::string last = given.substr(cut == std::string::npos ? 0 : cut + 1);
    if (cut == std::string::npos || cut == 0 || last == "." || last == ".." || last.empty())
      given.clear();
    else
      given.resize(cut);
    if (wd >= 0) above_.emplace_back(wd, given.empty() ? above : given + "/");
  }
  return true;
}

void FileWatch::watch_file(size_t i) {
  // A file that is not there, or cannot be watched, is seen when it comes.
  int wd = inotify_add_watch(fd_, (folder_ + names_[i]).c_str(), FILE_EVENTS);
  if (wd != file_wds_[i]) forget_file(i);
  file_wds_[i] = wd;
}

void FileWatch::forget_file(size_t i) {
  int wd = file_wds_[i];
  file_wds_[i] = -1;
  // Two names may be links of one file, with one watch.
  if (wd >= 0 && std::find(file_wds_.begin(), file_wds_.end(), wd) == file_wds_.end())
    inotify_rm_watch(fd_, wd);
}

void FileWatch::end(const std::string& why) {
  if (ended_.empty()) ended_ = why;
}

std::vector<std::string> FileWatch::saved() {
  std::vector<bool> found(names_.size(), false);
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = fd_ < 0 ? 0 : read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const std::string shown = shown_text(folder_);
      if (event->wd == folder_wd_) {
        if (event->mask & IN_DELETE_SELF) end("the folder " + shown + " was removed");
        if (event->mask & IN_MOVE_SELF) end("the folder " + shown + " was renamed");
        if (event->mask & IN_UNMOUNT) end("the folder " + shown + " was unmounted");
        if (event->mask & IN_IGNORED) end("the folder " + shown + " is watched no more");
        if (event->len == 0) continue;
        for (size_t i = 0; i < names_.size(); i++) {
          if (names_[i] != event->name) continue;
          if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
            watch_file(i);
            found[i] = true;
          } else {
            forget_file(i);
          }
        }
        continue;
      }
      for (const auto& [wd, path] : above_) {
        if (event->wd != wd) continue;
        std::string where = "the folder " + shown_text(path) + " above " + shown;
        if (event->mask & IN_DELETE_SELF) end(where + " was removed");
        if (event->mask & IN_MOVE_SELF) end(where + " was renamed");
        if (event->mask & IN_UNMOUNT) end(where + " was unmounted");
      }
      for (size_t i = 0; i < names_.size(); i++) {
        if (event->wd != file_wds_[i]) continue;
        if (event->mask & IN_CLOSE_WRITE) found[i] = true;
        if (event->mask & IN_IGNORED) file_wds_[i] = -1;
      }
    }
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < names_.size(); i++)
    if (found[i]) names.push_back(names_[i]);
  return names;
}

}  // namespace tutor
