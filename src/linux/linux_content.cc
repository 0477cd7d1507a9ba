// Content files from the file system, opened without blocking and read with read(2).
#include "linux/linux_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/shown_text.h"

namespace tutor {

namespace {

// The file whose presence makes a folder the tutorial's.
constexpr const char MARKER[] = "LOGO.SCR";

// For "." the bare name is used, so a message names INTRO and not ./INTRO; other folders give
// folder/INTRO.
std::string path_in(const std::string& folder, const char* name) {
  return folder == "." ? std::string(name) : folder + "/" + name;
}

}  // namespace

LinuxContentFiles::LinuxContentFiles(std::vector<std::string> folders)
    : folders_(std::move(folders)) {}

LinuxContentFiles::~LinuxContentFiles() { close(); }

const std::string& LinuxContentFiles::folder() {
  if (!chosen_known_) {
    // Set before the search, so a search that finds nothing is remembered too: chosen_ stays empty
    // and the folders are not looked at again.
    chosen_known_ = true;
    // A folder holds LOGO.SCR unless it is plainly not there: a marker that
    // cannot be used (a symbolic link loop, say) is named for its reason
    // when it is opened, not looked for elsewhere.
    for (const std::string& f : folders_) {
      struct stat st;
      if (::stat(path_in(f, MARKER).c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
        chosen_ = f;
        break;
      }
    }
  }
  return chosen_;
}

std::string LinuxContentFiles::not_found_message() {
  if (!folder().empty()) return "";
  std::string text =
      std::string("no tutorial found: none of these folders holds ") + MARKER + ":\n";
  for (const std::string& f : folders_) {
    if (f == ".") {
      // With an error_code, current_path() does not throw when the current folder was deleted,
      // say; the message then shows "." instead.
      std::error_code error;
      std::filesystem::path here = std::filesystem::current_path(error);
      text +=
          "  " + (error ? std::string(".") : shown_text(here.string())) + " (the current folder)\n";
    } else {
      text += "  " + shown_text(f) + "\n";
    }
  }
  text +=
      "The bundled tutorial plays with \"./build.sh play\" in tutor's source folder, or from any "
      "folder once installed (\"cmake --install build\").\n";
  return text;
}

// Closes the previous file first, so after a failed open read() gives 0 and not the old file's
// bytes. *why is written only on failure.
bool LinuxContentFiles::open(const char* name, std::string* why) {
  close();
  const std::string& from = folder();
  if (from.empty()) {
    std::string looked;
    for (const std::string& f : folders_) looked += (looked.empty() ? "" : ", ") + shown_text(f);
    *why = shown_text(name) + " not found in " + looked;
    return false;
  }
  std::string path = path_in(from, name);
  std::string reason;
  // Must start false: open_regular_file() sets it only when the system's open fails, not when it
  // opens a folder or a device and then turns it down.
  bool missing = false;
  fd_ = open_regular_file(path, &reason, &missing);
  if (fd_ >= 0) return true;
  if (missing) {
    *why = shown_text(name) + " not found in " + shown_text(from);
  } else {
    *why = shown_text(path) + ": " + reason;
  }
  return false;
}

// May give fewer bytes than `size`. A read interrupted by a signal is tried again; any other error
// gives 0, just as the end of the file does, so a caller cannot tell them apart.
size_t LinuxContentFiles::read(uint8_t* buffer, size_t size) {
  if (fd_ < 0) return 0;
  for (;;) {
    ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

void LinuxContentFiles::close() {
  if (fd_ >= 0) ::close(fd_);
  // The -1 makes a second close() harmless; otherwise the destructor could close a descriptor
  // number since reused elsewhere.
  fd_ = -1;
}

int open_regular_file(const std::string& path, std::string* reason, bool* missing) {
  // O_NONBLOCK: opening a FIFO without a writer would wait for one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means a part of the path before the last is not a folder, so the file cannot be
    // there either. Other causes, such as no permission, leave *missing false.
    if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
    *reason = std::strerror(errno);
    return -1;
  }
  struct stat st;
  // The type is asked of the open descriptor, not of the path, so it is that of the very file that
  // will be read, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0)
    *reason = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    *reason = std::strerror(EISDIR);
  else if (!S_ISREG(st.st_mode))
    *reason = "not a regular file";
  else
    return fd;
  ::close(fd);
  return -1;
}

std::vector<std::string> tutorial_folders() {
  std::vector<std::string> folders = {"."};
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return folders;
  // For a program at /opt/t/bin/tutor this adds /opt/t/bin/tutorial, and the next line
  // /opt/t/share/tutor.
  folders.push_back((program.parent_path() / "tutorial").string());
  folders.push_back((program.parent_path().parent_path() / "share" / "tutor").string());
  return folders;
}

}  // namespace tutor
