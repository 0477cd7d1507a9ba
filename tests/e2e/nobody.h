// Cases that need an ordinary user's permissions, run as root: the program runs as uid 65534.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace e2e {

// Root reads a file of mode 000 and writes anywhere; nobody does not.
constexpr uid_t NOBODY = 65534;

inline bool is_root() { return geteuid() == 0; }

// Whether root here can become nobody (not where a user namespace maps no
// such user).
inline bool can_become_nobody() {
  pid_t pid = fork();
  if (pid == 0)
    _exit(setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0 ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// In a child after fork(): as root, becomes nobody, with no groups; as anyone
// else, changes nothing. False where the change fails.
inline bool drop_to_nobody() {
  if (!is_root()) return true;
  return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0;
}

// As root, gives `path` and all under it to nobody (links themselves, not
// what they point at), so that a child run as nobody may use them as their owner.
inline void give_to_nobody(const std::string& path) {
  if (!is_root()) return;
  namespace fs = std::filesystem;
  lchown(path.c_str(), NOBODY, NOBODY);
  if (!fs::is_directory(fs::symlink_status(path))) return;
  for (const auto& entry : fs::recursive_directory_iterator(path))
    lchown(entry.path().c_str(), NOBODY, NOBODY);
}

// `program` as nobody can start it: the build's folder may be closed to
// others (a checkout under /root), so as root a copy in an open folder.
inline std::string runnable_by_nobody(const std::string& program) {
  if (!is_root()) return program;
  static tutor::TempDir open_dir;
  namespace fs = std::filesystem;
  fs::permissions(open_dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
  std::string copy = open_dir.file(fs::path(program).filename().string());
  if (!fs::exists(copy)) fs::copy_file(program, copy);
  return copy;
}

}  // namespace e2e
