#include "output/output_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"
#include "platform/own_descriptor.h"
#include "platform/signals.h"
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

OutputPlace file_place(const std::string& path) {
  OutputPlace p;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    p.directory = slash == 0 ? "/" : path.substr(0, slash);
    p.name = path.substr(slash + 1);
  } else {
    p.name = path;
  }
  struct stat st;
  p.exists = ::lstat(path.c_str(), &st) == 0;
  if (::stat(path.c_str(), &st) == 0) p.file = identity_of_stat(st);
  if (::stat(p.directory.c_str(), &st) == 0) p.parent = identity_of_stat(st);
  return p;
}

OutputPlace output_place(const std::string& path) {
  struct stat st, out;
  const bool out_known = ::fstat(STDOUT_FILENO, &out) == 0;
  int fd = path == "-"
               ? STDOUT_FILENO
               : descriptor_behind(path, current_directory(), ::getpid());
  OutputPlace p;
  if (fd >= 0) {
    p.kind = fd == STDOUT_FILENO ? OutputKind::kStdout : OutputKind::kStream;
    p.descriptor = fd;
    p.descriptor_open = ::fcntl(fd, F_GETFD) >= 0;
    if (::fstat(fd, &st) == 0) {
      p.file = identity_of_stat(st);
      p.device = S_ISCHR(st.st_mode);
      if (p.device) p.device_number = st.st_rdev;
    }
  } else {
    p = file_place(path);
    // What the name is, then what it leads to: a link to a FIFO is a way
    // to that FIFO, a link to a file a name to replace.
    if (::lstat(path.c_str(), &st) == 0 &&
        (!S_ISLNK(st.st_mode) || ::stat(path.c_str(), &st) == 0) &&
        (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode) ||
         S_ISBLK(st.st_mode))) {
      p.kind = OutputKind::kStream;
      p.device = S_ISCHR(st.st_mode);
      if (p.device) p.device_number = st.st_rdev;
    }
  }
  // One terminal may have several device nodes (/dev/pts/3 and a link to
  // it, /dev/tty for the controlling one): the device is what counts.
  const unsigned long long kControllingTerminal = makedev(5, 0);
  p.on_the_terminal =
      p.kind != OutputKind::kFile && out_known && stdout_is_terminal() &&
      (p.file == identity_of_stat(out) ||
       (p.device && S_ISCHR(out.st_mode) &&
        (p.device_number == static_cast<unsigned long long>(out.st_rdev) ||
         p.device_number == kControllingTerminal)));
  return p;
}

bool same_output(const OutputPlace& a, const OutputPlace& b) {
  if (a.file.known && a.file == b.file) return true;
  if (a.kind != OutputKind::kFile || b.kind != OutputKind::kFile) return false;
  if (a.name != b.name) return false;
  return (a.parent.known && a.parent == b.parent) || a.directory == b.directory;
}

int open_stream(const std::string& path, FileHandle& out,
                const WaitHook& hook) {
  // O_NONBLOCK: a FIFO's open fails (ENXIO) while it has no reader, where a
  // blocking one would wait unstoppably and unheard of.
  const int64_t start = monotonic_milliseconds();
  bool told = false;
  int fd;
  for (;;) {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || (errno != ENXIO && errno != EINTR)) break;
    // Only a FIFO gets a reader by waiting: a socket or a device with no
    // driver behind it says ENXIO for ever.
    struct stat st;
    if (errno == ENXIO &&
        (::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))) {
      errno = ENXIO;
      break;
    }
    signals_attend();
    if (!told && hook.waiting != nullptr &&
        monotonic_milliseconds() - start >= kWaitTellMilliseconds) {
      hook.waiting(hook.sink);
      told = true;
    }
    const struct timespec step = {0, 20 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
  }
  if (fd < 0) return errno;
  // Written as a stream writes: a full pipe waits for its reader.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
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

int open_descriptor(const OutputPlace& place, FileHandle& out) {
  if (!place.descriptor_open) return EBADF;
  int fd = ::fcntl(place.descriptor, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return errno;
  out = FileHandle(fd);
  return 0;
}
