// Every handler here runs with all signals blocked, so that one never cuts
// into another, and touches only static storage and async-signal-safe calls.
#include "platform/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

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

char g_remove_name[PATH_MAX];
volatile sig_atomic_t g_remove_dir = AT_FDCWD;
volatile sig_atomic_t g_remove_armed = 0;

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

void on_death(int sig) {
  if (g_remove_armed != 0) ::unlinkat(g_remove_dir, g_remove_name, 0);
  leave_screen();
  raise_default(sig);
  ::_exit(128 + sig);  // not reached
}

void screen_taken_back() {
  if (Hook resume = g_resume.load()) resume();
  g_stale = 1;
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

void on_resize(int) { g_stale = 1; }

}  // namespace

void signals_install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kDeathSignals)
    if (at_default(sig)) set_action(sig, on_death, SA_RESTART);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    if (at_default(sig)) set_action(sig, on_death, SA_RESTART);
  set_action(SIGPIPE, SIG_IGN, 0);
  set_action(SIGXFSZ, SIG_IGN, 0);
}

bool signals_remove_on_death(int dir_fd, const char* name) {
  g_remove_armed = 0;
  // The handler must never see a name half copied.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  size_t n = std::strlen(name);
  if (n >= sizeof g_remove_name) return false;
  std::memcpy(g_remove_name, name, n + 1);
  g_remove_dir = dir_fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_remove_armed = 1;
  return true;
}

void signals_keep() { g_remove_armed = 0; }

void signals_watch_screen(const ScreenSignalHooks& hooks) {
  g_leave.store(hooks.leave);
  g_resume.store(hooks.resume);
  g_attend = hooks.attend;
  static bool installed = false;
  if (installed) return;
  installed = true;
  // No SA_RESTART for any of the three: a read or a pause that one of them
  // interrupts returns, so that the screen is redrawn before it goes on. A
  // stop that restarted the call would take the continue's chance with it.
  if (at_default(SIGTSTP)) set_action(SIGTSTP, on_stop, 0);
  set_action(SIGCONT, on_continue, 0);
  set_action(SIGWINCH, on_resize, 0);
}

bool signals_take_screen_stale() {
  if (g_stale == 0) return false;
  g_stale = 0;
  return true;
}

void signals_attend() {
  if (g_attend != nullptr) g_attend();
}
