// CP437 as a terminal shows it. Both tables are indexed by the byte.
#include "platform/cp437.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdlib>

namespace {

// The glyphs of the IBM PC's character ROM, control range included: on the
// DOS screen 0x01 is a face, not a control. 0x00 and 0xFF are blank glyphs.
// clang-format off
constexpr const char* kUtf8[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•",  // 0x00
    "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 0x08
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨",  // 0x10
    "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 0x18
    " ", "!", "\"", "#", "$", "%", "&", "'",  // 0x20
    "(", ")", "*", "+", ",", "-", ".", "/",  // 0x28
    "0", "1", "2", "3", "4", "5", "6", "7",  // 0x30
    "8", "9", ":", ";", "<", "=", ">", "?",  // 0x38
    "@", "A", "B", "C", "D", "E", "F", "G",  // 0x40
    "H", "I", "J", "K", "L", "M", "N", "O",  // 0x48
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 0x50
    "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 0x58
    "`", "a", "b", "c", "d", "e", "f", "g",  // 0x60
    "h", "i", "j", "k", "l", "m", "n", "o",  // 0x68
    "p", "q", "r", "s", "t", "u", "v", "w",  // 0x70
    "x", "y", "z", "{", "|", "}", "~", "⌂",  // 0x78
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç",  // 0x80
    "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 0x88
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù",  // 0x90
    "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 0x98
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º",  // 0xA0
    "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // 0xA8
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖",  // 0xB0
    "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // 0xB8
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟",  // 0xC0
    "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // 0xC8
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫",  // 0xD0
    "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // 0xD8
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ",  // 0xE0
    "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // 0xE8
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈",  // 0xF0
    "°", "∙", "·", "√", "ⁿ", "²", "■", " ",  // 0xF8
};
// clang-format on

struct AsciiTable {
  char text[256][2] = {};
};

constexpr bool in(int b, int low, int high) { return b >= low && b <= high; }

// What a terminal without UTF-8 can show: the frame as + - |, shades and
// blocks as #, other glyphs outside ASCII as ? and the control glyphs as .
constexpr AsciiTable make_ascii_table() {
  AsciiTable t;
  for (int b = 0; b < 256; ++b) {
    char c = '?';
    if (b == 0x00 || b == 0xFF)
      c = ' ';
    else if (in(b, 0x20, 0x7E))
      c = static_cast<char>(b);
    else if (b < 0x20 || b == 0x7F)
      c = '.';
    else if (b == 0xB3 || b == 0xBA)
      c = '|';
    else if (b == 0xC4 || b == 0xCD)
      c = '-';
    else if (in(b, 0xB4, 0xDA))
      c = '+';
    else if (in(b, 0xB0, 0xB2) || in(b, 0xDB, 0xDF) || b == 0xFE)
      c = '#';
    t.text[b][0] = c;
  }
  return t;
}

constexpr AsciiTable kAscii = make_ascii_table();

bool names_utf8(const char* codeset) {
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// A locale name such as "en_US.UTF-8" or "de_DE.utf8".
bool mentions_utf8(const char* name) {
  for (; *name != '\0'; ++name)
    if (strncasecmp(name, "UTF-8", 5) == 0 || strncasecmp(name, "UTF8", 4) == 0)
      return true;
  return false;
}

// The locale the environment asks for, as setlocale(LC_CTYPE, "") would
// pick it, without changing the program's own locale: everything else works
// on CP437 bytes and must not start treating them as UTF-8.
bool environment_is_utf8() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc != static_cast<locale_t>(0)) {
    bool utf8 = names_utf8(nl_langinfo_l(CODESET, loc));
    freelocale(loc);
    return utf8;
  }
  // A locale that is named but not installed: the name still tells what
  // the terminal speaks.
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return mentions_utf8(value);
  }
  return false;
}

}  // namespace

bool locale_is_utf8() {
  static const bool utf8 = environment_is_utf8();
  return utf8;
}

const char* cp437_to_utf8(uint8_t b) { return kUtf8[b]; }

const char* cp437_to_ascii(uint8_t b) { return kAscii.text[b]; }
