#include "forms/ansi_colour.h"

namespace {

constexpr char kEsc = '\x1B';

// Applies one SGR parameter list ("1;33", "" for a reset).
void apply_sgr(std::string_view params, AnsiStyle& style) {
  if (params.empty()) {
    style = {};
    return;
  }
  size_t at = 0;
  while (at <= params.size()) {
    size_t end = params.find(';', at);
    if (end == std::string_view::npos) end = params.size();
    int n = 0;
    bool number = end > at && end - at <= 4;
    for (size_t i = at; i < end && number; ++i) {
      if (params[i] < '0' || params[i] > '9') number = false;
      n = n * 10 + (params[i] - '0');
    }
    if (end == at) n = 0, number = true;  // an empty parameter is 0
    if (number) {
      if (n == 0)
        style = {};
      else if (n == 1)
        style.bold = true;
      else if (n == 22)
        style.bold = false;
      else if (n == 39)
        style.colour = -1;
      else if (n >= 30 && n <= 37)
        style.colour = n - 30;
      else if (n >= 90 && n <= 97)
        style.colour = n - 90 + 8;
    }
    at = end + 1;
  }
}

// Skips the escape sequence at the start of `rest` (which begins with
// ESC), applying it when it is SGR.
void take_escape(std::string_view& rest, AnsiStyle& style) {
  rest.remove_prefix(1);
  if (rest.empty()) return;
  if (rest.front() != '[') {
    // A two-byte escape (ESC and one byte of 0x40-0x7E); anything else
    // leaves its byte as text.
    if (rest.front() >= 0x40 && rest.front() <= 0x7E) rest.remove_prefix(1);
    return;
  }
  size_t at = 1;
  while (at < rest.size() && rest[at] >= 0x30 && rest[at] <= 0x3F) ++at;
  size_t params_end = at;
  while (at < rest.size() && rest[at] >= 0x20 && rest[at] <= 0x2F) ++at;
  if (at < rest.size() && rest[at] >= 0x40 && rest[at] <= 0x7E) {
    if (rest[at] == 'm' && params_end == at)
      apply_sgr(rest.substr(1, params_end - 1), style);
    ++at;
  }
  // A sequence cut short ends where its bytes stop fitting one.
  rest.remove_prefix(at);
}

}  // namespace

bool next_ansi_run(std::string_view& rest, AnsiStyle& style,
                   std::string_view& run) {
  while (!rest.empty() && rest.front() == kEsc) take_escape(rest, style);
  if (rest.empty()) return false;
  size_t end = rest.find(kEsc);
  if (end == std::string_view::npos) end = rest.size();
  run = rest.substr(0, end);
  rest.remove_prefix(end);
  return true;
}

void append_without_escapes(std::string& out, std::string_view text) {
  AnsiStyle style;
  std::string_view run;
  while (next_ansi_run(text, style, run)) out.append(run);
}
