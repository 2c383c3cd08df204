#include "output/output_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/std_streams.h"

namespace {

FileIdentity identity_of_stat(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.known = true;
  return id;
}

}  // namespace

OutputPlace output_place(const std::string& path) {
  OutputPlace p;
  struct stat st;
  if (path == "-") {
    p.kind = OutputKind::kStdout;
    if (::fstat(STDOUT_FILENO, &st) == 0) p.file = identity_of_stat(st);
    return p;
  }
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    p.directory = slash == 0 ? "/" : path.substr(0, slash);
    p.name = path.substr(slash + 1);
  } else {
    p.name = path;
  }
  if (::stat(path.c_str(), &st) == 0) {
    p.file = identity_of_stat(st);
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode) ||
        S_ISBLK(st.st_mode))
      p.kind = OutputKind::kStream;
  }
  if (::stat(p.directory.c_str(), &st) == 0) p.parent = identity_of_stat(st);
  return p;
}

bool same_output(const OutputPlace& a, const OutputPlace& b) {
  if (a.file.known && a.file == b.file) return true;
  if (a.kind != OutputKind::kFile || b.kind != OutputKind::kFile) return false;
  if (a.name != b.name) return false;
  return (a.parent.known && a.parent == b.parent) || a.directory == b.directory;
}

int open_stream(const std::string& path, FileHandle& out) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  out = FileHandle(fd);
  return 0;
}

int open_stdout(FileHandle& out) {
  // Closed at the start, it holds /dev/null now: nothing written there
  // would reach anyone.
  if (stdout_was_closed()) return EBADF;
  int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return errno;
  out = FileHandle(fd);
  return 0;
}
