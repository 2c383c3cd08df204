// Signal handling for the whole run, with a terminal or without one. A signal
// that would end the process ends it through one handler: the temporary files
// named below go first, then the terminal is left sane, then the stop line and
// the problems only the screen had shown go to standard error, then the
// signal is raised again with its default action, so that kova ends by that
// very signal.
#pragma once

#include <string_view>

// Installs the handlers once; later calls do nothing. A signal whose
// disposition at the start is not the default one (ignored, as under nohup,
// or taken by a runtime such as a sanitizer) is left as it was. SIGPIPE and
// SIGXFSZ are ignored: a broken pipe or a file-size limit comes back as a
// failed write instead.
void signals_install();

// From now on a signal that ends the run first removes `name` (relative to
// the directory `dir_fd`, which may be AT_FDCWD; an absolute name ignores
// it). The name is copied into one of a few slots; the slot's number comes
// back, or -1, with nothing registered, when the name does not fit in
// PATH_MAX bytes or every slot is taken. Register before the file is created
// and call signals_keep() after it has been renamed into place: a signal in
// either gap then removes nothing that matters.
int signals_remove_on_death(int dir_fd, const char* name);
// Nothing is removed for the slot any more; -1 does nothing.
void signals_keep(int slot);

// The signals that end the run wait, from the first call to the matching
// release, and then take effect: for a step that must not be cut in half.
// Calls nest.
void signals_hold();
void signals_release();
// Whether a signal that ends the run waits for the release: a held step
// that itself waits on another process gives up for it.
bool signals_ending_waits();

// What follows "kova: stopped by SIGTERM" on the stop line, its LF included:
// made safe for standard error by the caller. Empty (the start): no stop line.
void signals_set_stop_note(std::string_view text);
// A problem line only the screen has shown so far: a signal writes it after
// the stop line. Cleared once the lines have been told.
void signals_add_untold(std::string_view line);
void signals_clear_untold();

// A descriptor that turns readable when the screen may have been spoilt (a
// resize or a continue), for a wait that must not miss one landing just
// before it starts; -1 before signals_watch_screen(). Emptied by each
// signals_take_screen_stale().
int signals_wake_fd();

// What the screen hands to the signals. `leave` and `resume` run inside
// signal handlers and must be async-signal-safe: `leave` puts the terminal
// back as it was found (before an end or a stop), `resume` takes it again
// after a stop. `attend` runs in the main flow and redraws what a stop or a
// resize spoilt.
struct ScreenSignalHooks {
  void (*leave)() = nullptr;
  void (*resume)() = nullptr;
  void (*attend)() = nullptr;
};

// Takes the hooks and installs the stop, continue and resize handlers.
// Continue and resize interrupt a blocked call (EINTR, no restart), so that
// a wait can call signals_attend() and go on.
void signals_watch_screen(const ScreenSignalHooks& hooks);
// True, once, when the screen may have been spoilt since the last call: the
// process was stopped and continued, or the terminal was resized.
bool signals_take_screen_stale();
// For a wait that a signal interrupted: redraws the screen if it needs it.
void signals_attend();
