// The file-list reader and the new-file test. Input: two bytes of window
// (little-endian), one byte choosing a block size, then the file list.
// Readers go over the list side by side and must cut it into the same
// reads: the copying read (the definition), the splitter of every kernel
// the CPU runs on the chosen block size, and the passes' own reader on the
// run's block. Every read must follow the line
// rules, and the reads must join up to the text.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "input/calendar.h"
#include "listing/file_list.h"
#include "platform/dos_text_kernels.h"

namespace {

// The date pieces as the format has them: runs of '-' separate, each piece
// read as a C string-to-integer conversion would, kept to 16 bits.
void model_date(const char* line, size_t n, int16_t parts[3]) {
  std::string text =
      n > 24 ? std::string(line + 24, n - 24 < 8 ? n - 24 : 8) : std::string();
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    while (at < text.size() && text[at] == '-') ++at;
    size_t start = at;
    while (at < text.size() && text[at] != '-') ++at;
    std::string piece = text.substr(start, at - start);
    parts[k] = static_cast<int16_t>(std::strtol(piece.c_str(), nullptr, 10));
  }
}

void check_entry(const RunDate& today, int16_t window_days, const char* line,
                 size_t n) {
  EntryDate date = read_entry_date(line, n);
  bool is_new = entry_is_new(make_new_date_window(today, window_days), line, n);
  int16_t want[3];
  model_date(line, n, want);
  require(date.month == want[0] && date.day == want[1] && date.year == want[2],
          "date pieces read wrongly");
  require(is_new ==
              is_new_date(today, window_days, date.month, date.day, date.year),
          "newness differs from the calendar's");
  if (is_new) {
    require(date.month >= 1 && date.month <= 12, "new with a bad month");
    require(date.year >= 0 && date.year <= 99, "new with a bad year");
  }
}

void check_read(const char* text, size_t n) {
  require(n >= 1 && n <= kFileListReadLimit, "read not 1 to 80 bytes");
  const char* lf = static_cast<const char*>(std::memchr(text, '\n', n));
  require(lf == nullptr || lf == text + n - 1, "LF before the end of a read");
  require(std::memchr(text, '\r', n) == nullptr, "CR kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const RunDate today = make_run_date(7, 3, 94);
  const auto window_days = static_cast<int16_t>(data[0] | data[1] << 8);
  static FileListShared shared;
  // 1 to 256 bytes, or 1 to 4096 for runs of usual reads, so that block
  // ends fall inside lines, between CR and LF and on Ctrl-Zs.
  size_t block = data[2] < 128 ? data[2] + 1u : (data[2] - 127u) * 32u;
  data += 3;
  size -= 3;

  std::string want;
  for (size_t i = 0; i < size && data[i] != 26; ++i)
    if (data[i] != 13) want += static_cast<char>(data[i]);

  FileHandle copying_file = file_holding(data, size);
  auto copying_block = std::make_unique<char[]>(block);
  DosTextReader copying;
  dos_text_start(copying, copying_file, copying_block.get(), block);

  const DosTextKernel* kernels;
  const size_t kernel_count = dos_text_kernels(&kernels);
  struct Split {
    FileHandle file;
    std::unique_ptr<char[]> block;
    DosTextReader reader;
    char scratch[kFileListReadLimit];
    FileListReads reads;
    size_t next = 0;  // the next of `reads` to compare
    bool ended = false;
  };
  std::unique_ptr<Split[]> splits(new Split[kernel_count]);
  for (size_t k = 0; k < kernel_count; ++k) {
    splits[k].file = file_holding(data, size);
    splits[k].block = std::make_unique<char[]>(block);
    dos_text_start(splits[k].reader, splits[k].file, splits[k].block.get(),
                   block);
  }
  char scratch[kFileListReadLimit];

  FileHandle list = file_holding(data, size);
  FileListReader passes;
  start_file_list(passes, list, shared);
  FileListReads pass_reads;
  size_t pass_next = 0;

  std::string got;
  bool short_without_lf = false;
  const NewDateWindow window = make_new_date_window(today, window_days);
  for (;;) {
    char copy[kFileListReadLimit];
    size_t n = dos_text_read(copying, copy, kFileListReadLimit);
    for (size_t k = 0; k < kernel_count; ++k) {
      if (!kernels[k].runs_here) continue;
      Split& s = splits[k];
      if (s.next == s.reads.count && !s.ended) {
        s.reads.count = dos_text_reads(s.reader, s.scratch, kFileListReadLimit,
                                       s.reads.read, kFileListBatch);
        s.next = 0;
        s.ended = s.reads.count == 0;
      }
      if (s.ended) {
        require(n == 0, "a splitter ended before the copying read");
        continue;
      }
      const FileListLine& line = s.reads.read[s.next++];
      require(line.length == n && std::memcmp(line.text, copy, n) == 0,
              "a splitter's read differs from the copying read");
    }
    if (pass_next == pass_reads.count) {
      next_file_list_reads(passes, pass_reads);
      pass_next = 0;
    }
    bool more = pass_next < pass_reads.count;
    require(more == (n > 0), "the passes' reader ends elsewhere");
    if (n == 0) break;
    const FileListLine& line = pass_reads.read[pass_next++];
    require(line.length == n && std::memcmp(line.text, copy, n) == 0,
            "the passes' reader differs from the copying read");
    require(!short_without_lf, "a short read without LF was not the last");
    check_read(copy, n);
    short_without_lf = copy[n - 1] != '\n' && n < kFileListReadLimit;
    got.append(copy, n);
    bool entry = is_entry_line(copy, n);
    if (entry) check_entry(today, window_days, copy, n);
    require(is_new_entry_line(window, copy, n) ==
                (entry && entry_is_new_exact(window, copy, n)),
            "the new-entry test differs from the entry and date tests");
  }
  require(dos_text_read(copying, scratch, kFileListReadLimit) == 0,
          "a read after the end gave text");
  require(got == want, "reads do not join up to the text");
  return 0;
}
