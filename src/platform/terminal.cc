// The terminal through terminfo. A shadow grid holds what the terminal shows;
// a frame sends only the cells that differ from it, every byte gathered in
// one buffer and written at once. Rows and columns count from 0 at the
// top-left corner, as in the screen model; nothing outside the terminal's
// own size is ever written.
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
#include <iterator>
#include <limits>
#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/signals.h"

// Last: it defines a macro for every capability's long name.
#include <term.h>

namespace {

enum Cap {
  kCup,
  kClear,
  kSgr0,
  kBold,
  kBlink,
  kSetaf,
  kSetab,
  kSetf,
  kSetb,
  kCivis,
  kCnorm,
  kInd,
  kCapCount
};

struct CapName {
  Cap cap;
  const char* name;
};

constexpr CapName kCapNames[] = {
    {kCup, "cup"},     {kClear, "clear"}, {kSgr0, "sgr0"},   {kBold, "bold"},
    {kBlink, "blink"}, {kSetaf, "setaf"}, {kSetab, "setab"}, {kSetf, "setf"},
    {kSetb, "setb"},   {kCivis, "civis"}, {kCnorm, "cnorm"}, {kInd, "ind"},
};
static_assert(std::size(kCapNames) == kCapCount);

// setaf and setab count colours in ANSI order (red before blue); the DOS
// order of an attribute is blue, green, cyan, red, magenta, brown, grey.
// setf and setb already count in the DOS order.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int64_t kFrameMilliseconds = 33;
constexpr int kExitRow = 12;  // the row below the status box
// How long a signal's restore may wait on a terminal that takes nothing
// (output stopped with Ctrl-S): then it is given up.
constexpr int64_t kLeaveMilliseconds = 250;

}  // namespace

struct TerminalState {
  std::string caps[kCapCount];  // empty when the terminal lacks one
  int height = 24;
  int width = 80;
  bool colour = false;
  bool ansi_colour = false;     // setaf/setab, else setf/setb
  bool corner_scrolls = false;  // writing the bottom-right cell scrolls
  const char* glyph[256] = {};
  uint8_t glyph_length[256] = {};

  ScreenModel shown;
  bool shown_known = false;  // false: the next frame sends every cell
  // The last picture asked for, to draw again after a stop or a resize.
  ScreenModel model;
  bool model_known = false;
  bool follows = false;
  int follow_row = 0;
  int follow_col = 0;
  bool left = false;    // terminal_restore has run: nothing is drawn again
  int cursor_row = -1;  // -1: not known
  int cursor_col = -1;
  int attr = -1;          // last sent; -1: the terminal's default
  int cursor_shown = -1;  // -1: not known
  std::string out;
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

// Gives up rather than block: a stopped terminal must not hold off the end.
void write_bounded(const char* p, size_t n) {
  int64_t deadline = monotonic_milliseconds() + kLeaveMilliseconds;
  while (n > 0) {
    int64_t wait = deadline - monotonic_milliseconds();
    if (wait <= 0) return;
    struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
    int ready = ::poll(&out, 1, static_cast<int>(wait));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (out.revents & POLLOUT) == 0) return;
    ssize_t put = ::write(STDOUT_FILENO, p, n);
    if (put < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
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
      write_bounded(e.bytes, e.length);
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

// tputs hands out one byte at a time with no context of its own.
std::string* g_sink = nullptr;

int put_byte(int c) {
  g_sink->push_back(static_cast<char>(c));
  return c;
}

void put_cap(std::string& out, const char* cap, int affected = 1) {
  if (cap == nullptr || *cap == '\0') return;
  g_sink = &out;
  ::tputs(cap, affected, put_byte);
}

void put_cap(std::string& out, const std::string& cap, int affected = 1) {
  put_cap(out, cap.c_str(), affected);
}

// Padding ("$<5>") is for real serial terminals; tputs would send it as
// runs of NUL bytes to every emulator that keeps the entry.
std::string load_cap(const char* name) {
  const char* s = ::tigetstr(name);
  // Absent or cancelled; reads as nothing to send.
  if (s == nullptr || s == reinterpret_cast<char*>(static_cast<intptr_t>(-1)))
    return "";
  std::string cap;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    cap.push_back(*p);
  }
  return cap;
}

bool has(const TerminalState& s, Cap cap) { return !s.caps[cap].empty(); }

void read_size(TerminalState& s) {
  struct winsize ws;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
      ws.ws_col > 0) {
    s.height = ws.ws_row;
    s.width = ws.ws_col;
    return;
  }
  int h = ::tigetnum("lines");
  int w = ::tigetnum("cols");
  if (h > 0) s.height = h;
  if (w > 0) s.width = w;
}

bool no_color() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != '\0';
}

