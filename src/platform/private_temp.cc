/*
 * Gets scratch storage that has no name left once it is handed out, and pumps a stream through a
 * caller's buffer. Errors travel as errno values, 0 meaning success.
 */
#include "platform/private_temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// A filesystem without O_TMPFILE says so in one of these ways, by its age.
bool unnamed_unsupported(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

int make_in(const std::string& dir, FileHandle& out) {
  int fd;
  do {
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  // Other errors, such as EACCES or ENOSPC, skip the named attempt and go straight back to the
  // caller.
  if (fd < 0 && unnamed_unsupported(errno)) {
    std::string pattern = dir + "/.kova-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkostemp writes the chosen name over the X's, so it needs a writable, NUL-terminated copy.
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    // Gone from the directory before a byte is in it.
    if (fd >= 0) ::unlink(name.data());
  }
  if (fd < 0) return errno;
  out = FileHandle(fd);
  out.regular = true;
  return 0;
}

}  // namespace

int make_private_temp(FileHandle& out, std::string& where) {
  const char* tmpdir = std::getenv("TMPDIR");
  int first_err = 0;
  where.clear();
  for (const char* dir : {tmpdir, "/tmp"}) {
    if (dir == nullptr || *dir == '\0') continue;
    int err = make_in(dir, out);
    if (err == 0) {
      where = dir;
      return 0;
    }
    // If $TMPDIR gives EACCES and /tmp then ENOSPC, EACCES and $TMPDIR are reported; a success in
    // /tmp drops both.
    if (first_err == 0) {
      first_err = err;
      where = dir;
    }
  }
  return first_err;
}

int copy_stream(const FileHandle& from, const FileHandle& to, char* buffer,
                size_t size, bool& read_failed) {
  read_failed = false;
  for (;;) {
    long got = read_some(from, buffer, size);
    if (got == 0) return 0;
    if (got < 0) {
      read_failed = true;
      return errno;
    }
    // Here `read_failed` is still false, which marks the errno as the write's.
    if (int err = write_all(to, buffer, static_cast<size_t>(got))) return err;
  }
}
