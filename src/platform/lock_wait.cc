/*
 * Tries a non-blocking flock over and over rather than sleeping in a blocking one, so that signals
 * are attended to and the time is measured between tries.
 */
#include "platform/lock_wait.h"

#include <sys/file.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"
#include "platform/signals.h"

int lock_waiting(int fd, const WaitHook& hook) {
  const int64_t start = monotonic_milliseconds();
  bool told = false;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (signals_ending_waits()) return EINTR;
    signals_attend();
    const int64_t waited = monotonic_milliseconds() - start;
    if (waited >= kLockGiveUpMilliseconds) return EWOULDBLOCK;
    if (!told && waited >= kWaitTellMilliseconds && hook.waiting != nullptr) {
      hook.waiting(hook.sink);
      told = true;
    }
    // A signal may cut this sleep short, which only brings the next try sooner.
    const struct timespec step = {0, 10 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
  }
  return 0;
}
