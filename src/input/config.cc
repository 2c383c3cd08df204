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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct ConfigLine {
  char text[kBbsNameLimit];
  size_t length = 0;
  bool read = false;  // false: the file had ended
  int number = 0;     // of the read, from 1
  int physical = 0;   // the line of the file it starts on, from 1
};

// The reads so far, and the first line that filled its limit without its
// line end: that only shifts the lines after it when more text follows, so
// it is counted once the next read finds some. Its own odd value waits as
// well: a line the shift cut is told by the shift's warning.
struct ConfigReads {
  DosTextReader& reader;
  ListerConfig& config;
  int count = 0;
  int physical = 1;
  int cut = 0;  // the number of the last read when it stopped at its limit
  size_t cut_max = 0;
  int overlong = 0;
  size_t overlong_max = 0;
  bool odd_waits = false;
  ConfigOddLine waiting{};
};

void tell_odd_line(ListerConfig& config, const ConfigOddLine& odd) {
  if (config.odd_lines.size() < kMaxToldConfigLines)
    config.odd_lines.push_back(odd);
  else
    ++config.more_odd_lines;
}

// The first read: a UTF-8 byte-order mark at the start, which no DOS file
// holds but editors on Windows put there, is skipped, and line 1 is read
// from the byte after it with its whole limit. (The mark holds no CR or
// Ctrl-Z, so the reads see it as it stands.)
size_t read_first(ConfigReads& reads, char* out, size_t limit) {
  size_t n = dos_text_read(reads.reader, out, limit);
  if (std::string_view(out, n).substr(0, kByteOrderMark.size()) !=
      kByteOrderMark)
    return n;
  reads.config.byte_order_mark = true;
  bool full = n == limit && out[n - 1] != '\n';
  n -= kByteOrderMark.size();
  std::memmove(out, out + kByteOrderMark.size(), n);
  if (full) n += dos_text_read(reads.reader, out + n, kByteOrderMark.size());
  return n;
}

ConfigLine read_line(ConfigReads& reads, size_t limit) {
  ConfigLine line;
  line.length = reads.count == 0
                    ? read_first(reads, line.text, limit)
                    : dos_text_read(reads.reader, line.text, limit);
  line.read = line.length > 0;
  line.number = ++reads.count;
  line.physical = reads.physical;
  bool shifts = reads.cut != 0 && line.read && reads.overlong == 0;
  if (shifts) {
    reads.overlong = reads.cut;
    reads.overlong_max = reads.cut_max;
  }
  if (reads.odd_waits && !shifts) tell_odd_line(reads.config, reads.waiting);
  reads.odd_waits = false;
  reads.cut = 0;
  if (line.length == limit && line.text[limit - 1] != '\n') {
    reads.cut = reads.count;
    reads.cut_max = limit - 1;
  }
  if (line.read && line.text[line.length - 1] == '\n') {
    --line.length;
    ++reads.physical;
  }
  return line;
}

// A line's value ends at a NUL, as the DOS program's text does; the bytes
// after it were still read, so the next line starts where it did.
std::string_view value_of(const ConfigLine& line) {
  const void* nul = std::memchr(line.text, '\0', line.length);
  size_t n =
      nul != nullptr
          ? static_cast<size_t>(static_cast<const char*>(nul) - line.text)
          : line.length;
  return {line.text, n};
}

int16_t number_of(std::string_view v) { return read_int16(v.data(), v.size()); }

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && is_blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && is_blank(v.back())) v.remove_suffix(1);
  return v;
}

// An optional sign and digits, blanks around them: what the line means.
bool is_number(std::string_view v) {
  v = trimmed(v);
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) v.remove_prefix(1);
  if (v.empty()) return false;
  for (char c : v)
    if (c < '0' || c > '9') return false;
  return true;
}

