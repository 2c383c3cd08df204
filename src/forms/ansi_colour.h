// ANSI colour in a description, as DOS art writes it: ESC [ ... m with the
// 16 foreground colours (30-37, 90-97), bold (1, which brightens a colour
// as on DOS), normal (22), default colour (39) and reset (0 or nothing).
// Every other escape sequence is dropped: no form shows ESC as a glyph.
#pragma once

#include <string>
#include <string_view>

struct AnsiStyle {
  // ANSI order (black, red, green, yellow, blue, magenta, cyan, white),
  // then their bright forms: 0 to 15; -1 for none.
  int colour = -1;
  bool bold = false;
  bool operator==(const AnsiStyle&) const = default;
  bool plain() const { return colour < 0 && !bold; }
};

// The colour as it shows: bold lifts 0-7 to 8-15, as DOS does.
inline int shown_colour(const AnsiStyle& s) {
  return s.bold && s.colour >= 0 && s.colour < 8 ? s.colour + 8 : s.colour;
}

// Takes the next run of text from `rest`, the escapes before it applied to
// `style`. False when nothing but escapes was left.
bool next_ansi_run(std::string_view& rest, AnsiStyle& style,
                   std::string_view& run);
// The text without its escape sequences.
void append_without_escapes(std::string& out, std::string_view text);
