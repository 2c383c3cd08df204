// The listing's progress as the status box shows it: which row each event
// writes, which widths wipe it, when a frame goes out and when to pause.
#pragma once

#include "console/status_screen.h"
#include "progress.h"

// Events told to `s`. With no terminal the line count is not shown, so the
// per-line event stays unset.
Progress screen_progress(StatusScreen& s);
