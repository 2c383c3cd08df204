/*
 * Appends one area's section to the listing: a ruled title, the new entries with their
 * continuation lines, and a trailer with totals. write_pass opens the area's file list again and
 * drives the other functions in that order. The totals gather in the AreaPass while the entries
 * are copied, so the trailer can only be written after the copy, and the run's totals grow last.
 * When the run has other forms, they receive the same entry pieces and totals alongside.
 */
#include "listing/area_section.h"

#include <cstring>
#include <string>

#include "listing/file_list.h"
#include "listing/listing_forms.h"
#include "listing/listing_writer.h"
#include "listing/since_last.h"
#include "product.h"

namespace {

constexpr size_t kRuleWidth = 79;
constexpr char kBoxLine = '\xC4';
constexpr char kShades[] = "\xB0\xB1\xB2";
constexpr int kShadeRepeats = 16;

// Fifteen blanks, then 16 times the three shades: 48 shade characters, ending at column 63.
std::string shade_line() {
  std::string line(15, ' ');
  for (int i = 0; i < kShadeRepeats; ++i) line += kShades;
  return line;
}

// What every section's title and trailer hold between their numbers and
// names, as the listing writes it: made once, copied whole.
struct SectionText {
  std::string before_number, after_number, after_name;
  std::string after_files, after_bytes, after_date;
};

const SectionText& section_text() {
  // Built on the first call; later calls return the same object, so the references callers hold
  // stay valid.
  static const SectionText text = [] {
    SectionText t;
    const std::string rule(kRuleWidth, '=');
    t.before_number = listing_crlf(std::string(kRuleWidth, kBoxLine) + "\n" +
                                   std::string(37, ' ') + "AREA : ");
    t.after_number = listing_crlf(" \n\n \n");
    t.after_name = listing_crlf(
        "\n\n\n   File           Size    Date               Description\n" +
        rule + "\n\n");
    t.after_files = listing_crlf("\nTotal octets processed   : ");
    t.after_bytes = listing_crlf(
        "\n" + rule + "\n \n\n" + shade_line() + "\n\n" + std::string(15, ' ') +
        "Listing created with  " + kProductName + " " + kMakersNotice + "\n\n" +
        std::string(26, ' ') + "Current Date : ");
    t.after_date = listing_crlf(" \n\n" + shade_line() + "\n\n\n");
    return t;
  }();
  return text;
}

}  // namespace

void write_section_title(ListingWriter& w, long area_number,
                         std::string_view area_name) {
  const SectionText& t = section_text();
  listing_put_crlf(w, t.before_number);
  listing_put_number(w, area_number);
  listing_put_crlf(w, t.after_number);
  listing_put_repeated(w, ' ',
                       static_cast<size_t>(centring_spaces(area_name.size())));
  listing_put(w, area_name);
  listing_put_crlf(w, t.after_name);
}

void write_section_trailer(ListingWriter& w, WideCount files, WideCount bytes,
                           const RunDate& d) {
  const SectionText& t = section_text();
  listing_put_crlf(w, "\r\n\r\nTotal files in this area : ");
  listing_put_number(w, files);
  listing_put_crlf(w, t.after_files);
  listing_put_number(w, bytes);
  listing_put_crlf(w, t.after_bytes);
  listing_put_number(w, d.month);
  listing_put_crlf(w, "/");
  listing_put_number(w, d.day);
  // Two digits: the year counted from 1900 would print 126 in 2026.
  int32_t yy = two_digit_year(d);
  // Both digits are written, so 2005 gives "/05". The array has no NUL, hence the explicit length
  // of 3 below.
  const char date_end[3] = {'/', static_cast<char>('0' + yy / 10),
                            static_cast<char>('0' + yy % 10)};
  listing_put_crlf(w, std::string_view(date_end, 3));
  listing_put_crlf(w, t.after_date);
}

