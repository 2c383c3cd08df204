#include "listing/scan_pass.h"

#include "listing/file_list.h"

namespace {

// What one scan learns of its list.
struct ScanResult {
  int64_t lines = 0;
  bool has_new = false;
  bool has_entry = false;
};

// kWide: built into a copy for AVX2 as well as the baseline one.
template <bool kWide>
[[gnu::always_inline]] inline ScanResult scan_list(const NewDateWindow& window,
                                                   FileListReader& reader,
                                                   Progress& progress) {
  // The count is shown once a block, before the read that may wait, and at
  // the end: a frame goes out only between blocks, so no picture is the
  // poorer for it.
  const bool counted = progress.line_read != nullptr;
  int64_t lines = 0;
  bool has_new = false;
  bool has_entry = false;  // a new entry is an entry too
  bool done = false;
  // Once the area is known to have news, only the count still matters, and
  // only to a screen that shows it.
  auto take = [&](const char* text, size_t n) {
    ++lines;
    if (!has_entry) has_entry = is_entry_line(text, n);
    if (!has_new && is_new_entry_line(window, text, n)) {
      has_new = true;
      done = !counted;
    }
    return !done;
  };
  for (;;) {
    if (dos_text_needs_block(reader.text)) {
      if (counted && lines > 0) progress.line_read(progress.sink, lines);
      progress.may_wait(progress.sink, reader.text.came_short);
    } else {
      // Most of a block goes here; the read below takes what is left, and
      // the next block.
      dos_text_usual_reads<kWide>(reader.text, kFileListReadLimit, take);
      if (done) break;
      if (dos_text_needs_block(reader.text)) continue;
    }
    FileListLine line;
    if (!next_file_list_line(reader, line) || !take(line.text, line.length))
      break;
  }
  return ScanResult{lines, has_new, has_entry};
}

#if defined(DOS_TEXT_WIDE_TARGET)
DOS_TEXT_WIDE_TARGET ScanResult scan_list_wide(const NewDateWindow& window,
                                               FileListReader& reader,
                                               Progress& progress) {
  return scan_list<true>(window, reader, progress);
}
#endif

}  // namespace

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
  const NewDateWindow window =
      make_new_date_window(inputs.run_date, inputs.config.window_days);
  ScanResult scan;
#if defined(DOS_TEXT_WIDE_TARGET)
  if (shared.wide_vectors)
    scan = scan_list_wide(window, reader, progress);
  else
#endif
    scan = scan_list<false>(window, reader, progress);
  progress.lines = scan.lines;
  if (scan.has_new) pass.area_has_new = true;
  if (progress.line_read != nullptr && scan.lines > 0)
    progress.line_read(progress.sink, scan.lines);
  progress.list_done(progress.sink);
  if (!scan.has_entry && scan.lines >= kListWithoutEntriesReads)
    progress.list_without_entries(progress.sink, pass.current_area + 1,
                                  area.file_list_path);
  return Outcome::kDone;
}
