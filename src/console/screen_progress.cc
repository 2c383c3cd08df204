#include "console/screen_progress.h"

#include "console/problem_lines.h"
#include "console/status_box.h"

namespace {

// Long enough to read a problem before the next area wipes it.
constexpr int16_t kProblemPause = 5;

StatusScreen& screen(void* sink) { return *static_cast<StatusScreen*>(sink); }

void reading_list(void* sink, std::string_view file_list_path) {
  show_reading(screen(sink), kMessageRow, file_list_path);
}

void line_read(void* sink, int64_t lines) {
  show_line_count(screen(sink), kDetailRow, lines);
}

// With a terminal: held back until a frame (status_screen.h).
void reading_list_held(void* sink, std::string_view file_list_path) {
  hold_reading(screen(sink), file_list_path);
}

void line_read_held(void* sink, int64_t lines) {
  hold_line_count(screen(sink), lines);
}

void list_done_held(void* sink) {
  hold_wipe(screen(sink), kMessageRow, kWideWipe);
  hold_wipe(screen(sink), kDetailRow, kCountWipe);
}

void may_wait(void* sink, bool likely) {
  console_offer_frame(*screen(sink).console, likely);
}

void list_done(void* sink) {
  wipe_row(screen(sink), kMessageRow, kWideWipe);
  wipe_row(screen(sink), kDetailRow, kCountWipe);
}

void list_without_entries(void* sink, long area_number,
                          std::string_view file_list_path) {
  tell_problem(screen(sink), no_entry_line_line(area_number, file_list_path));
}

void list_missing(void* sink, Pass pass, const ListProblem& problem) {
  StatusScreen& s = screen(sink);
  Row row = pass == Pass::kScan ? kMessageRow : kDetailRow;
  show_missing_file_list(s, row, problem.area_directory);
  tell_problem(s, missing_list_line(problem));
  pause_seconds(s, kProblemPause);
  wipe_row(s, row, kWideWipe);
  if (pass == Pass::kScan) wipe_row(s, kDetailRow, kMissingWipe);
}

void areas_done(void* sink) { close_status_screen(screen(sink)); }

}  // namespace

Progress screen_progress(StatusScreen& s) {
  Progress p;
  p.sink = &s;
  // With no terminal nobody sees which list is read: a board of many
  // small lists would pay for drawing each name and wiping it.
  if (!s.headless) {
    const bool held = s.console->terminal != nullptr;
    p.reading_list = held ? reading_list_held : reading_list;
    p.line_read = held ? line_read_held : line_read;
    p.list_done = held ? list_done_held : list_done;
  }
  p.may_wait = may_wait;
  p.list_without_entries = list_without_entries;
  p.list_missing = list_missing;
  p.areas_done = areas_done;
  return p;
}
