#include "input/config.h"

#include <cstring>

#include "input/number_text.h"
#include "platform/file_errors.h"
#include "platform/stderr_text.h"

namespace {

// Read limits of the configuration lines, newline included.
constexpr size_t kDirectoryLimit = 19;
constexpr size_t kBbsNameLimit = 39;
constexpr size_t kLine3Limit = 9;
constexpr size_t kWindowLimit = 4;
constexpr size_t kLine5Limit = 4;
constexpr size_t kExclusionLimit = 4;
constexpr int kWindowLine = 4;

struct ConfigLine {
  char text[kBbsNameLimit];
  size_t length = 0;
  bool read = false;  // false: the file had ended
};

// The reads so far, and the first line that filled its limit without its
// line end: that only shifts the lines after it when more text follows, so
// it is counted once the next read finds some.
struct ConfigReads {
  DosTextReader& reader;
  int count = 0;
  int cut = 0;  // the number of the last read when it stopped at its limit
  size_t cut_max = 0;
  int overlong = 0;
  size_t overlong_max = 0;
};

ConfigLine read_line(ConfigReads& reads, size_t limit) {
  ConfigLine line;
  line.length = dos_text_read(reads.reader, line.text, limit);
  line.read = line.length > 0;
  ++reads.count;
  if (reads.cut != 0 && line.read && reads.overlong == 0) {
    reads.overlong = reads.cut;
    reads.overlong_max = reads.cut_max;
  }
  reads.cut = 0;
  if (line.length == limit && line.text[limit - 1] != '\n') {
    reads.cut = reads.count;
    reads.cut_max = limit - 1;
  }
  if (line.read && line.text[line.length - 1] == '\n') --line.length;
  return line;
}

// A line's value ends at a NUL, as the DOS program's text does; the bytes
// after it were still read, so the next line starts where it did.
std::string_view value_of(const ConfigLine& line) {
  const void* nul = std::memchr(line.text, '\0', line.length);
  size_t n =
      nul != nullptr ? static_cast<const char*>(nul) - line.text : line.length;
  return {line.text, n};
}

int16_t number_of(const ConfigLine& line) {
  std::string_view v = value_of(line);
  return read_int16(v.data(), v.size());
}

}  // namespace

bool start_config_reader(DosTextReader& reader, const FileHandle& config,
                         char* block, size_t size) {
  if (config.regular) {
    dos_text_start(reader, config, block, size);
    return true;
  }
  // Read whole first: /dev/zero has no end to wait for.
  size_t got = read_up_to(config, block, kConfigStreamLimit + 1);
  if (got > kConfigStreamLimit) return false;
  dos_text_start_read(reader, config, block, got);
  return true;
}

std::string config_too_long_text(const std::string& config_path) {
  return "kova: " + stderr_host_text(config_path) +
         " is not a configuration file (more than " +
         std::to_string(kConfigStreamLimit / 1024) + " KiB)\n";
}

ListerConfig read_config(DosTextReader& reader) {
  ListerConfig config;
  ConfigReads reads{reader};
  ConfigLine directory = read_line(reads, kDirectoryLimit);
  config.bbs_directory = value_of(directory);
  config.bbs_name = value_of(read_line(reads, kBbsNameLimit));
  read_line(reads, kLine3Limit);
  ConfigLine window = read_line(reads, kWindowLimit);
  config.window_days = number_of(window);
  read_line(reads, kLine5Limit);
  for (;;) {
    ConfigLine line = read_line(reads, kExclusionLimit);
    if (!line.read) break;
    if (line.length == 0) continue;
    int16_t area = number_of(line);
    if (area >= 1 && area <= kMaxExcludableArea) config.excluded[area] = true;
  }
  config.overlong_line = reads.overlong;
  config.overlong_line_max = reads.overlong_max;
  return config;
}

std::string config_overlong_line_text(const std::string& config_path,
                                      const ListerConfig& config,
                                      bool window_from_days) {
  std::string text = "kova: warning: line " +
                     std::to_string(config.overlong_line) + " of " +
                     stderr_host_text(config_path) + " is longer than " +
                     std::to_string(config.overlong_line_max) +
                     " characters; the lines after it are read one place late";
  // Up to line 4 the shift reaches the window, which is what empties a
  // listing: say what it became.
  if (config.overlong_line <= kWindowLine && window_from_days) {
    // Line 4 is still read where the shift puts it; only its use goes.
    text += "; the window comes from --days";
  } else if (config.overlong_line <= kWindowLine) {
    int days = config.window_days;
    text += "; the window is read as " + std::to_string(days) +
            (days == 1 || days == -1 ? " day" : " days");
  }
  return text + "\n";
}

std::string config_open_stderr_text(const std::string& config_path,
                                    int open_errno) {
  return "kova: Can't open Config File " + stderr_host_text(config_path) +
         " (" + stderr_host_text(system_reason(open_errno)) + ")\n";
}

std::string config_open_error_text(const std::string& config_path) {
  return "\r\n\r\nCan't open Config File :" + config_path + " !!\r\n\r\n";
}

std::string make_listing_path(const std::string& current_dir) {
  std::string path = current_dir;
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path + "/kova.lst";
}

bool is_excluded(const ListerConfig& config, long area) {
  return area >= 1 && area <= kMaxExcludableArea && config.excluded[area];
}
