#include "listing/file_list.h"

#include "listing/area_section.h"
#include "platform/files.h"

namespace {

constexpr size_t kDashA = 26;
constexpr size_t kDashB = 29;
constexpr size_t kDateStart = 24;
constexpr size_t kDateLength = 8;

// Skips runs of '-' and returns the next piece of the date text.
size_t next_piece(const char* date, size_t n, size_t& at) {
  while (at < n && date[at] == '-') ++at;
  size_t start = at;
  while (at < n && date[at] != '-') ++at;
  return start;
}

// The date text split at runs of '-', each piece read as a number. Kept out
// of line: the usual MM-DD-YY never needs it.
[[gnu::noinline]] void read_dashed_pieces(const char* text, size_t length,
                                          int16_t parts[3]) {
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    size_t start = next_piece(text, length, at);
    parts[i] = read_int16(text + start, at - start);
  }
}

// Month, day and year from the date text at positions 24 to 31.
void read_date_pieces(const char* line, size_t n, int16_t parts[3]) {
  const char* text = line + kDateStart;
  if (n >= kDateStart + kDateLength && text[2] == '-' && text[5] == '-') {
    // MM-DD-YY as almost every entry writes it: read without splitting.
    auto digit = [](char c) {
      return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
    };
    unsigned m1 = digit(text[0]), m2 = digit(text[1]);
    unsigned d1 = digit(text[3]), d2 = digit(text[4]);
    unsigned y1 = digit(text[6]), y2 = digit(text[7]);
    if ((m1 < 10) & (m2 < 10) & (d1 < 10) & (d2 < 10) & (y1 < 10) & (y2 < 10)) {
      parts[0] = static_cast<int16_t>(m1 * 10 + m2);
      parts[1] = static_cast<int16_t>(d1 * 10 + d2);
      parts[2] = static_cast<int16_t>(y1 * 10 + y2);
      return;
    }
  }
  size_t length = n > kDateStart ? n - kDateStart : 0;
  read_dashed_pieces(text, length < kDateLength ? length : kDateLength, parts);
}

}  // namespace

bool is_entry_line(const char* line, size_t n) {
  return n > kDashB && line[kDashA] == '-' && line[kDashB] == '-';
}

bool entry_is_new(const Lister& lister, const char* line, size_t n,
                  EntryDate& date) {
  int16_t parts[3] = {0, 0, 0};
  read_date_pieces(line, n, parts);
  date.month = parts[0];
  date.day = parts[1];
  date.year = parts[2];
  date.doy = day_of_year(date.month, date.day);
  return is_new_date(lister.run_date, lister.config.window_days, date.month,
                     date.day, date.year);
}

bool open_file_list(Lister& lister, FileHandle& file) {
  const AreaRecord& area = lister.areas.records[lister.current_area];
  return open_for_reading(map_dos_path(lister.paths, area.file_list_path),
                          file) == 0;
}

void start_file_list(FileListReader& r, const FileHandle& list,
                     Lister& lister) {
  dos_text_start(r.text, list, lister.read_block.get(), kReadBlockSize);
}

bool next_file_list_line(FileListReader& r, FileListLine& line) {
  line.text = dos_text_line(r.text, r.scratch, kFileListReadLimit, line.length);
  return line.length > 0;
}

void scan_pass(Lister& lister) {
  lister.area_files = 0;
  lister.area_bytes = 0;
  int64_t lines = 0;
  const AreaRecord& area = lister.areas.records[lister.current_area];
  if (area.skip_flag != 0) return;
  StatusScreen& screen = *lister.screen;
  FileHandle list;
  if (!open_file_list(lister, list)) {
    report_missing_file_list(screen, 8, area.area_directory);
    wipe_row(screen, 8, 65);
    wipe_row(screen, 9, 26);
    return;
  }
  {
    // The listing must still be there to be appended to.
    FileHandle listing;
    if (int err = open_for_reading(lister.listing_path, listing))
      report_open_error(screen, lister.listing_path, true, err);
  }
  show_reading(screen, area.file_list_path);
  FileListReader reader;
  start_file_list(reader, list, lister);
  FileListLine line;
  for (;;) {
    if (dos_text_needs_block(reader.text))
      console_offer_frame(*screen.console, reader.text.came_short);
    if (!next_file_list_line(reader, line)) break;
    show_line_count(screen, ++lines);
    // Once the area is known to have news, only the count still matters.
    if (!lister.area_has_new && is_entry_line(line.text, line.length) &&
        entry_is_new(lister, line.text, line.length, lister.entry_date))
      lister.area_has_new = true;
  }
  wipe_row(screen, 8, 65);
  wipe_row(screen, 9, 19);
}

void process_area(Lister& lister, Pass pass) {
  if (pass == Pass::kScan)
    scan_pass(lister);
  else
    write_pass(lister);
}
