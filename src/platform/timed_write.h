// A write on the way out, from a signal handler or an exit: bounded in time,
// so that a stopped terminal (Ctrl-S) cannot hold off the end.
#pragma once

#include <cstddef>
#include <cstdint>

// What `fd` takes before `deadline` (monotonic_milliseconds()), in pieces
// a terminal with any room takes without blocking. Async-signal-safe.
void write_until(int fd, const char* bytes, size_t n, int64_t deadline);
