// Standard output and standard error, unbuffered by stdio: what the program
// prints there goes out at once, before any exit.
#pragma once

#include <cstddef>
#include <string_view>

// First thing in the process: each of descriptors 0, 1 and 2 that is closed
// is opened on /dev/null (read for 0, write for 1 and 2), so that no file of
// the run can take its number and be written as standard output or error.
// Which were closed is remembered: a write to a standard output that was
// closed still fails, as it did (EBADF).
void std_streams_fill_closed();

// Whether standard output was closed when the process began.
bool stdout_was_closed();
bool stdout_is_terminal();
// 0 when every byte went out, else the errno of the failed write.
int write_stdout(std::string_view bytes);
void write_stderr(std::string_view bytes);
