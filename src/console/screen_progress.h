// The listing's progress as the status box shows it: which row each event
// writes, which widths wipe it, when a frame goes out and when to pause.
#pragma once

#include "console/status_screen.h"
#include "progress.h"

// Events told to `s`. With no terminal the list being read and its line
// count are not shown, so those events stay unset; with one, their rows are
// held back until a frame or another write (status_screen.h).
Progress screen_progress(StatusScreen& s);
