// Reading an area's file list and telling its new entries: what both passes
// over an area share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "input/area_file.h"
#include "input/calendar.h"
#include "listing/entry_line.h"
#include "listing/listing_state.h"
#include "platform/dos_text_reads.h"
#include "progress.h"

// A file-list read is at most 80 characters, its LF kept.
constexpr size_t kFileListReadLimit = 80;

// One read of a file list: its bytes stand in the reader's block or scratch
// until the next batch of reads.
using FileListLine = DosTextSpan;

// The line reader both passes use, over the run's one block buffer.
struct FileListReader {
  DosTextReader text;
  char scratch[kFileListReadLimit];
};

// The reads a pass takes at once: most of a block comes in a few batches.
inline constexpr size_t kFileListBatch = 256;
struct FileListReads {
  FileListLine read[kFileListBatch];
  size_t count = 0;
  const FileListLine* begin() const { return read; }
  const FileListLine* end() const { return read + count; }
};

// With `pass`, a stream's reads are kept in its list_copy as they go, for
// the writing pass to read.
void start_file_list(FileListReader& r, const FileHandle& list,
                     FileListShared& shared, const AreaPass* pass = nullptr);
// The scan could not keep its stream's bytes: the area is passed over as a
// list that could not be opened, with the copy's errno.
void list_copy_failed(const AreaRecord& area, AreaPass& pass, int error,
                      Progress& progress);
// The next batch of reads; false at the end of the list (end of file,
// Ctrl-Z or a read error). dos_text_needs_block(r.text) tells beforehand
// whether this call fetches from the file.
inline bool next_file_list_reads(FileListReader& r, FileListReads& reads) {
  reads.count = dos_text_reads(r.text, r.scratch, kFileListReadLimit,
                               reads.read, kFileListBatch);
  return reads.count > 0;
}

// entry_is_new for any date text: read as read_entry_date reads it.
bool entry_is_new_exact(const NewDateWindow& window, const char* line,
                        size_t n);

namespace file_list_detail {

using entry_line_detail::date_bytes;
using entry_line_detail::date_pairs_of;
using entry_line_detail::kDashBytes;
using entry_line_detail::kDashes;
using entry_line_detail::kDayShift;
using entry_line_detail::kMonthShift;
using entry_line_detail::usual_entry_digits;

// How far past its year's key a date's key can lie: December's days before
// it and a day of 99.
constexpr int64_t kLatestInYear = kDaysBeforeMonth[11] + 99;

// A year's key straight from its two digits' values as they stand in the
// top bytes of x (tens in the lower): 0x0409 is 94. The index is at most
// 0x0909; the places between the digits' are never asked.
inline constexpr size_t kYearDigitsIndexes = 0x0909 + 1;
inline constexpr auto kYearKeyOfDigits = [] {
  struct Keys {
    int32_t of[kYearDigitsIndexes];
  } keys{};
  for (int tens = 0; tens < 10; ++tens)
    for (int units = 0; units < 10; ++units)
      keys.of[tens | units << 8] =
          static_cast<int32_t>(kListYearKey.of[tens * 10 + units]);
  return keys;
}();
inline int64_t year_key_of_digits(uint64_t x) {
  return kYearKeyOfDigits.of[x >> 48];
}

// The key's days within the year, from the digit pairs.
inline int64_t day_key_of(uint64_t pairs) {
  return kListMonthKey.of[(pairs >> kMonthShift) & 0xFF] +
         static_cast<int64_t>((pairs >> kDayShift) & 0xFF);
}

}  // namespace file_list_detail

// Whether the entry's date lies in the window. Inline for the MM-DD-YY of
// nearly every entry.
inline bool entry_is_new(const NewDateWindow& window, const char* line,
                         size_t n) {
  using namespace file_list_detail;
  if (n >= kEntryDescriptionStart) {
    // The scan's test, but for its shortcut on the year.
    uint64_t x;
    if (usual_entry_digits(date_bytes(line), x))
      return day_key_of(date_pairs_of(x)) + year_key_of_digits(x) >=
             window.first_key;
  }
  return entry_is_new_exact(window, line, n);
}

// A new entry line: what the scan pass looks for.
inline bool is_new_entry_line(const NewDateWindow& window, const char* line,
                              size_t n) {
  return is_entry_line(line, n) && entry_is_new(window, line, n);
}

// Where the writing pass counted on for the scan (pass.count_goes_on), the
// count of `lines` reads, or of the scan's when it read more, is shown
// (none when 0) and the list is done with.
[[gnu::cold]] void end_counting_on(AreaPass& pass, int64_t lines,
                                   Progress& progress);

// Opens `area`'s file list into `list`: for the scan pass from its DOS
// path (noting the host path in pass.list_path), for the writing pass at
// the path the scan opened. When it cannot be opened, `progress` hears of
// it for `which` and `list` stays closed: the area is passed over. Running
// out of descriptors is the host's limit, not the list's, and fails the
// run.
Outcome open_area_list(const AreaRecord& area, AreaPass& pass, Pass which,
                       FileListShared& shared, Progress& progress,
                       FileHandle& list);
