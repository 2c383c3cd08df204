// Text on its way to standard error, where a control byte would act on the
// reader's terminal instead of showing, and a byte the locale cannot show
// would garble a mail: DOS text from the BBS data and host text (paths,
// reasons) each made safe and readable.
#pragma once

#include <string>
#include <string_view>

// The one rule for host bytes that reach standard error. In a UTF-8 locale:
// valid UTF-8 stays, but each control (C0, DEL, C1), format character
// (bidirectional overrides and isolates, zero-width characters, the
// byte-order mark) and line or paragraph separator is '?', and so is each
// byte that is not part of valid UTF-8. In any other locale every byte
// written is printable ASCII: a whole UTF-8 sequence beyond ASCII is one
// '?', any other byte from 0x80 up and each control is '?'.
std::string stderr_clean_text(std::string_view bytes, bool utf8_locale);
// Host text for the locale the environment names.
std::string stderr_host_text(std::string_view host);
// CP437 bytes: in a UTF-8 locale each byte as the screen's glyph (0x9A is
// Ü, 0x1B is ←); in any other, ASCII: the frame and shade glyphs as the
// screen's stand-ins (+ - | #), the accented letters as their letter (0x9A
// is U), the controls and every other glyph as '?'.
std::string stderr_dos_text(std::string_view cp437, bool utf8_locale);
// The same for the locale the environment names.
std::string stderr_dos_text(std::string_view cp437);
