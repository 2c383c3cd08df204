#include "listing/scan_pass.h"

#include "listing/file_list.h"
#include "listing/since_last.h"

namespace {

// What one scan learns of its list.
struct ScanResult {
  int64_t lines = 0;
  bool has_new = false;
  bool has_entry = false;
};

// The first of `reads` that is a new entry line, or reads.count; `has_entry`
// set when an entry line (new or not) went by before it.
size_t first_new_entry(const NewDateWindow window, const EntryKeys* known,
                       const FileListReads& reads, bool& has_entry) {
  bool entry = has_entry;
  size_t at = 0;
  for (; at < reads.count; ++at) {
    const FileListLine line = reads.read[at];
    if (!entry) entry = is_entry_line(line.text, line.length);
    if (is_new_entry_line(window, line.text, line.length) &&
        (known == nullptr || !entry_is_known(*known, line.text, line.length)))
      break;
  }
  has_entry = entry;
  return at;
}

// Kept out of line: its loop gets the registers it needs.
[[gnu::noinline]] ScanResult scan_list(const NewDateWindow& window,
                                       const EntryKeys* known,
                                       FileListReader& reader,
                                       Progress& progress) {
  // The count is shown once a block, before the read that may wait, and at
  // the end: a frame goes out only between blocks, so no picture is the
  // poorer for it.
  const bool counted = progress.line_read != nullptr;
  ScanResult scan;
  FileListReads reads;
  for (;;) {
    if (dos_text_needs_block(reader.text)) {
      if (counted && scan.lines > 0)
        progress.line_read(progress.sink, scan.lines);
      progress.may_wait(progress.sink, reader.text.came_short);
    }
    if (!next_file_list_reads(reader, reads)) break;
    if (!scan.has_new) {
      const size_t at = first_new_entry(window, known, reads, scan.has_entry);
      scan.has_new = at < reads.count;
      // Once the area is known to have news, only the count still matters,
      // and only to a screen that shows it.
      if (scan.has_new && !counted && reader.text.copy == nullptr) {
        scan.lines += static_cast<int64_t>(at + 1);
        break;
      }
    }
    scan.lines += static_cast<int64_t>(reads.count);
  }
  return scan;
}

}  // namespace

Outcome scan_pass(const AreaRecord& area, AreaPass& pass,
                  FileListShared& shared, Progress& progress) {
  if (area.skip_flag != 0) return {};
  FileHandle list;
  if (Outcome opened =
          open_area_list(area, pass, Pass::kScan, shared, progress, list);
      opened.failed())
    return opened;
  if (!list.is_open()) return {};
  progress.reading_list(progress.sink, area.file_list_path);
  FileListReader reader;
  start_file_list(reader, list, shared, &pass);
  const ScanResult scan = scan_list(pass.window, pass.known, reader, progress);
  if (reader.text.copy_error != 0) {
    list_copy_failed(area, pass, reader.text.copy_error, progress);
    return {};
  }
  pass.list_read = true;
  progress.lines = scan.lines;
  if (scan.has_new) pass.area_has_new = true;
  if (progress.line_read != nullptr && scan.lines > 0)
    progress.line_read(progress.sink, scan.lines);
  progress.list_done(progress.sink);
  if (!scan.has_entry && scan.lines >= kListWithoutEntriesReads)
    progress.list_without_entries(progress.sink, pass.current_area + 1,
                                  area.file_list_path);
  return {};
}
