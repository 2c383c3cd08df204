// The tty itself: its size, its input modes and keys, the write of each
// frame, and every way out, signals included (tmux keeps these in tty.c and
// tty-keys.c). What a frame holds comes from the grid; how a capability is
// spelt, from the table.
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/signals.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_grid.h"
#include "platform/timed_write.h"

namespace {

constexpr int64_t kFrameMilliseconds = 33;
// How long a signal's restore may wait on a terminal that takes nothing
// (output stopped with Ctrl-S): then it is given up.
constexpr int64_t kLeaveMilliseconds = 250;

}  // namespace

struct TerminalState {
  TermCaps caps;
  TerminalGrid grid;
  int exit_row = -1;  // where every way out leaves the cursor
  bool left = false;  // terminal_restore has run: nothing is drawn again
  int64_t last_frame = -1000;
};

namespace {

TerminalState g_state;

// What a signal's restore writes, made at set-up and again after a resize:
// one copy is written while the other stays whole for a handler.
constexpr size_t kExitRoom = 512;
struct ExitBytes {
  char bytes[kExitRoom];
  size_t length = 0;
};
ExitBytes g_exit[2];
volatile sig_atomic_t g_exit_current = 0;
// Set once anything reaches the terminal, cleared when it is left sane:
// nothing is sent to a terminal that was never drawn on.
volatile sig_atomic_t g_drawn = 0;

// The input modes, while standard input is the terminal drawn on and kova
// is in its foreground: no echo, no line editing, so that typed keys stay
// out of the box and a single key can end a pause.
volatile sig_atomic_t g_keys = 0;  // the modes are ours to set
volatile sig_atomic_t g_modes_set = 0;
struct termios g_found_modes;  // as found, for every way out

// Async-signal-safe, from here to restore_at_exit.
void write_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(STDOUT_FILENO, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
}

bool in_foreground() { return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp(); }

bool set_modes(const struct termios& modes) {
  int r;
  do {
    r = ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// At set-up and after a stop: the modes as found then are the ones to go
// back to, so that an stty made while kova was stopped is kept.
void take_modes() {
  if (g_keys == 0 || g_modes_set != 0 || !in_foreground()) return;
  if (::tcgetattr(STDIN_FILENO, &g_found_modes) != 0) return;
  struct termios ours = g_found_modes;
  // ISIG and IXON stay: Ctrl-C, Ctrl-Z and Ctrl-S work as ever.
  ours.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  ours.c_cc[VMIN] = 1;
  ours.c_cc[VTIME] = 0;
  if (set_modes(ours)) g_modes_set = 1;
}

// Set first, flag cleared after: a signal in between only sets them again.
void restore_modes() {
  if (g_modes_set == 0) return;
  // In the background the terminal is another's, and touching its modes
  // would stop kova (SIGTTOU).
  if (in_foreground()) set_modes(g_found_modes);
  g_modes_set = 0;
}

void leave_sane(bool bounded) {
  if (g_drawn != 0) {
    const ExitBytes& e = g_exit[g_exit_current];
    if (bounded)
      write_until(STDOUT_FILENO, e.bytes, e.length,
                  monotonic_milliseconds() + kLeaveMilliseconds);
    else
      write_all(e.bytes, e.length);
    g_drawn = 0;
  }
  restore_modes();
}

void restore_at_exit() {
  g_keys = 0;
  leave_sane(false);
}

void read_size(TerminalState& s) {
  struct winsize ws;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
      ws.ws_col > 0) {
    s.grid.height = ws.ws_row;
    s.grid.width = ws.ws_col;
    return;
  }
  if (s.caps.entry_rows > 0) s.grid.height = s.caps.entry_rows;
  if (s.caps.entry_cols > 0) s.grid.width = s.caps.entry_cols;
}

void make_exit_bytes(TerminalState& s) {
  std::string bytes;
  caps_put(bytes, s.caps, kSgr0);
  caps_put(bytes, s.caps, kCnorm);
  grid_put_below(s.grid, bytes, s.exit_row);
  if (bytes.size() > kExitRoom) bytes.clear();
  int spare = 1 - g_exit_current;
  std::memcpy(g_exit[spare].bytes, bytes.data(), bytes.size());
  g_exit[spare].length = bytes.size();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_exit_current = spare;
}

// `sane`: what goes out leaves the terminal as the exit handlers would.
// Signals stay open during the write, so that a terminal whose output is
// stopped cannot hold one off. One that cuts an escape sequence in two is
// harmless: what its handler writes begins with ESC (sgr0), which abandons
// a sequence under way on ECMA-48 terminals.
void flush(TerminalState& s, bool sane) {
  std::string& out = s.grid.out;
  if (out.empty()) return;
  if (!sane) g_drawn = 1;
  write_all(out.data(), out.size());
  if (sane) g_drawn = 0;
  out.clear();
}

// Milliseconds. The coarse clock is the cheapest to read, and its few
// milliseconds of grain are nothing at 30 frames a second.
int64_t frame_clock() {
#ifdef CLOCK_MONOTONIC_COARSE
  struct timespec ts;
  if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0)
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#endif
  return monotonic_milliseconds();
}

// After a stop or a resize the size may be new and the terminal may show
// anything: it is cleared and nothing of what it showed is trusted.
bool take_stale(TerminalState& s) {
  if (!signals_take_screen_stale()) return false;
  read_size(s);
  make_exit_bytes(s);
  grid_forget(s.grid, !s.left);
  return true;
}

// Draws the whole picture again if a stop or a resize came, also while the
// last picture was being written.
void attend(TerminalState& s) {
  while (take_stale(s))
    if (s.grid.model_known && !s.left) {
      grid_send(s.grid);
      flush(s, false);
    }
}

void attend_hook() { attend(g_state); }

bool stdin_is_this_terminal() {
  struct stat in, out;
  return ::isatty(STDIN_FILENO) == 1 && ::fstat(STDIN_FILENO, &in) == 0 &&
         ::fstat(STDOUT_FILENO, &out) == 0 && S_ISCHR(in.st_mode) &&
         S_ISCHR(out.st_mode) && in.st_rdev == out.st_rdev;
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restore_at_exit);
  // Normally done by the run already; the terminal is not left to chance.
  signals_install();
  ScreenSignalHooks hooks;
  hooks.leave = terminal_leave_sane;
  hooks.resume = take_modes;
  hooks.attend = attend_hook;
  signals_watch_screen(hooks);
}

