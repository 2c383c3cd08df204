// CP437 bytes shown on a terminal: the UTF-8 form of every byte, or an ASCII
// stand-in when the terminal's character set is not UTF-8.
#pragma once

#include <cstdint>

// True when the locale's character set is UTF-8 (setlocale is called once).
bool locale_is_utf8();
// A NUL-terminated text for byte b; 0x00 and 0xFF show as a blank.
const char* cp437_to_utf8(uint8_t b);
const char* cp437_to_ascii(uint8_t b);
