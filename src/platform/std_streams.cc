#include "platform/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace {

bool g_stdout_closed = false;

// With no /dev/null (a bare chroot) the root directory holds the number: no
// read or write gets through it. Failing that, the number stays free.
void fill(int fd) {
  int got = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (got < 0) got = ::open("/", O_PATH | O_DIRECTORY);
  if (got < 0 || got == fd) return;
  // Lower numbers are taken already, so this one is above `fd`.
  ::dup2(got, fd);
  ::close(got);
}

}  // namespace

void std_streams_fill_closed() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) g_stdout_closed = true;
    fill(fd);
  }
}

bool stdout_was_closed() { return g_stdout_closed; }

bool stdout_is_terminal() {
  return !g_stdout_closed && ::isatty(STDOUT_FILENO) == 1;
}

int write_stdout(std::string_view bytes) {
  if (g_stdout_closed) return EBADF;
  return write_all_fd(STDOUT_FILENO, bytes.data(), bytes.size());
}

// A failure here has nowhere left to be told.
void write_stderr(std::string_view bytes) {
  write_all_fd(STDERR_FILENO, bytes.data(), bytes.size());
}
