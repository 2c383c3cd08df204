#include "console/status_screen.h"

#include <cstring>

#include "console/status_box.h"
#include "platform/file_errors.h"
#include "platform/signals.h"
#include "platform/std_streams.h"
#include "platform/terminal.h"

namespace {

constexpr uint16_t kBoxFill = 0x17FF;
constexpr uint8_t kFrameAttr = 0x07;
constexpr uint8_t kTextAttr = 0x17;

}  // namespace

void leave_box_standing(StatusScreen& s) {
  Console& c = *s.console;
  if (c.terminal == nullptr) return;
  if (!s.box_drawn) {
    terminal_restore(*c.terminal, -1);
    return;
  }
  console_flush(c);
  terminal_restore(*c.terminal, kBelowBoxRow);
}

void move_to(StatusScreen& s, Column col, Row row) {
  console_move(*s.console, row, col);
}

void open_status_screen(StatusScreen& s, const std::string& output_switch) {
  Console& c = *s.console;
  s.box_drawn = true;
  console_open(c);
  console_fill_box(c, kBoxFill, kBoxTop, kBoxLeft, kBoxBottom, kBoxRight);
  console_draw_box(c, 1, kFrameAttr, kBoxTop, kBoxLeft, kBoxBottom, kBoxRight);
  console_set_attr(c, kTextAttr);
  std::string lower = output_switch;
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (lower == "/b") console_use_bios(c);
}

void show_banner(StatusScreen& s, const char* version) {
  Console& c = *s.console;
  move_to(s, Column{26}, Row{2});
  console_printf(c, "%s %s", kProductName, kMakersNotice);
  move_to(s, Column{27}, Row{3});
  console_printf(c, "Velmor New Files listing");
  move_to(s, Column{72}, Row{2});
  console_printf(c, "%s", version);
}

void pause_seconds(StatusScreen& s, int16_t n) {
  // Nobody reads a pause in a log.
  if (s.headless) return;
  console_flush(*s.console);
  terminal_pause(*s.console->terminal, n);
}

void wipe_row(StatusScreen& s, Row row, int width) {
  move_to(s, kMessageCol, row);
  console_write_repeated(*s.console, ' ', static_cast<size_t>(width));
}

void show_reading(StatusScreen& s, Row row, std::string_view file_list_path) {
  move_to(s, kMessageCol, row);
  static constexpr std::string_view kLead = "Read ";
  // One write where the row holds it: shown for every list.
  char line[kScreenCols];
  if (file_list_path.size() <= sizeof line - kLead.size()) {
    std::memcpy(line, kLead.data(), kLead.size());
    std::memcpy(line + kLead.size(), file_list_path.data(),
                file_list_path.size());
    console_write(*s.console, line, kLead.size() + file_list_path.size());
    return;
  }
  console_write(*s.console, kLead.data(), kLead.size());
  console_write(*s.console, file_list_path.data(), file_list_path.size());
}

namespace {

// "Lines : " and the count in decimal, as printf's %lld writes it: its
// length. Made by hand: a board of many short lists shows a count for
// each.
size_t format_line_count(char (&out)[32], int64_t lines) {
  static constexpr char kLead[] = "Lines : ";
  std::memcpy(out, kLead, sizeof kLead - 1);
  size_t at = sizeof kLead - 1;
  uint64_t magnitude = static_cast<uint64_t>(lines);
  if (lines < 0) {
    out[at++] = '-';
    magnitude = 0 - magnitude;
  }
  char digits[20];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) out[at++] = digits[--n];
  return at;
}

}  // namespace

void show_line_count(StatusScreen& s, Row row, int64_t lines) {
  // After every line of every list: while nothing else has written since
  // the last count, the next count only redraws the digits that change,
  // and the same count again redraws nothing.
  Console& c = *s.console;
  const Column end{kMessageCol.value + static_cast<int>(s.count_length)};
  if (c.generation == s.count_generation && lines == s.count_value &&
      c.row == row.value && c.col == end.value)
    return;
  size_t first = 0;
  if (c.generation == s.count_generation && lines > 0 &&
      lines == s.count_value + 1) {
    size_t i = s.count_length;
    while (i > 8 && s.count_text[i - 1] == '9') s.count_text[--i] = '0';
    if (i > 8) {
      ++s.count_text[i - 1];
      first = i - 1;
    }
  }
  if (first == 0) s.count_length = format_line_count(s.count_text, lines);
  move_to(s, Column{kMessageCol.value + static_cast<int>(first)}, row);
  console_write(c, s.count_text + first, s.count_length - first);
  s.count_value = lines;
  s.count_generation = c.generation;
}

void show_missing_file_list(StatusScreen& s, Row row,
                            std::string_view area_directory) {
  move_to(s, kMessageCol, row);
  static constexpr std::string_view kLead = "Can't open Files.lst in ";
  console_write(*s.console, kLead.data(), kLead.size());
  console_write(*s.console, area_directory.data(), area_directory.size());
}

const char* open_failure_reason(int err) {
  switch (file_error_kind(err)) {
    case FileErrorKind::kNoPermission:
    case FileErrorKind::kIsDirectory:
      return "Bad Write permission";
    case FileErrorKind::kExists:
      return "File exists";
    case FileErrorKind::kNoHandles:
      return "No More Handle Available";
    case FileErrorKind::kNotFound:
      return "Path Not found";
    case FileErrorKind::kNone:
    case FileErrorKind::kOtherNames:
    case FileErrorKind::kOther:
      break;
  }
  return nullptr;
}

void show_open_error(StatusScreen& s, const std::string& path, bool with_reason,
                     int err) {
  Console& c = *s.console;
  move_to(s, kMessageCol, kMessageRow);
  console_printf(c, "Can't open %s", path.c_str());
  const char* reason = with_reason ? open_failure_reason(err) : nullptr;
  if (reason != nullptr) {
    move_to(s, kMessageCol, kDetailRow);
    console_printf(c, "%s", reason);
  }
}

void show_write_error(StatusScreen& s, const std::string& path) {
  move_to(s, kMessageCol, kMessageRow);
  console_printf(*s.console, "Can't write %s", path.c_str());
}

void close_status_screen(StatusScreen& s) {
  console_close(*s.console);
  clear_screen(*s.console);
}

void tell_problem(StatusScreen& s, const std::string& line) {
  if (s.headless) {
    write_stderr(line);
    return;
  }
  s.untold += line;
  signals_add_untold(line);  // for a signal that ends the run before then
}

void tell_waiting(StatusScreen& s, const std::string& line) {
  if (s.headless) {
    write_stderr(line);
    return;
  }
  std::string text = line.substr(line.starts_with("kova: ") ? 6 : 0);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.size() > static_cast<size_t>(kWideWipe))
    text.resize(static_cast<size_t>(kWideWipe));
  wipe_row(s, kDetailRow, kWideWipe);
  move_to(s, kMessageCol, kDetailRow);
  console_write(*s.console, text.data(), text.size());
  console_flush(*s.console);
}

void tell_untold_problems(StatusScreen& s) {
  write_stderr(s.untold);
  // After the write: a signal in between tells them twice, never not at all.
  signals_clear_untold();
  s.untold.clear();
}