// Notes a line whose value is not what its place takes. A line after a
// shift is out of place, which the shift's warning already says.
void note_odd(ConfigReads& reads, const ConfigLine& line, bool window) {
  if (reads.overlong != 0) return;
  ConfigOddLine odd;
  odd.line = line.physical;
  odd.window = window;
  odd.missing = !line.read;
  odd.text = value_of(line);
  if (reads.cut == line.number) {
    reads.odd_waits = true;
    reads.waiting = std::move(odd);
  } else {
    tell_odd_line(reads.config, odd);
  }
}

bool is_excludable(int area) { return area >= 1 && area <= kMaxExcludableArea; }

std::string days_text(int days) {
  return std::to_string(days) + (days == 1 || days == -1 ? " day" : " days");
}

std::string window_use(int days, bool window_from_days) {
  return window_from_days ? "the window comes from --days"
                          : "the window is read as " + days_text(days);
}

std::string odd_line_text(const std::string& path, const ConfigOddLine& odd,
                          bool window_from_days) {
  int n = number_of(odd.text);
  if (odd.missing)
    return "kova: warning: " + path + " ends before line " +
           std::to_string(kWindowLine) + ", the number of days; " +
           window_use(0, window_from_days) + "\n";
  std::string text = "kova: warning: line " + std::to_string(odd.line) +
                     " of " + path + " is ";
  if (odd.window)
    return text + "\"" + stderr_dos_text(odd.text) +
           "\", not a number of days; " + window_use(n, window_from_days) +
           "\n";
  if (is_number(odd.text))
    return text + std::to_string(n) +
           ": only areas 1 to 255 can be left out here (--exclude takes "
           "any)\n";
  return text + "\"" + stderr_dos_text(odd.text) + "\", not an area number; " +
         (is_excludable(n) ? "it leaves area " + std::to_string(n) + " out"
                           : std::string("it leaves no area out")) +
         "\n";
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
  ConfigReads reads{reader, config};
  ConfigLine directory = read_line(reads, kDirectoryLimit);
  config.bbs_directory = value_of(directory);
  config.bbs_name = value_of(read_line(reads, kBbsNameLimit));
  read_line(reads, kLine3Limit);
  ConfigLine window = read_line(reads, kWindowLimit);
  config.window_days = number_of(value_of(window));
  if (!is_number(value_of(window))) note_odd(reads, window, true);
  read_line(reads, kLine5Limit);
  for (;;) {
    ConfigLine line = read_line(reads, kExclusionLimit);
    if (!line.read) break;
    if (line.length == 0) continue;
    std::string_view value = value_of(line);
    int16_t area = number_of(value);
    if (is_excludable(area)) config.excluded[static_cast<size_t>(area)] = true;
    // A blank line is no exclusion, as an empty one.
    if (!trimmed(value).empty() && (!is_number(value) || !is_excludable(area)))
      note_odd(reads, line, false);
  }
  config.overlong_line = reads.overlong;
  config.overlong_line_max = reads.overlong_max;
  return config;
}

std::string config_warnings_text(const std::string& config_path,
                                 const ListerConfig& config,
                                 bool window_from_days) {
  std::string path = stderr_host_text(config_path);
  std::string text;
  if (config.byte_order_mark)
    text += "kova: warning: " + path +
            " starts with a UTF-8 byte-order mark, which is skipped\n";
  if (config.overlong_line != 0)
    text += config_overlong_line_text(config_path, config, window_from_days);
  for (const ConfigOddLine& odd : config.odd_lines)
    text += odd_line_text(path, odd, window_from_days);
  if (config.more_odd_lines > 0)
    text += "kova: warning: " + path + " has " +
            std::to_string(config.more_odd_lines) + " more " +
            (config.more_odd_lines == 1 ? "line" : "lines") + " like these\n";
  return text;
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
    text += "; the window is read as " + days_text(config.window_days);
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
  return area >= 1 && area <= kMaxExcludableArea &&
         config.excluded[static_cast<size_t>(area)];
}
