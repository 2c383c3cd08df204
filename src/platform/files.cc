#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/signals.h"

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
  if (this != &o) {
    if (fd >= 0) ::close(fd);
    fd = o.fd;
    identity = o.identity;
    regular = o.regular;
    size = o.size;
    o.fd = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd >= 0) ::close(fd);
}

void ReadBlockFree::operator()(char* p) const { std::free(p); }

ReadBlock make_read_block(size_t n) {
  long page = ::sysconf(_SC_PAGESIZE);
  size_t align = page > 0 ? static_cast<size_t>(page) : 4096;
  // aligned_alloc wants a whole number of alignments.
  size_t rounded = (n + align - 1) / align * align;
  void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded);
  if (p == nullptr) throw std::bad_alloc();
  return ReadBlock(static_cast<char*>(p));
}

namespace {

// A call that blocks (a FIFO) and is cut short by a signal lets the screen
// catch up with a stop or a resize before it goes on.
bool interrupted(long result) {
  if (result >= 0 || errno != EINTR) return false;
  signals_attend();
  return true;
}

// Until `fd` has something to read (or its writer has gone), the screen
// redrawn whenever a stop or a resize spoils it: the wake descriptor turns
// readable for a signal that lands before the wait as well as during it.
void wait_readable(int fd) {
  for (;;) {
    signals_attend();
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {signals_wake_fd(), POLLIN, 0}};
    int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[0].revents != 0) return;
  }
}

int open_with(const std::string& path, int flags, FileHandle& out) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (interrupted(fd));
  if (fd < 0) return errno;
  out = FileHandle(fd);
  return 0;
}

}  // namespace

int open_for_reading(const std::string& path, FileHandle& out) {
  FileHandle f;
  // O_NONBLOCK: a blocking open of a FIFO would wait for its writer where no
  // signal can be attended to without a race.
  if (int err = open_with(path, O_RDONLY | O_NONBLOCK, f)) return err;
  // Linux opens a directory and fails on the first read; DOS refuses it.
  struct stat st;
  if (::fstat(f.fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    f.identity = FileIdentity{st.st_dev, st.st_ino, true};
    f.regular = S_ISREG(st.st_mode);
    if (f.regular) f.size = static_cast<unsigned long long>(st.st_size);
    if (S_ISFIFO(st.st_mode)) wait_readable(f.fd);
  }
  if (!f.regular) {
    int flags = ::fcntl(f.fd, F_GETFL);
    if (flags >= 0) ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  out = std::move(f);
  return 0;
}

int open_truncating(const std::string& path, FileHandle& out) {
  return open_with(path, O_WRONLY | O_CREAT | O_TRUNC, out);
}

int close_file(FileHandle& f) {
  if (f.fd < 0) return 0;
  int fd = f.fd;
  f.fd = -1;
  f = FileHandle();
  // Not retried on EINTR: on Linux the descriptor is gone either way.
  return ::close(fd) == 0 ? 0 : errno;
}

int read_from_start(const FileHandle& f, FileHandle& out) {
  int fd = ::fcntl(f.fd, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return errno;
  FileHandle copy(fd);
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  copy.identity = f.identity;
  copy.regular = true;
  out = std::move(copy);
  return 0;
}

size_t read_up_to(const FileHandle& f, char* buf, size_t n) {
  size_t filled = 0;
  while (filled < n) {
    long got = read_some(f, buf + filled, n - filled);
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  return filled;
}

long read_some(const FileHandle& f, void* buf, size_t n) {
  ssize_t got;
  do {
    if (!f.regular) wait_readable(f.fd);
    got = ::read(f.fd, buf, n);
  } while (interrupted(got));
  return got;
}

int write_all(const FileHandle& f, const void* buf, size_t n) {
  return write_all_fd(f.fd, buf, n);
}

int write_all_fd(int fd, const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t put = ::write(fd, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int sync_file(const FileHandle& f) {
  int r;
  do {
    r = ::fsync(f.fd);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

FileIdentity identity_of(const FileHandle& f) {
  if (f.identity.known) return f.identity;
  struct stat st;
  FileIdentity id;
  if (::fstat(f.fd, &st) != 0) return id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.known = true;
  return id;
}

NameKind kind_at(const FileHandle& dir, const std::string& name) {
  struct stat st;
  if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return NameKind::kNothing;
  if (S_ISREG(st.st_mode)) return NameKind::kRegular;
  if (S_ISDIR(st.st_mode)) return NameKind::kDirectory;
  if (S_ISLNK(st.st_mode) && ::fstatat(dir.fd, name.c_str(), &st, 0) == 0 &&
      S_ISDIR(st.st_mode))
    return NameKind::kDirectory;
  return NameKind::kOther;
}

std::string current_directory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    // A directory that has gone: "." still names it for the opens to fail
    // on, where "/" would write somewhere else entirely.
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

namespace {

int private_temp_in(const char* dir, FileHandle& out) {
#ifdef O_TMPFILE
  int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    out = FileHandle(fd);
    return 0;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
#endif
  std::string name = std::string(dir) + "/.kova-XXXXXX";
  int made = ::mkostemp(name.data(), O_CLOEXEC);
  if (made < 0) return errno;
  ::unlink(name.c_str());
  out = FileHandle(made);
  return 0;
}

}  // namespace

int open_private_temp(FileHandle& out) {
  const char* tmpdir = std::getenv("TMPDIR");
  int err = ENOENT;
  if (tmpdir != nullptr && tmpdir[0] != '\0')
    err = private_temp_in(tmpdir, out);
  if (err != 0) err = private_temp_in("/tmp", out);
  return err;
}

namespace {

// Whether copy_file_range cannot join these two files at all (another
// filesystem, a stream, an old kernel): the bytes then come through here.
bool copy_range_refused(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS ||
         error == EOPNOTSUPP || error == EBADF;
}

}  // namespace

int copy_whole_file(const FileHandle& from, int to) {
  // Within the kernel, from page to page, where it can.
  off_t at = 0;
  for (;;) {
    ssize_t n = ::copy_file_range(from.fd, &at, to, nullptr, 1 << 30, 0);
    if (n == 0) return 0;
    if (n > 0 || interrupted(n)) continue;
    if (!copy_range_refused(errno)) return errno;
    break;
  }
  if (::lseek(from.fd, at, SEEK_SET) < 0) return errno;
  char block[64 * 1024];
  for (;;) {
    long n = read_some(from, block, sizeof block);
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (int err = write_all_fd(to, block, static_cast<size_t>(n))) return err;
  }
}

void start_writeback(int fd) {
  // A hint only: a stream has no pages to write, and an error of the
  // writing is the fsync's to tell.
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}
