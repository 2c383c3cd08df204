// The configuration reader on any bytes. Each input is read twice, through a
// block buffer as the program uses and through a one-byte one that puts a
// block end between every two bytes, and both must agree with a plain model
// of the line rules.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "input/config.h"
#include "listing/listing_state.h"

namespace {

ListerConfig read_through(const uint8_t* data, size_t size, size_t block) {
  FileHandle f = file_holding(data, size);
  auto buffer = std::make_unique<char[]>(block);
  DosTextReader reader;
  dos_text_start(reader, f, buffer.get(), block);
  return read_config(reader);
}

// The file as the reads see it: CRs gone, nothing from the first Ctrl-Z on.
struct CleanText {
  std::string text;
  size_t at = 0;
  // One read of at most `limit` characters, its LF removed; false when the
  // file had already ended.
  bool read(size_t limit, std::string& line) {
    size_t start = at;
    while (at < text.size() && at - start < limit)
      if (text[at++] == '\n') break;
    line = text.substr(start, at - start);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return at > start;
  }
};

long number(const std::string& text) {
  return std::strtol(text.c_str(), nullptr, 10);
}

ListerConfig model(const uint8_t* data, size_t size) {
  CleanText clean;
  for (size_t i = 0; i < size && data[i] != 26; ++i)
    if (data[i] != 13) clean.text += static_cast<char>(data[i]);
  ListerConfig c;
  std::string line;
  // A UTF-8 byte-order mark before line 1 is skipped.
  if (clean.text.starts_with("\xEF\xBB\xBF")) clean.at = 3;
  clean.read(19, c.bbs_directory);
  // A value ends at its NUL; the read still took the bytes after it.
  c.bbs_directory = c.bbs_directory.substr(0, c.bbs_directory.find('\0'));
  clean.read(39, line);
  clean.read(9, line);
  clean.read(4, line);
  c.window_days = static_cast<int16_t>(number(line));
  clean.read(4, line);
  while (clean.read(4, line)) {
    long n = number(line);
    if (!line.empty() && n >= 1 && n <= kMaxExcludableArea)
      c.excluded[static_cast<size_t>(n)] = true;
  }
  return c;
}

void require_same(const ListerConfig& a, const ListerConfig& b,
                  const char* what) {
  require(a.bbs_directory == b.bbs_directory, what);
  require(a.window_days == b.window_days, what);
  require(a.excluded == b.excluded, what);
}

// What is warned about, the same whatever the blocks.
void require_same_warnings(const ListerConfig& a, const ListerConfig& b) {
  const char* what = "one-byte blocks warn differently";
  require(a.byte_order_mark == b.byte_order_mark, what);
  require(a.overlong_line == b.overlong_line, what);
  require(a.more_odd_lines == b.more_odd_lines, what);
  require(a.odd_lines.size() == b.odd_lines.size(), what);
  for (size_t i = 0; i < a.odd_lines.size(); ++i) {
    require(a.odd_lines[i].line == b.odd_lines[i].line, what);
    require(a.odd_lines[i].text == b.odd_lines[i].text, what);
  }
  require(a.odd_lines.size() <= kMaxToldConfigLines, "more than ten told");
  require(config_warnings_text("k.cfg", a, false) ==
              config_warnings_text("k.cfg", b, false),
          what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ListerConfig whole = read_through(data, size, kReadBlockSize);
  ListerConfig bytewise = read_through(data, size, 1);

  require(whole.bbs_directory.size() <= 19, "bbs_directory over 19 bytes");
  require(whole.bbs_directory.find_first_of("\r\n\x1a") == std::string::npos,
          "bbs_directory holds a CR, LF or Ctrl-Z");
  require(!whole.excluded[0], "excluded[0] set");
  require_same(whole, bytewise, "one-byte blocks read differently");
  require_same_warnings(whole, bytewise);
  require_same(whole, model(data, size), "differs from the line rules");
  return 0;
}
