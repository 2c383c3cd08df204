/*
 * Builds the --help text as one string: a fixed header, an option list made from the table, and a
 * fixed footer. help_options_text goes over the table twice, first to find the widest names, then
 * to write each entry with its description starting in the common column, where append_wrapped
 * breaks it into lines. Header and footer carry their own line breaks and are not wrapped, so an
 * edit there has to keep the width by hand.
 */
#include "run/help_text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "product.h"
#include "run/options.h"

namespace {

constexpr size_t kWidth = 79;

std::string names_of(const OptionSpec& o) {
  // Four blanks take the place of "-h, ", so that the long names line up whether or not an option
  // has a short one.
  std::string s = o.short_name != 0 ? std::string("-") + o.short_name + ", "
                                    : std::string("    ");
  s += std::string("--") + o.name;
  if (o.value_name != nullptr) s += std::string("=") + o.value_name;
  return s;
}

// Appends `text` word by word; lines after the first start at `column`.
void append_wrapped(std::string& out, std::string_view text, size_t column,
                    size_t at) {
  // An empty text appends nothing, not even the line end, so each option needs some help text.
  while (!text.empty()) {
    // Both are unsigned: without the test, a start beyond column 79 would wrap to a huge room. A
    // start at 30 leaves 49.
    size_t room = kWidth > at ? kWidth - at : 0;
    size_t cut = text.size();
    if (cut > room) {
      // A blank at index `room` itself still counts: with room for 49, a cut at 49 fills the line
      // exactly.
      size_t blank = text.rfind(' ', room);
      // A word longer than the room is not split; it runs past the width up to the next blank or
      // the end.
      cut = blank == std::string_view::npos || blank == 0 ? text.find(' ')
                                                          : blank;
      if (cut == std::string_view::npos) cut = text.size();
    }
    out += text.substr(0, cut);
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    out += '\n';
    // Indents only when more text follows, so the next entry starts at the left edge.
    if (!text.empty()) {
      out += std::string(column, ' ');
      at = column;
    }
  }
}

}  // namespace

std::string help_header(const char* version) {
  // GNU's order, which help2man reads: the usage lines, then what the
  // program does.
  std::string t =
      "Usage: kova [OPTION]... CFG_FILE [/b]\n"
      "  or:  kova --help | --version\n"
      "Writes kova.lst, the new-files listing of a Velmor BBS, in the "
      "current\n"
      "directory: the files of each file area dated within the last N "
      "days.\n"
      "\n";
  t += std::string(kProductName) + " " + version + " " + kMakersNotice + "\n";
  t += "\n"
       "CFG_FILE is the configuration file, a Linux path. /b (or /B) "
       "draws the\n"
       "status box with the cursor shown, as the BIOS does.\n"
       "\n";
  return t;
}

std::string help_options_text(std::span<const OptionSpec> options) {
  size_t widest = 0;
  for (const OptionSpec& o : options)
    widest = std::max(widest, names_of(o).size());
  // GNU's layout: two blanks, the names, at least two blanks, the text.
  size_t column = 2 + widest + 2;
  std::string t = "Options:\n";
  for (const OptionSpec& o : options) {
    std::string names = names_of(o);
    // Pads by widest - names.size() + 2, which cannot go below 2. With a widest of 20 the column
    // is 24, and names of 10 characters get 12 blanks.
    t += "  " + names + std::string(column - 2 - names.size(), ' ');
    append_wrapped(t, o.help, column, column);
  }
  t += "\n";
  return t;
}

std::string help_footer() {
  return "DOS paths in the BBS data (C:\\BBS\\FILES\\...) are mapped onto "
         "this host:\n"
         "  C: is the folder named by KOVA_DRIVE_C (D: by KOVA_DRIVE_D, and so "
         "on);\n"
         "  unset or empty means /. A path with no drive that starts with \\ "
         "is on C:.\n"
         "  Each name is used as written when it exists, else the name in "
         "that folder\n"
         "  that matches it ignoring case and encoding (CP437 or UTF-8).\n"
         "\n"
         "Examples:\n"
         "  kova /srv/bbs/KOVA.CFG\n"
         "  KOVA_DRIVE_C=/srv/dosemu/drive_c kova "
         "/srv/dosemu/drive_c/BBS/KOVA.CFG\n"
         "  kova --days 1 --html /var/www/bbs/new.html /srv/bbs/KOVA.CFG\n"
         "\n"
         "Exit status:\n"
         "  0  the listing was written (a missing file list is reported, not "
         "fatal)\n"
         "  1  a bad command line; the configuration file or the file-area "
         "file\n"
         "     cannot be opened; kova.lst or another output cannot be "
         "created or\n"
         "     written\n"
         "\n"
         "The manual tells the rest: man kova\n";
}

std::string help_text(const char* version,
                      std::span<const OptionSpec> options) {
  return help_header(version) + help_options_text(options) + help_footer();
}
