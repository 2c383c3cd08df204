#pragma once

// The whole run; returns the exit status of a run that got to its end.
int run(int argc, const char* const* argv);
