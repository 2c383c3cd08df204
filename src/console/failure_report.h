// A failure that ends the run, as the run shows it on its way out: the
// report in the box, which stays standing with it, and the line standard
// error carries for it.
#pragma once

#include "console/status_screen.h"
#include "outcome.h"

// Nothing for kNone, nor for kConfigUnopened: that one comes before the
// box, and the run has its own text for it.
void show_failure(StatusScreen& s, const Outcome& failure);
