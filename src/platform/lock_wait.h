// Waits on another process, never for ever and never without a word: a
// lock another run (or program) holds, a FIFO with no reader yet.
#pragma once

#include <cstdint>

// Who hears, once, that a wait has gone on for a second.
struct WaitHook {
  void (*waiting)(void* sink) = nullptr;
  void* sink = nullptr;
};

constexpr int64_t kWaitTellMilliseconds = 1000;
constexpr int64_t kLockGiveUpMilliseconds = 60 * 1000;

// An exclusive flock on `fd`, waited for in short steps while another
// holds it: told after a second, given up after a minute (EWOULDBLOCK).
// Where the ending signals are held, one that comes ends the wait (EINTR);
// otherwise the wait stays stoppable. A filesystem without locks (ENOLCK)
// and any other failure come back as they are.
int lock_waiting(int fd, const WaitHook& hook);
