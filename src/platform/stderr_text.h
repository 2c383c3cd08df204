// Text on its way to standard error, where a control byte would act on the
// reader's terminal instead of showing: DOS text from the BBS data and host
// text (paths, reasons) each made safe and readable.
#pragma once

#include <string>
#include <string_view>

// The one rule for bytes that reach standard error as they are. In a UTF-8
// locale: valid UTF-8 stays, and each byte that is not part of it, each C0
// control, DEL and each C1 control (U+0080 to U+009F) is '?'. In any other
// locale: 0x00-0x1F, 0x7F and 0x80-0x9F are '?', the rest stays.
std::string stderr_clean_text(std::string_view bytes, bool utf8_locale);
// Host text for the locale the environment names.
std::string stderr_host_text(std::string_view host);
// CP437 bytes: in a UTF-8 locale each byte as the screen's glyph (0x9A is
// Ü, 0x1B is ←); in any other, cleaned as above.
std::string stderr_dos_text(std::string_view cp437, bool utf8_locale);
// The same for the locale the environment names.
std::string stderr_dos_text(std::string_view cp437);
