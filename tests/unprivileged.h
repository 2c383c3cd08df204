// Permission cases run as nobody: file modes do not stop root. Helpers to
// set a board up for that user and to prove a fault is real for it.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "plain_board.h"

// As root the runs go to nobody; as anyone else they run as that user.
inline int unprivileged_uid() { return ::geteuid() == 0 ? 65534 : -1; }

// Whether `uid` (-1: this process's own user) may access `path` in `mode`:
// the proof that a permission fault is real for the user kova runs as.
inline bool user_may(int uid, const std::string& path, int mode) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (uid >= 0 && (::setgroups(0, nullptr) != 0 ||
                     ::setgid(static_cast<gid_t>(uid)) != 0 ||
                     ::setuid(static_cast<uid_t>(uid)) != 0))
      _exit(2);
    _exit(::access(path.c_str(), mode) == 0 ? 0 : 1);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

// Directories 0755 and files 0644 all the way down, whatever the umask: the
// unprivileged user must reach every part of a board but what a case denies.
inline void open_up(const std::string& root) {
  ::chmod(root.c_str(), 0755);
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (!e.is_symlink())  // chmod would change what the link points at
      ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
}

// Everything readable by the unprivileged user, the output directory
// writable by it.
inline RunOptions as_unprivileged(PlainBoard& b) {
  open_up(b.dir.path);
  ::chmod(b.out.c_str(), 0777);
  RunOptions o;
  o.uid = unprivileged_uid();
  return o;
}
