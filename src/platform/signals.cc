// Every handler here runs with all signals blocked, so that one never cuts
// into another, and touches only static storage and async-signal-safe calls.
#include "platform/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/timed_write.h"

namespace {

// Whose default action ends the process, but SIGPIPE and SIGXFSZ (ignored)
// and SIGKILL (beyond reach). The real-time signals come on top.
constexpr int kDeathSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
    SIGBUS,    SIGFPE,  SIGSEGV,   SIGUSR1, SIGUSR2, SIGALRM,
    SIGTERM,   SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// One slot for each output a run may be writing at once.
constexpr int kRemoveSlots = 8;
struct RemoveSlot {
  char name[PATH_MAX];
  volatile sig_atomic_t dir = AT_FDCWD;
  volatile sig_atomic_t armed = 0;
};
RemoveSlot g_remove[kRemoveSlots];

// Changed only while the ending signals are held, so the handler never sees
// them half made. Never freed: a signal may land while statics go at exit.
std::string& g_stop_note = *new std::string;
std::string& g_untold = *new std::string;
int g_hold_depth = 0;
sigset_t g_hold_set;
sigset_t g_hold_before;

int g_wake[2] = {-1, -1};

using Hook = void (*)();
static_assert(std::atomic<Hook>::is_always_lock_free);
std::atomic<Hook> g_leave{nullptr};
std::atomic<Hook> g_resume{nullptr};
Hook g_attend = nullptr;  // the main flow's alone

volatile sig_atomic_t g_stale = 0;

void set_action(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
}

bool at_default(int sig) {
  struct sigaction old;
  return ::sigaction(sig, nullptr, &old) == 0 &&
         (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL;
}

void leave_screen() {
  if (Hook leave = g_leave.load()) leave();
}

// The default action of `sig`, now: the end of the process, or a stop.
void raise_default(int sig) {
  set_action(sig, SIG_DFL, 0);
  ::raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// The stop line's time on standard error, all of it: a terminal whose
// output is stopped (Ctrl-S) must not hold off the end.
constexpr int64_t kTellMilliseconds = 250;
int64_t g_tell_deadline = 0;

void put_error(const char* bytes, size_t n) {
  write_until(STDERR_FILENO, bytes, n, g_tell_deadline);
}

void put_error(const char* text) { put_error(text, std::strlen(text)); }

// The name a shell would give: SIGTERM, SIGRTMIN+3.
void put_signal_name(int sig) {
  static const struct {
    int sig;
    const char* name;
  } kNames[] = {
      {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
      {SIGILL, "SIGILL"},       {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
      {SIGBUS, "SIGBUS"},       {SIGFPE, "SIGFPE"},   {SIGSEGV, "SIGSEGV"},
      {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
      {SIGTERM, "SIGTERM"},     {SIGXCPU, "SIGXCPU"}, {SIGVTALRM, "SIGVTALRM"},
      {SIGPROF, "SIGPROF"},     {SIGSYS, "SIGSYS"},
#ifdef SIGSTKFLT
      {SIGSTKFLT, "SIGSTKFLT"},
#endif
#ifdef SIGIO
      {SIGIO, "SIGIO"},
#endif
#ifdef SIGPWR
      {SIGPWR, "SIGPWR"},
#endif
  };
  for (const auto& n : kNames)
    if (n.sig == sig) return put_error(n.name);
  put_error("SIGRTMIN+");
  char digits[8];
  int at = sizeof digits;
  int v = sig - SIGRTMIN;
  do {
    digits[--at] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && at > 0);
  put_error(digits + at, sizeof digits - static_cast<size_t>(at));
}

void tell_stop(int sig) {
  if (g_stop_note.empty()) return;
  g_tell_deadline = monotonic_milliseconds() + kTellMilliseconds;
  put_error("kova: stopped by ");
  put_signal_name(sig);
  put_error(g_stop_note.data(), g_stop_note.size());
  put_error(g_untold.data(), g_untold.size());
}

void on_death(int sig) {
  for (RemoveSlot& slot : g_remove)
    if (slot.armed != 0) ::unlinkat(slot.dir, slot.name, 0);
  leave_screen();
  tell_stop(sig);
  raise_default(sig);
  ::_exit(128 + sig);  // not reached
}

void mark_stale() {
  g_stale = 1;
  if (g_wake[1] >= 0) {
    char byte = 0;
    ssize_t ignored = ::write(g_wake[1], &byte, 1);  // full: already awake
    (void)ignored;
  }
}

void screen_taken_back() {
  if (Hook resume = g_resume.load()) resume();
  mark_stale();
}

void on_stop(int sig) {
  int saved = errno;
  leave_screen();
  raise_default(sig);
  // Continued; or never stopped at all, as in an orphaned process group:
  // either way the terminal has been left and is taken back.
  set_action(sig, on_stop, 0);
  screen_taken_back();
  errno = saved;
}

void on_continue(int) {
  int saved = errno;
  screen_taken_back();
  errno = saved;
}

void on_resize(int) {
  int saved = errno;
  mark_stale();
  errno = saved;
}

}  // namespace

void signals_install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  sigemptyset(&g_hold_set);
  for (int sig : kDeathSignals) {
    sigaddset(&g_hold_set, sig);
    if (at_default(sig)) set_action(sig, on_death, SA_RESTART);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    sigaddset(&g_hold_set, sig);
    if (at_default(sig)) set_action(sig, on_death, SA_RESTART);
  }
  // A fault in a step that holds the signals still ends the run at once.
  for (int sig : {SIGILL, SIGBUS, SIGFPE, SIGSEGV}) sigdelset(&g_hold_set, sig);
  set_action(SIGPIPE, SIG_IGN, 0);
  set_action(SIGXFSZ, SIG_IGN, 0);
}

int signals_remove_on_death(int dir_fd, const char* name) {
  size_t n = std::strlen(name);
  if (n >= PATH_MAX) return -1;
  for (int i = 0; i < kRemoveSlots; ++i) {
    RemoveSlot& slot = g_remove[i];
    if (slot.armed != 0) continue;
    // The handler must never see a name half copied.
    std::memcpy(slot.name, name, n + 1);
    slot.dir = dir_fd;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.armed = 1;
    return i;
  }
  return -1;
}

void signals_keep(int slot) {
  if (slot >= 0 && slot < kRemoveSlots) g_remove[slot].armed = 0;
}

void signals_hold() {
  if (g_hold_depth++ == 0)
    ::pthread_sigmask(SIG_BLOCK, &g_hold_set, &g_hold_before);
}

void signals_release() {
  if (g_hold_depth == 0 || --g_hold_depth > 0) return;
  ::pthread_sigmask(SIG_SETMASK, &g_hold_before, nullptr);
}

bool signals_ending_waits() {
  sigset_t pending;
  if (g_hold_depth == 0 || ::sigpending(&pending) != 0) return false;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&g_hold_set, sig) == 1 && sigismember(&pending, sig) == 1)
      return true;
  return false;
}

void signals_set_stop_note(std::string_view text) {
  signals_hold();
  g_stop_note.assign(text);
  signals_release();
}

void signals_add_untold(std::string_view line) {
  signals_hold();
  g_untold.append(line);
  signals_release();
}

void signals_clear_untold() {
  signals_hold();
  g_untold.clear();
  signals_release();
}

int signals_wake_fd() { return g_wake[0]; }

void signals_watch_screen(const ScreenSignalHooks& hooks) {
  g_leave.store(hooks.leave);
  g_resume.store(hooks.resume);
  g_attend = hooks.attend;
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  // No SA_RESTART for any of the three: a read or a pause that one of them
  // interrupts returns, so that the screen is redrawn before it goes on. A
  // stop that restarted the call would take the continue's chance with it.
  if (at_default(SIGTSTP)) set_action(SIGTSTP, on_stop, 0);
  set_action(SIGCONT, on_continue, 0);
  set_action(SIGWINCH, on_resize, 0);
}

bool signals_take_screen_stale() {
  // Emptied before the flag is read: a signal in between leaves a byte for
  // the next wait, never a flag with no byte.
  char drain[64];
  if (g_wake[0] >= 0)
    while (::read(g_wake[0], drain, sizeof drain) > 0) {
    }
  if (g_stale == 0) return false;
  g_stale = 0;
  return true;
}

void signals_attend() {
  if (g_attend != nullptr) g_attend();
}