// Reads whatever keys are waiting; true when there was one.
bool take_keys() {
  bool got = false;
  char buf[64];
  while (g_modes_set != 0) {
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&in, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (in.revents & POLLIN) == 0) break;
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got = true;
  }
  return got;
}

}  // namespace

void terminal_setup(Terminal& t, int exit_row) {
  t.usable = false;
  t.state = nullptr;
  if (::isatty(STDOUT_FILENO) != 1) return;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0)
    return;
  TerminalState& s = g_state;
  s = TerminalState{};
  s.exit_row = exit_row;
  if (!caps_load(s.caps)) return;
  read_size(s);
  grid_start(s.grid, s.caps, locale_is_utf8());

  make_exit_bytes(s);
  install_handlers();
  t.state = &s;
  t.usable = true;
}

void terminal_take_keys(Terminal& t) {
  // A run in the background leaves the modes alone: setting them there
  // would stop it (SIGTTOU), and they are the shell's.
  if (!t.usable || !stdin_is_this_terminal() || !in_foreground()) return;
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  g_keys = 1;
  take_modes();
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void terminal_clear(Terminal& t, const ScreenModel& blank) {
  if (!t.usable) return;
  TerminalState& s = *t.state;
  take_stale(s);
  grid_clear(s.grid, blank);
  flush(s, false);
  attend(s);
}

void terminal_present(Terminal& t, const ScreenModel& model,
                      bool cursor_follows, int cursor_row, int cursor_col) {
  if (!t.usable) return;
  TerminalState& s = *t.state;
  take_stale(s);
  grid_ask(s.grid, model, cursor_follows, cursor_row, cursor_col);
  flush(s, false);
  s.last_frame = frame_clock();
  attend(s);
}

bool terminal_frame_due(Terminal& t) {
  if (!t.usable) return false;
  return frame_clock() - t.state->last_frame >= kFrameMilliseconds;
}

void terminal_attend(Terminal& t) {
  if (t.usable) attend(*t.state);
}

void terminal_pause(Terminal& t, int seconds) {
  if (seconds <= 0) return;
  int64_t deadline = monotonic_milliseconds() + int64_t{seconds} * 1000;
  // Typed before the pause began: no answer to what it shows.
  take_keys();
  bool keys = true;
  for (;;) {
    terminal_attend(t);
    int64_t wait = deadline - monotonic_milliseconds();
    if (wait <= 0) return;
    // Without keys of ours, a plain sleep that a signal can cut short.
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    nfds_t watched = keys && g_modes_set != 0 ? 1 : 0;
    int ready = ::poll(&in, watched,
                       static_cast<int>(std::min<int64_t>(
                           wait, std::numeric_limits<int>::max())));
    if (ready < 0 && errno != EINTR) keys = false;
    if (ready <= 0) continue;  // a signal, or the time is up
    if (take_keys()) return;
    keys = false;  // hung up: nothing more will come from there
  }
}

void terminal_restore(Terminal& t, int below_row) {
  if (!t.usable) return;
  TerminalState& s = *t.state;
  // A box left standing is whole, even just after a resize.
  attend(s);
  s.left = true;
  g_keys = 0;
  if (g_drawn != 0 || !s.grid.out.empty()) {
    grid_leave(s.grid, below_row);
    flush(s, true);
  }
  restore_modes();
}

void terminal_leave_sane() { leave_sane(true); }
