#include "input/area_file.h"

#include <cstring>
#include <memory>

#include "input/area_layout.h"
#include "platform/files.h"
#include "platform/stderr_text.h"

namespace {

constexpr size_t kRecordsPerRead = 64;
// Room for hundreds of records' text; the widest field fits many times.
constexpr size_t kTextBlock = 32 * 1024;
static_assert(kAreaDirectoryRoom <= kTextBlock &&
              kFileListPathRoom <= kTextBlock);

// A copy of n bytes in `text`, which stays where it is while `text` lives.
std::string_view keep(AreaText& text, const char* bytes, size_t n) {
  // Not a null view: its data may reach memcpy.
  if (n == 0) return "";
  if (text.blocks.empty() || kTextBlock - text.used < n) {
    text.blocks.push_back(std::unique_ptr<char[]>(new char[kTextBlock]));
    text.used = 0;
  }
  char* at = text.blocks.back().get() + text.used;
  std::memcpy(at, bytes, n);
  text.used += n;
  return std::string_view(at, n);
}

// A text field ends at its first NUL, or where its room ends.
std::string_view text_field(AreaText& text, const unsigned char* record,
                            size_t offset, size_t room) {
  const char* start = reinterpret_cast<const char*>(record + offset);
  const void* nul = std::memchr(start, 0, room);
  size_t n =
      nul ? static_cast<size_t>(static_cast<const char*>(nul) - start) : room;
  return keep(text, start, n);
}

}  // namespace

std::string make_area_file_path(const std::string& bbs_directory) {
  return bbs_directory + "\\mwork\\farea.dat";
}

AreaRecord decode_area_record(AreaText& text, const unsigned char* bytes,
                              size_t n) {
  // The fields end at the skip flag. A short final record's missing bytes
  // read as zero; a whole one is read where it stands.
  constexpr size_t kFieldsEnd = kSkipFlagOffset + kSkipFlagSize;
  unsigned char padded[kFieldsEnd];
  const unsigned char* record = bytes;
  if (n < kFieldsEnd) {
    std::memset(padded, 0, sizeof padded);
    std::memcpy(padded, bytes, n);
    record = padded;
  }
  AreaRecord r;
  r.area_name = text_field(text, record, kAreaNameOffset, kAreaNameRoom);
  r.area_directory =
      text_field(text, record, kAreaDirectoryOffset, kAreaDirectoryRoom);
  r.file_list_path =
      text_field(text, record, kFileListPathOffset, kFileListPathRoom);
  r.skip_flag = static_cast<uint16_t>(record[kSkipFlagOffset] |
                                      record[kSkipFlagOffset + 1] << 8);
  return r;
}

void append_area_records(AreaTable& table, const unsigned char* bytes,
                         size_t n) {
  for (size_t at = 0; at < n; at += kAreaRecordSize) {
    size_t piece = n - at < kAreaRecordSize ? n - at : kAreaRecordSize;
    table.records.push_back(decode_area_record(table.text, bytes + at, piece));
  }
}

Outcome load_area_table(DosPathCache& paths, const std::string& area_file_path,
                        AreaTable& table) {
  FileHandle file;
  std::string host_path = map_dos_path(paths, area_file_path);
  if (int err = open_for_reading(host_path, file)) {
    Outcome o = failure_of(Failure::kAreaFileUnopened, area_file_path, err);
    o.report->host_path = host_path;
    return o;
  }
  table.file = identity_of(file);
  // Room for every record at once: growing by doubling would hold two
  // copies of a large board's table for a moment.
  table.records.reserve(table.records.size() +
                        (file.size + kAreaRecordSize - 1) / kAreaRecordSize);
  constexpr size_t kBlock = kRecordsPerRead * kAreaRecordSize;
  auto block = std::make_unique<unsigned char[]>(kBlock);
  const size_t first = table.records.size();
  for (;;) {
    // Fill whole records: a read may stop short of one before the end.
    size_t filled = 0;
    bool at_end = false;
    while (filled < kBlock) {
      long got = read_some(file, block.get() + filled, kBlock - filled);
      if (got < 0) {
        // What was read before the error stands, a torn last record too.
        append_area_records(table, block.get(), filled);
        return {};
      }
      if (got == 0) {
        at_end = true;
        break;
      }
      filled += static_cast<size_t>(got);
    }
    append_area_records(table, block.get(), filled);
    // /dev/zero would fill the memory before it ended.
    if (!file.regular && table.records.size() - first > kAreaStreamRecords)
      return refusal("kova: " + stderr_dos_text(area_file_path) +
                     " is not a file-area file (" +
                     stderr_host_text(host_path) + ": more than " +
                     std::to_string(kAreaStreamRecords) + " records)\n");
    if (at_end) return {};
  }
}

void release_area_table(AreaTable& table) {
  table.records.clear();
  table.records.shrink_to_fit();
  table.text = AreaText();
}
