#include "listing/scan_pass.h"

#include "listing/file_list.h"

Outcome scan_pass(const ListingInputs& inputs, const AreaRecord& area,
                  AreaPass& pass, FileListShared& shared, Progress& progress) {
  if (area.skip_flag != 0) return Outcome::kDone;
  FileHandle list;
  if (open_area_list(area, pass.current_area + 1, Pass::kScan, shared, progress,
                     list) == Outcome::kFailed)
    return Outcome::kFailed;
  if (!list.is_open()) return Outcome::kDone;
  progress.reading_list(progress.sink, area.file_list_path);
  FileListReader reader;
  start_file_list(reader, list, shared);
  FileListLine line;
  progress.lines = 0;
  // The count is shown once a block, before the read that may wait, and at
  // the end: a frame goes out only between blocks, so no picture is the
  // poorer for it.
  const bool counted = progress.line_read != nullptr;
  const NewDateWindow window =
      make_new_date_window(inputs.run_date, inputs.config.window_days);
  for (;;) {
    if (dos_text_needs_block(reader.text)) {
      if (counted && progress.lines > 0)
        progress.line_read(progress.sink, progress.lines);
      progress.may_wait(progress.sink, reader.text.came_short);
    }
    if (!next_file_list_line(reader, line)) break;
    ++progress.lines;
    // Once the area is known to have news, only the count still matters,
    // and only to a screen that shows it.
    if (!pass.area_has_new && is_entry_line(line.text, line.length) &&
        entry_is_new(window, line.text, line.length)) {
      pass.area_has_new = true;
      if (!counted) break;
    }
  }
  if (counted && progress.lines > 0)
    progress.line_read(progress.sink, progress.lines);
  progress.list_done(progress.sink);
  return Outcome::kDone;
}
