/*
 * Sends the bytes in small pieces, polling before each for only the time left; at the deadline or
 * on a failure the rest is dropped without a report.
 */
#include "platform/timed_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

void write_until(int fd, const char* bytes, size_t n, int64_t deadline) {
  constexpr size_t kPiece = 128;
  while (n > 0) {
    int64_t wait = deadline - monotonic_milliseconds();
    if (wait <= 0) return;
    struct pollfd out = {fd, POLLOUT, 0};
    int ready = ::poll(&out, 1, static_cast<int>(wait));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (out.revents & POLLOUT) == 0) return;
    ssize_t put = ::write(fd, bytes, n < kPiece ? n : kPiece);
    // Neither error consumed any bytes, so the same piece is tried again after a fresh look at the
    // clock.
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (put <= 0) return;
    bytes += put;
    n -= static_cast<size_t>(put);
  }
}
