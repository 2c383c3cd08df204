#include "platform/std_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

int write_fd(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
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

}  // namespace

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

int write_stdout(std::string_view bytes) {
  return write_fd(STDOUT_FILENO, bytes);
}

// A failure here has nowhere left to be told.
void write_stderr(std::string_view bytes) { write_fd(STDERR_FILENO, bytes); }

void exit_process(int status) { std::exit(status); }
