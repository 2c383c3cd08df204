// How a step of the run ended: done, or the failure that ends the run. A
// failure is told to no one on its way: it is carried up as it stands to the
// run, which shows it, once, and ends with it.
#pragma once

#include <string>

enum class Failure {
  kNone,
  // The configuration file could not be opened: `path` as the user gave it.
  kConfigUnopened,
  // The file-area file could not be opened: `path` its DOS path, `host_path`
  // what was opened.
  kAreaFileUnopened,
  // A file the run needs could not be opened, created or put in place: an
  // output, or a file list when the descriptors ran out.
  kUnopened,
  // An output could not be written.
  kUnwritten,
};

struct [[nodiscard]] Outcome {
  Failure failure = Failure::kNone;
  std::string path;  // the file, as messages name it
  int error = 0;     // errno of the call that failed
  std::string host_path;
  bool with_reason = true;  // unopened: the screen gives the reason too
  // Unopened: set when it was a new file in this directory that could not
  // be made.
  std::string directory;
  std::string note;  // unopened: why the old file could not be written instead
  // Unwritten: a copy into the old file failed part-way, which may now be
  // incomplete.
  bool incomplete = false;

  bool failed() const { return failure != Failure::kNone; }
};
