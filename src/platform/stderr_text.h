// Text on its way to standard error, where a control byte would act on the
// reader's terminal instead of showing: DOS text from the BBS data and host
// text (paths) each made safe and readable.
#pragma once

#include <string>
#include <string_view>

// CP437 bytes: in a UTF-8 locale each byte as the screen's glyph (0x9A is
// Ü, 0x1B is ←); in any other, C0 and C1 bytes and 0x7F as '?', 0xA0-0xFF
// unchanged.
std::string stderr_dos_text(std::string_view cp437, bool utf8_locale);
// The same for the locale the environment names.
std::string stderr_dos_text(std::string_view cp437);
// Host bytes as they are, but C0 bytes, 0x7F and the UTF-8 forms of the C1
// controls (C2 80 to C2 9F) each as '?'.
std::string stderr_host_text(std::string_view host);
