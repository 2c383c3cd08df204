#include "listing/scan_pass.h"

#include "listing/file_list.h"
#include "listing/since_last.h"

namespace {

// What one scan learns of its list.
struct ScanResult {
  int64_t lines = 0;
  int64_t shown = 0;  // the last count shown
  bool has_new = false;
  bool has_entry = false;
  bool stopped_at_news = false;  // the rest of the list is not read
};

// The first of reads[from..] that is an entry line, or reads.count: a list
// may start with lines of its own before its entries.
size_t first_entry_line(const FileListReads& reads, size_t from) {
  size_t at = from;
  while (at < reads.count &&
         !is_entry_line(reads.read[at].text, reads.read[at].length))
    ++at;
  return at;
}

// The first of reads[from..] that is a new entry line not listed before
// (`known`, when the run lists only what is new since its last), or
// reads.count. Once an entry line has gone by, this is all the scan asks
// of a line: a continuation shows in the dash test, an entry's date is
// nearly always MM-DD-YY in digits.
// Out of line, so that its loop has the registers for its constants.
template <bool kWithKnown>
[[gnu::noinline]] size_t first_new_entry(const NewDateWindow& window,
                                         const EntryKeys* known,
                                         const FileListReads& reads,
                                         size_t from) {
  using namespace file_list_detail;
  const int64_t first_key = window.first_key;
  // A year whose key is below this has every date before the window: most
  // entries are told old by their year alone.
  const int64_t old_year_below = first_key - kLatestInYear;
  const FileListLine* const end = reads.read + reads.count;
  // Four reads a turn: the loop's own step and test come once for four.
#pragma GCC unroll 4
  for (const FileListLine* line = reads.read + from; line != end; ++line) {
    bool is_new;
    if (line->length >= kEntryDescriptionStart) [[likely]] {
      const uint64_t v = date_bytes(line->text);
      uint64_t x;
      if (usual_entry_digits(v, x)) [[likely]] {
        const int64_t year_key = year_key_of_digits(x);
        if (year_key < old_year_below) continue;
        is_new = day_key_of(date_pairs_of(x)) + year_key >= first_key;
      } else {
        // A continuation, or an entry whose date is not MM-DD-YY in
        // digits: x has 0 where v has the dashes.
        if ((x & kDashBytes) != 0) continue;
        is_new = entry_is_new_exact(window, line->text, line->length);
      }
    } else {
      is_new = is_entry_line(line->text, line->length) &&
               entry_is_new_exact(window, line->text, line->length);
    }
    if (is_new &&
        (!kWithKnown || !entry_is_known(*known, line->text, line->length)))
      return static_cast<size_t>(line - reads.read);
  }
  return reads.count;
}

// Kept out of line: its loop gets the registers it needs.
[[gnu::noinline]] ScanResult scan_list(const NewDateWindow& window,
                                       const EntryKeys* known,
                                       FileListReader& reader,
                                       Progress& progress) {
  // The count is shown once a block, before the read that may wait, and at
  // the end: a frame goes out only between blocks, so no picture is the
  // poorer for it. Past the news of a list the writing pass reads again,
  // the count is the writing pass's.
  const bool counted = progress.line_read != nullptr;
  ScanResult scan;
  FileListReads reads;
  for (;;) {
    if (dos_text_needs_block(reader.text)) {
      if (counted && scan.lines > 0) {
        progress.line_read(progress.sink, scan.lines);
        scan.shown = scan.lines;
      }
      progress.may_wait(progress.sink, reader.text.came_short);
    }
    if (!next_file_list_reads(reader, reads)) break;
    if (!scan.has_new) {
      // Two loops: up to the first entry line, then only the newness test.
      size_t at = 0;
      if (!scan.has_entry) {
        at = first_entry_line(reads, 0);
        scan.has_entry = at < reads.count;
      }
      if (at < reads.count)
        at = known != nullptr
                 ? first_new_entry<true>(window, known, reads, at)
                 : first_new_entry<false>(window, nullptr, reads, at);
      scan.has_new = at < reads.count;
      // Once the area is known to have news, the rest is read only for a
      // stream's copy.
      if (scan.has_new && reader.text.copy == nullptr) {
        scan.lines += static_cast<int64_t>(at + 1);
        scan.stopped_at_news = true;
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
  if (reader.text.read_error != 0) pass.list_cut_short = true;
  progress.lines = scan.lines;
  if (scan.has_new) pass.area_has_new = true;
  if (scan.stopped_at_news && progress.line_read != nullptr) {
    pass.count_goes_on = true;
    pass.lines_shown = scan.shown;
    pass.lines_scanned = scan.lines;
    return {};
  }
  if (progress.line_read != nullptr && scan.lines > 0)
    progress.line_read(progress.sink, scan.lines);
  progress.list_done(progress.sink);
  if (!scan.has_entry && scan.lines >= kListWithoutEntriesReads)
    progress.list_without_entries(progress.sink, pass.current_area + 1,
                                  area.file_list_path);
  return {};
}
