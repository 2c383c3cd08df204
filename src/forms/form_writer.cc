/*
 * Turns CP437 bytes and counts into the bytes of a form and sends them to a descriptor through a
 * fixed buffer. One UTF-8 table, built on first use, feeds both the string appenders and the
 * tables that form_bytes hands to the header's inline copiers. Pieces too big for the room left go
 * through form_put_slow, which fills the buffer and calls form_flush. The first write error stays
 * in the writer and stops later writes, so callers may go on putting and look at the error at the
 * end.
 */
#include "forms/form_writer.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/files.h"

namespace {

// The texts are not terminated: an entry is read by its length, and has room for at most 4 bytes.
struct Utf8Table {
  char text[256][4] = {};
  unsigned char length[256] = {};
};

Utf8Table make_table() {
  Utf8Table t;
  for (int b = 0; b < 256; ++b) {
    const char* s = cp437_to_utf8(static_cast<uint8_t>(b));
    if (b == '\t') s = "\t";
    // The screen shows 0xFF blank; the code page has it as a no-break space.
    if (b == 0xFF) s = "\xC2\xA0";
    size_t n = std::strlen(s);
    std::memcpy(t.text[b], s, n);
    t.length[b] = static_cast<unsigned char>(n);
  }
  return t;
}

const Utf8Table& table() {
  static const Utf8Table t = make_table();
  return t;
}

// At most 7 bytes of text fit. The rest is zeroed, since put_form_text copies all 8 bytes of an
// entry and then moves on by its length alone.
FormByte byte_of(std::string_view text) {
  FormByte b{};
  std::memcpy(b.text, text.data(), text.size());
  b.length = static_cast<unsigned char>(text.size());
  return b;
}

// Indexed by FormEscapes, so a new value there needs a further row here.
struct FormByteTables {
  FormByte of[3][256];
};

FormByteTables make_byte_tables() {
  const Utf8Table& t = table();
  FormByteTables tables;
  for (auto& bytes : tables.of)
    for (int b = 0; b < 256; ++b) bytes[b] = byte_of({t.text[b], t.length[b]});
  FormByte* markup = tables.of[static_cast<int>(FormEscapes::kMarkup)];
  markup[static_cast<unsigned char>('&')] = byte_of("&amp;");
  markup[static_cast<unsigned char>('<')] = byte_of("&lt;");
  markup[static_cast<unsigned char>('>')] = byte_of("&gt;");
  markup[static_cast<unsigned char>('"')] = byte_of("&quot;");
  // TAB has an entry because make_table keeps it raw, which a JSON string may not hold.
  FormByte* json = tables.of[static_cast<int>(FormEscapes::kJson)];
  json[static_cast<unsigned char>('"')] = byte_of("\\\"");
  json[static_cast<unsigned char>('\\')] = byte_of("\\\\");
  json[static_cast<unsigned char>('\t')] = byte_of("\\t");
  return tables;
}

}  // namespace

// Built on the first call and never changed after, so a form may keep the pointer.
const FormByte* form_bytes(FormEscapes escapes) {
  static const FormByteTables tables = make_byte_tables();
  return tables.of[static_cast<int>(escapes)];
}

int digit_count(uint64_t n) {
  static constexpr uint64_t kPowers[20] = {1,
                                           10,
                                           100,
                                           1000,
                                           10000,
                                           100000,
                                           1000000,
                                           10000000,
                                           100000000,
                                           1000000000,
                                           10000000000,
                                           100000000000,
                                           1000000000000,
                                           10000000000000,
                                           100000000000000,
                                           1000000000000000,
                                           10000000000000000,
                                           100000000000000000,
                                           1000000000000000000,
                                           10000000000000000000u};
  // From the bits it takes: 1233 / 4096 is a hair above log10(2).
  const int bits = 64 - __builtin_clzll(n | 1);
  const int digits = ((bits * 1233) >> 12) + 1;
  // The estimate is exact or one too high: 999 and 1000 both take 10 bits and give 4, but only 999
  // is below kPowers[3] and drops to 3. Zero counts as one bit and gives 1, which the first test
  // keeps from dropping to 0.
  return digits > 1 && n < kPowers[digits - 1] ? digits - 1 : digits;
}

