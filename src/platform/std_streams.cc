#include "platform/std_streams.h"

#include <unistd.h>

#include "platform/files.h"

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

int write_stdout(std::string_view bytes) {
  return write_all_fd(STDOUT_FILENO, bytes.data(), bytes.size());
}

// A failure here has nowhere left to be told.
void write_stderr(std::string_view bytes) {
  write_all_fd(STDERR_FILENO, bytes.data(), bytes.size());
}
