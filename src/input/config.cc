#include "input/config.h"

namespace {

// Read limits of the configuration lines, newline included.
constexpr size_t kDirectoryLimit = 19;
constexpr size_t kBbsNameLimit = 39;
constexpr size_t kLine3Limit = 9;
constexpr size_t kWindowLimit = 4;
constexpr size_t kLine5Limit = 4;
constexpr size_t kExclusionLimit = 4;

struct ConfigLine {
  char text[kBbsNameLimit];
  size_t length = 0;
  bool read = false;  // false: the file had ended
};

ConfigLine read_line(DosTextReader& reader, size_t limit) {
  ConfigLine line;
  line.length = dos_text_read(reader, line.text, limit);
  line.read = line.length > 0;
  if (line.read && line.text[line.length - 1] == '\n') --line.length;
  return line;
}

}  // namespace

ListerConfig read_config(DosTextReader& reader) {
  ListerConfig config;
  ConfigLine directory = read_line(reader, kDirectoryLimit);
  config.bbs_directory.assign(directory.text, directory.length);
  read_line(reader, kBbsNameLimit);
  read_line(reader, kLine3Limit);
  ConfigLine window = read_line(reader, kWindowLimit);
  config.window_days = read_int16(window.text, window.length);
  read_line(reader, kLine5Limit);
  for (;;) {
    ConfigLine line = read_line(reader, kExclusionLimit);
    if (!line.read) break;
    if (line.length == 0) continue;
    int16_t area = read_int16(line.text, line.length);
    if (area >= 1 && area <= kMaxExcludableArea) config.excluded[area] = true;
  }
  return config;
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
