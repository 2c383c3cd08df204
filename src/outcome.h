// How a step of the run ended: done, or the failure that ends the run. A
// failure is told to no one on its way: it is carried up as it stands to the
// run, which shows it, once, and ends with it.
#pragma once

#include <memory>
#include <string>
#include <utility>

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
  // The run may not go on with what it was given: `note` is the one line
  // for standard error that says why.
  kRefused,
};

// What the report of a failure names.
struct FailureReport {
  std::string path;  // the file, as messages name it
  int error = 0;     // errno of the call that failed
  std::string host_path;
  bool with_reason = true;  // unopened: the screen gives the reason too
  // Unopened: set when it was a new file in this directory that could not
  // be made.
  std::string directory;
  // Unopened: why the old file could not be written instead. Unwritten:
  // what could not be written, where it was not the output itself.
  std::string note;
  // Unwritten: a copy into the old file failed part-way, which may now be
  // incomplete.
  bool incomplete = false;
};

struct [[nodiscard]] Outcome {
  Failure failure = Failure::kNone;
  // Set with the failure. Apart, so that a step that is done, several times
  // an area, hands back next to nothing.
  std::unique_ptr<FailureReport> report;

  bool failed() const { return failure != Failure::kNone; }
};

// A failure of `kind` on `path`, with the errno of the call; the rest of
// its report is filled in after, where there is more to say.
inline Outcome failure_of(Failure kind, std::string path, int error) {
  Outcome o;
  o.failure = kind;
  o.report = std::make_unique<FailureReport>();
  o.report->path = std::move(path);
  o.report->error = error;
  return o;
}

// A refusal, with its line ("kova: ...", LF ended).
inline Outcome refusal(std::string line) {
  Outcome o = failure_of(Failure::kRefused, "", 0);
  o.report->note = std::move(line);
  return o;
}
