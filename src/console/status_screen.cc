#include "console/status_screen.h"

#include <array>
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
  // One write where the row holds it.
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

namespace {

constexpr std::string_view kReadingLead = "Read ";

// The cells of the count's text, when it is at most `width`.
bool count_fits(int64_t lines, int width) {
  // "Lines : " and the digits; a negative count is never reckoned.
  static constexpr auto kTens = [] {
    std::array<int64_t, 19> tens{};  // 10 to the power of the index
    int64_t t = 1;
    for (int64_t& each : tens) {
      each = t;
      if (&each != &tens.back()) t *= 10;
    }
    return tens;
  }();
  const int digits = width - 8;
  if (digits < 1 || lines < 0) return false;
  return digits >= static_cast<int>(kTens.size()) ||
         lines < kTens[static_cast<size_t>(digits)];
}

void settle_rows(void* owner) {
  StatusScreen& s = *static_cast<StatusScreen*>(owner);
  Console& c = *s.console;
  StatusScreen::Held& h = s.held;
  if (h.message_wipe > 0)
    console_store_repeated(c, kMessageRow, kMessageCol, ' ',
                           static_cast<size_t>(h.message_wipe));
  if (h.reading_length >= 0)
    console_store(c, kMessageRow, kMessageCol, h.reading,
                  static_cast<size_t>(h.reading_length));
  if (h.detail_wipe > 0)
    console_store_repeated(c, kDetailRow, kMessageCol, ' ',
                           static_cast<size_t>(h.detail_wipe));
  int count_end = kMessageCol.value;
  if (h.count_held) {
    char text[32];
    const size_t n = format_line_count(text, h.count);
    console_store(c, kDetailRow, kMessageCol, text, n);
    count_end += static_cast<int>(n);
  }
  c.row = h.cursor_row;
  c.col = h.cursor_col >= 0 ? h.cursor_col : count_end;
  h.message_wipe = 0;
  h.reading_length = -1;
  h.detail_wipe = 0;
  h.count_held = false;
}

void hold(StatusScreen& s, Row row, int col) {
  s.held.cursor_row = row.value;
  s.held.cursor_col = col;
  Console& c = *s.console;
  c.settle = settle_rows;
  c.settle_owner = &s;
  console_hold(c);
}

// Out of line: its buffer would cost every held reading a stack frame.
[[gnu::noinline, gnu::cold]] void show_reading_now(
    StatusScreen& s, std::string_view file_list_path) {
  show_reading(s, kMessageRow, file_list_path);
}

}  // namespace

// Each holds what the rows would show after the writes held so far and
// this one. Where a count held would stick out past the next write, or a
// text past a wipe, the rows are stored first; a text that leaves its row
// is written at once.
void hold_reading(StatusScreen& s, std::string_view file_list_path) {
  StatusScreen::Held& h = s.held;
  const size_t n = kReadingLead.size() + file_list_path.size();
  if (n > static_cast<size_t>(kScreenCols - kMessageCol.value) ||
      std::memchr(file_list_path.data(), '\n', file_list_path.size()) !=
          nullptr) {
    show_reading_now(s, file_list_path);
    return;
  }
  const int length = static_cast<int>(n);
  // Over a longer text held, the end of that text stays, as on the row.
  std::memcpy(h.reading + kReadingLead.size(), file_list_path.data(),
              file_list_path.size());
  if (length > h.reading_length) h.reading_length = length;
  hold(s, kMessageRow, kMessageCol.value + length);
}

void hold_line_count(StatusScreen& s, int64_t lines) {
  StatusScreen::Held& h = s.held;
  if (h.count_held) [[likely]] {
    // Told again at the list's end: the same cells, the cursor after them.
    if (lines == h.count && h.cursor_col < 0) return;
    // A count no smaller covers every cell of the one before.
    if (!(h.count >= 0 && lines >= h.count)) console_settle(*s.console);
  }
  h.count_held = true;
  h.count = lines;
  hold(s, kDetailRow, -1);
}

void hold_wipe(StatusScreen& s, Row row, int width) {
  StatusScreen::Held& h = s.held;
  if (width < 0 || width > kScreenCols - kMessageCol.value) {
    wipe_row(s, row, width);
    return;
  }
  if (row.value == kMessageRow.value) {
    if (h.reading_length > width) console_settle(*s.console);
    h.reading_length = -1;
    if (width > h.message_wipe) h.message_wipe = width;
  } else if (row.value == kDetailRow.value) {
    if (h.count_held && !count_fits(h.count, width)) console_settle(*s.console);
    h.count_held = false;
    if (width > h.detail_wipe) h.detail_wipe = width;
  } else {
    wipe_row(s, row, width);
    return;
  }
  hold(s, row, kMessageCol.value + width);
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