namespace {

// Where the scan left the count to this pass: the count as the scan would
// have shown it, once a block, from where the scan's showing stopped.
void count_on(const AreaPass& pass, const FileListReader& reader, int64_t lines,
              Progress& progress) {
  // Asked before the next batch is fetched, because only then does the reader tell that a block
  // read, which may wait, is coming. Counts up to lines_shown were already shown by the scan.
  if (!dos_text_needs_block(reader.text) || lines <= pass.lines_shown) return;
  progress.line_read(progress.sink, lines);
  progress.may_wait(progress.sink, reader.text.came_short);
}

// Copies the new entries with their continuation lines; the totals grow as
// each new entry line goes by. A line is written as it was read: the
// listing's writer makes its LF the CR LF. Returns the reads of the list.
int64_t copy_new_entries(ListingWriter& w, AreaPass& pass,
                         FileListReader& reader, ListingForms* forms,
                         Progress& progress) {
  const NewDateWindow window = pass.window;
  const EntryKeys* known = pass.known;
  char last_written[kFileListReadLimit];
  size_t last_length = 0;  // nothing written yet in this section
  // Starting false drops any text ahead of the first entry line.
  bool copying = false;    // the last entry line was new
  const bool counting = pass.count_goes_on;
  int64_t lines = 0;
  FileListReads reads;
  for (;;) {
    if (counting) count_on(pass, reader, lines, progress);
    if (!next_file_list_reads(reader, reads)) break;
    lines += static_cast<int64_t>(reads.count);
    for (const FileListLine& line : reads) {
      const char* text = line.text;
      const size_t n = line.length;
      bool count = false;
      if (is_entry_line(text, n)) {
        // An entry that is old or already known also turns copying off, so its continuation lines
        // are left out with it.
        copying = count =
            entry_is_new(window, text, n) &&
            (known == nullptr || !entry_is_known(*known, text, n));
        // Only entries that also lie in the from_today window have their keys kept in pass.listed.
        if (count && pass.record_keys &&
            entry_is_new(pass.from_today, text, n)) {
          char room[kEntryKeyRoom];
          pass.listed.emplace(entry_key(text, n, room));
        }
      }
      if (!copying) continue;
      // A read equal to the last one written is not written again, even when skipped lines stood
      // between them. The totals below still count it: two identical new entry lines of 1000 bytes
      // print once but add 2 files and 2000 bytes.
      if (n != last_length || std::memcmp(text, last_written, n) != 0) {
        listing_put(w, std::string_view(text, n));
        if (forms != nullptr) forms_piece(*forms, {text, n}, count);
        std::memcpy(last_written, text, n);
        last_length = n;
      }
      if (count) {
        pass.area_has_new = true;
        pass.area_bytes += entry_size(text, n);
        ++pass.area_files;
      }
    }
  }
  return lines;
}

}  // namespace

// Half the spare columns, rounded down: a name of 12 gets 33 blanks. The test comes first because
// the unsigned subtraction would wrap for a name longer than 79.
int centring_spaces(size_t length) {
  return length >= 79 ? 0 : static_cast<int>((79 - length) / 2);
}

Outcome write_pass(const ListingInputs& inputs, const AreaRecord& area,
                   AreaPass& pass, ListingRun& run) {
  // Cleared ahead of the early returns, so a skipped area does not keep the previous area's
  // totals.
  pass.area_files = 0;
  pass.area_bytes = 0;
  if (!pass.area_has_new) return {};
  if (area.skip_flag != 0) return {};
  FileHandle list;
  if (Outcome opened = open_area_list(area, pass, Pass::kWrite, run.shared,
                                      run.progress, list);
      opened.failed()) {
    end_counting_on(pass, 0, run.progress);
    return opened;
  }
  // No failure, yet no open list: open_area_list has already reported the problem, and the area is
  // passed over before any title is written.
  if (!list.is_open()) {
    end_counting_on(pass, 0, run.progress);
    pass.list_read = false;
    return {};
  }
  write_section_title(run.listing, pass.current_area + 1, area.area_name);
  ListingForms* forms = run.forms;
  if (forms != nullptr) forms_area_start(*forms, pass.current_area + 1, area);
  FileListReader reader;
  start_file_list(reader, list, run.shared);
  // The copy runs as an argument, so the counting ends only once its number of reads is known.
  end_counting_on(
      pass, copy_new_entries(run.listing, pass, reader, forms, run.progress),
      run.progress);
  // A read error ends the batches just as the end of the file does; the section still gets its
  // trailer, with the totals reached so far.
  if (reader.text.read_error != 0) pass.list_cut_short = true;
  write_section_trailer(run.listing, pass.area_files, pass.area_bytes,
                        inputs.run_date);
  if (forms != nullptr)
    forms_area_end(*forms, pass.area_files, pass.area_bytes);
  run.totals.byte_count += pass.area_bytes;
  run.totals.file_count += pass.area_files;
  return {};
}
