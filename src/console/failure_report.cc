/*
 * Puts a failed outcome's message in the box where it has one, and passes its standard error line
 * to tell_problem.
 */
#include "console/failure_report.h"

#include "console/problem_lines.h"

void show_failure(StatusScreen& s, const Outcome& failure) {
  if (!failure.failed()) return;
  const FailureReport& f = *failure.report;
  switch (failure.failure) {
    case Failure::kAreaFileUnopened:
      // The reason is always asked for here, but the detail row stays untouched when
      // open_failure_reason returns null.
      show_open_error(s, f.path, true, f.error);
      tell_problem(s, area_file_unopened_line(f.path, f.host_path, f.error));
      break;
    case Failure::kUnopened:
      show_open_error(s, f.path, f.with_reason, f.error);
      tell_problem(s, listing_unopened_line(f));
      break;
    case Failure::kUnwritten:
      show_write_error(s, f.path);
      tell_problem(s, listing_unwritten_line(f.path, f.error, f.note));
      if (f.incomplete) tell_problem(s, listing_incomplete_line(f.path));
      break;
    case Failure::kRefused:
      // The note goes out as it stands, so it must already carry its prefix and LF.
      tell_problem(s, f.note);
      break;
    case Failure::kNone:
    case Failure::kConfigUnopened:
      break;
  }
}