int shown_rows(const TerminalState& s) {
  return std::min(s.height, kScreenRows);
}
int shown_cols(const TerminalState& s) {
  return std::min(s.width, kScreenCols);
}

// The cursor to column 0 of `row`. A row below a short terminal's last one
// becomes a fresh line under the clipped picture, so that what the shell
// writes next does not land on it.
void put_below(const TerminalState& s, std::string& out, int row) {
  if (row < 0) return;
  put_cap(out, ::tiparm(s.caps[kCup].c_str(), std::min(row, s.height - 1), 0));
  if (row >= s.height) put_cap(out, s.caps[kInd]);
}

void make_exit_bytes(TerminalState& s) {
  std::string bytes;
  put_cap(bytes, s.caps[kSgr0]);
  put_cap(bytes, s.caps[kCnorm]);
  put_below(s, bytes, kExitRow);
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
  if (s.out.empty()) return;
  if (!sane) g_drawn = 1;
  write_all(s.out.data(), s.out.size());
  if (sane) g_drawn = 0;
  s.out.clear();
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

void move_cursor(TerminalState& s, int row, int col) {
  if (s.cursor_row == row && s.cursor_col == col) return;
  put_cap(s.out, ::tiparm(s.caps[kCup].c_str(), row, col));
  s.cursor_row = row;
  s.cursor_col = col;
}

void show_cursor(TerminalState& s, bool on) {
  if (s.cursor_shown == static_cast<int>(on)) return;
  put_cap(s.out, s.caps[on ? kCnorm : kCivis]);
  s.cursor_shown = on;
}

void put_colour(TerminalState& s, bool background, int dos) {
  if (s.ansi_colour)
    put_cap(s.out, ::tiparm(s.caps[background ? kSetab : kSetaf].c_str(),
                            kAnsiOfDos[dos]));
  else
    put_cap(s.out, ::tiparm(s.caps[background ? kSetb : kSetf].c_str(), dos));
}

// Bright foreground is bold, on every terminal alike.
void set_attr(TerminalState& s, uint8_t attr) {
  if (s.attr == attr) return;
  int was = s.attr;
  // Bold and blink go off only with everything else.
  if (was < 0 || ((was ^ attr) & 0x88) != 0) {
    put_cap(s.out, s.caps[kSgr0]);
    if ((attr & 0x08) != 0) put_cap(s.out, s.caps[kBold]);
    if ((attr & 0x80) != 0) put_cap(s.out, s.caps[kBlink]);
    was = -1;
  }
  if (s.colour) {
    if (was < 0 || ((was ^ attr) & 0x07) != 0) put_colour(s, false, attr & 7);
    if (was < 0 || ((was ^ attr) & 0x70) != 0)
      put_colour(s, true, (attr >> 4) & 7);
  }
  s.attr = attr;
}

void put_cell(TerminalState& s, int row, int col, Cell cell) {
  move_cursor(s, row, col);
  set_attr(s, cell.attr);
  s.out.append(s.glyph[cell.ch], s.glyph_length[cell.ch]);
  // In the last column the cursor waits to wrap; where it is depends on
  // the terminal.
  if (++s.cursor_col >= s.width) s.cursor_row = s.cursor_col = -1;
}

// The cells of the model asked for last that the terminal does not show.
void send(TerminalState& s) {
  if (!s.follows) show_cursor(s, false);
  int rows = shown_rows(s);
  int cols = shown_cols(s);
  size_t row_bytes = static_cast<size_t>(cols) * sizeof(Cell);
  for (int r = 0; r < rows; ++r) {
    const Cell* want = s.model.cells[r];
    Cell* have = s.shown.cells[r];
    if (s.shown_known && std::memcmp(want, have, row_bytes) == 0) continue;
    for (int k = 0; k < cols; ++k) {
      if (s.shown_known && want[k] == have[k]) continue;
      if (s.corner_scrolls && r == s.height - 1 && k == s.width - 1) continue;
      put_cell(s, r, k, want[k]);
      have[k] = want[k];
    }
  }
  s.shown_known = true;
  if (s.follows) {
    move_cursor(s, std::clamp(s.follow_row, 0, rows - 1),
                std::clamp(s.follow_col, 0, cols - 1));
    show_cursor(s, true);
  }
  flush(s, false);
}

// After a stop or a resize the size may be new and the terminal may show
// anything: it is cleared and nothing of what it showed is trusted.
bool take_stale(TerminalState& s) {
  if (!signals_take_screen_stale()) return false;
  read_size(s);
  make_exit_bytes(s);
  s.attr = -1;
  s.cursor_shown = -1;
  s.cursor_row = s.cursor_col = -1;
  s.shown_known = false;
  if (!s.model_known || s.left) return true;
  put_cap(s.out, s.caps[kSgr0]);
  if (has(s, kClear)) {
    put_cap(s.out, s.caps[kClear], s.height);
    s.shown = ScreenModel{};
    s.shown_known = true;
    s.cursor_row = s.cursor_col = 0;
  }
  return true;
}

// Draws the whole picture again if a stop or a resize came, also while the
// last picture was being written.
void attend(TerminalState& s) {
  while (take_stale(s))
    if (s.model_known && !s.left) send(s);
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

void terminal_setup(Terminal& t) {
  t.usable = false;
  t.state = nullptr;
  if (::isatty(STDOUT_FILENO) != 1) return;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0)
    return;
  int err = 0;
  if (::setupterm(nullptr, STDOUT_FILENO, &err) != 0 || err != 1) return;

  TerminalState& s = g_state;
  s = TerminalState{};
  for (const CapName& c : kCapNames) s.caps[c.cap] = load_cap(c.name);
  if (!has(s, kCup)) return;
  read_size(s);

  s.ansi_colour = has(s, kSetaf) && has(s, kSetab);
  s.colour = !no_color() && ::tigetnum("colors") >= 8 &&
             (s.ansi_colour || (has(s, kSetf) && has(s, kSetb)));
  s.corner_scrolls = ::tigetflag("am") > 0 && ::tigetflag("xenl") <= 0;

  bool utf8 = locale_is_utf8();
  for (int b = 0; b < 256; ++b) {
    uint8_t byte = static_cast<uint8_t>(b);
    s.glyph[b] = utf8 ? cp437_to_utf8(byte) : cp437_to_ascii(byte);
    s.glyph_length[b] = static_cast<uint8_t>(std::strlen(s.glyph[b]));
  }
  s.out.reserve(16384);

  make_exit_bytes(s);
  install_handlers();
  // A run in the background leaves the modes alone: setting them there
  // would stop it (SIGTTOU), and they are the shell's.
  if (stdin_is_this_terminal() && in_foreground()) {
    sigset_t all, old;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    g_keys = 1;
    take_modes();
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  t.state = &s;
  t.usable = true;
}

void terminal_clear(Terminal& t, const ScreenModel& blank) {
  if (!t.usable) return;
  TerminalState& s = *t.state;
  take_stale(s);
  // Cleared cells take the current colours: make them the default ones.
  put_cap(s.out, s.caps[kSgr0]);
  s.attr = -1;
  if (has(s, kClear)) {
    put_cap(s.out, s.caps[kClear], s.height);
    s.shown = blank;
    s.shown_known = true;
    s.cursor_row = 0;
    s.cursor_col = 0;
  } else {
    // The next frame then writes every cell, the blank ones too.
    s.shown_known = false;
  }
  s.model = blank;
  s.model_known = true;
  s.follows = has(s, kClear);  // the cursor stands at the top-left corner
  s.follow_row = s.follow_col = 0;
  flush(s, false);
  attend(s);
}

void terminal_present(Terminal& t, const ScreenModel& model,
                      bool cursor_follows, int cursor_row, int cursor_col) {
  if (!t.usable) return;
  TerminalState& s = *t.state;
  take_stale(s);
  s.model = model;
  s.model_known = true;
  s.follows = cursor_follows;
  s.follow_row = cursor_row;
  s.follow_col = cursor_col;
  send(s);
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
  if (g_drawn != 0 || !s.out.empty()) {
    put_cap(s.out, s.caps[kSgr0]);
    s.attr = -1;
    s.cursor_shown = -1;
    show_cursor(s, true);
    put_below(s, s.out, below_row);
    s.cursor_row = s.cursor_col = -1;
    flush(s, true);
  }
  restore_modes();
}

void terminal_leave_sane() { leave_sane(true); }