// Fills from the back, two digits at a time, so the digit count must be exact: 12345 puts 45, then
// 23, then the lone 1. No terminator is written.
char* put_digits(char* p, uint64_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343"
      "53637383940414243444546474849505152535455565758596061626364656667686970"
      "7172737475767778798081828384858687888990919293949596979899";
  char* const end = p + digit_count(n);
  char* at = end;
  while (n >= 100) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * n, 2);
  } else {
    *--at = static_cast<char>('0' + n);
  }
  return end;
}

// The range is tested before the cast, which would cut a wider count short.
char* put_wide_digits(char* p, WideCount n) {
  if (n >= 0 && n <= static_cast<WideCount>(UINT64_MAX))
    return put_digits(p, static_cast<uint64_t>(n));
  return put_bytes(p, wide_digits(n).text());
}

// Flushes only when the buffer is full and bytes remain, so a piece that just fills it stays
// there. The loop ends even after a failed write, because form_flush empties the buffer
// regardless.
void form_put_slow(FormWriter& w, std::string_view bytes) {
  // An empty view's data may be null, which memcpy must not be given.
  while (!bytes.empty()) {
    if (w.used == kFormBufferSize) form_flush(w);
    size_t n = std::min(bytes.size(), kFormBufferSize - w.used);
    std::memcpy(w.buf.get() + w.used, bytes.data(), n);
    w.used += n;
    bytes.remove_prefix(n);
  }
}

// Every few MiB, a bound on what an fsync would have left to write.
constexpr uint64_t kWritebackEvery = 4 << 20;

int form_flush(FormWriter& w) {
  if (w.used != 0 && w.error == 0) {
    w.error = write_all_fd(w.fd, w.buf.get(), w.used);
    w.sent += w.used;
    // With full 64 KiB buffers this comes true at every 64th flush.
    if (w.to_disk && w.sent - w.sent_at_writeback >= kWritebackEvery) {
      start_writeback(w.fd);
      w.sent_at_writeback = w.sent;
    }
  }
  // Emptied after an error too: the bytes are dropped, and callers can count on having the room.
  w.used = 0;
  return w.error;
}

namespace {

bool is_plain(unsigned char b) { return b >= 0x20 && b < 0x7F; }

}  // namespace

std::string_view form_utf8_of(unsigned char b) {
  const Utf8Table& t = table();
  return {t.text[b], t.length[b]};
}

// Each turn takes a plain run, then the bytes up to the next plain one. Either may be empty but
// not both, so `p` always moves on.
void append_form_utf8(std::string& out, std::string_view cp437) {
  const Utf8Table& t = table();
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p != end) {
    // A run of plain ASCII goes in whole, found eight bytes at a time.
    const char* run = p;
    for (uint64_t w; end - p >= 8 && (std::memcpy(&w, p, 8), word_is_plain(w));)
      p += 8;
    while (p != end && is_plain(static_cast<unsigned char>(*p))) ++p;
    out.append(run, static_cast<size_t>(p - run));
    for (; p != end && !is_plain(static_cast<unsigned char>(*p)); ++p) {
      const auto b = static_cast<unsigned char>(*p);
      out.append(t.text[b], t.length[b]);
    }
  }
}

// The escapes are of plain ASCII bytes, which CP437 and UTF-8 share, so
// the text is made and escaped in one pass.
void append_form_utf8_escaped(std::string& out, std::string_view cp437) {
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p != end) {
    const char* run = p;
    for (uint64_t w;
         end - p >= 8 && (std::memcpy(&w, p, 8),
                          word_is_plain(w) && !word_may_need_markup_escape(w));)
      p += 8;
    // Fewer than eight bytes are left, or the next word holds a byte to change; this finds which
    // one.
    for (; p != end; ++p) {
      const auto b = static_cast<unsigned char>(*p);
      if (b < 0x20 || b >= 0x7F || b == '&' || b == '<' || b == '>' || b == '"')
        break;
    }
    out.append(run, static_cast<size_t>(p - run));
    for (; p != end; ++p) {
      const auto b = static_cast<unsigned char>(*p);
      if (b == '&')
        out += "&amp;";
      else if (b == '<')
        out += "&lt;";
      else if (b == '>')
        out += "&gt;";
      else if (b == '"')
        out += "&quot;";
      else if (b >= 0x20 && b < 0x7F)
        break;
      else
        out += form_utf8_of(b);
    }
  }
}
