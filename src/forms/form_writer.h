// The way out of a form other than kova.lst: bytes through a buffer to a
// descriptor, the first failed write remembered; and the one rule by which
// CP437 text becomes UTF-8 in every form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "listing/listing_forms.h"
#include "listing/listing_writer.h"

// The fuzz build's is small, so that its short inputs fill it many times.
#ifndef KOVA_FORM_BUFFER_SIZE
#define KOVA_FORM_BUFFER_SIZE (64 * 1024)
#endif
constexpr size_t kFormBufferSize = KOVA_FORM_BUFFER_SIZE;

struct FormWriter {
  int fd = -1;  // not owned: the output's file, or standard output
  std::unique_ptr<char[]> buf = std::make_unique<char[]>(kFormBufferSize);
  size_t used = 0;
  int error = 0;  // errno of the first failed write
  // An output's file goes to the disk as it grows, so that the commit's
  // fsync finds most of it written; a scratch file of the form's, never.
  bool to_disk = true;
  uint64_t sent = 0, sent_at_writeback = 0;
};

void form_put_slow(FormWriter& w, std::string_view bytes);
// Inline for the short pieces the forms are made of.
inline void form_put(FormWriter& w, std::string_view bytes) {
  if (bytes.size() > kFormBufferSize - w.used) return form_put_slow(w, bytes);
  // An empty view's data may be null, which memcpy must not be given.
  if (!bytes.empty())
    std::memcpy(w.buf.get() + w.used, bytes.data(), bytes.size());
  w.used += bytes.size();
}
// Sends what the buffer holds; the errno of the first failed write, or 0.
int form_flush(FormWriter& w);
// A literal, its length known to the compiler.
template <size_t N>
inline void form_put_literal(FormWriter& w, const char (&text)[N]) {
  if (N - 1 > kFormBufferSize - w.used) return form_put_slow(w, {text, N - 1});
  std::memcpy(w.buf.get() + w.used, text, N - 1);
  w.used += N - 1;
}
inline void form_put_char(FormWriter& w, char c) {
  if (w.used == kFormBufferSize) form_flush(w);
  w.buf[w.used++] = c;
}

// Writing in place: room for `n` more bytes (at most kFormRoomMost) at the
// returned place, what the buffer holds sent first where they would not
// fit; form_done then takes the bytes written there up to `end`.
constexpr size_t kFormRoomMost = kFormBufferSize < 256 ? kFormBufferSize : 256;
inline char* form_room(FormWriter& w, size_t n) {
  if (kFormBufferSize - w.used < n) form_flush(w);
  return w.buf.get() + w.used;
}
inline void form_done(FormWriter& w, const char* end) {
  w.used = static_cast<size_t>(end - w.buf.get());
}
// Bytes at `p`; the place after them.
inline char* put_bytes(char* p, std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p + bytes.size();
}
// A literal, its length known to the compiler.
template <size_t N>
inline char* put_literal(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}
// How many decimal digits `n` has.
int digit_count(uint64_t n);
// The decimal digits of `n` (at most 20 bytes).
char* put_digits(char* p, uint64_t n);
// Those of a count of any size (at most 40 bytes).
char* put_wide_digits(char* p, WideCount n);

// What the forms are told beyond the listing: where the files, the page
// and the feed are, and when the run is.
struct FormSettings {
  std::string link_prefix;  // --link-prefix, or empty
  std::string site;         // --site: the feed's id, the base of its links
  std::string host;         // the site's host, for the entries' tag: ids
  std::string feed_name;    // the feed's file name; empty on a stream
  std::string html_name;    // the page's file name when one is written
  int64_t now = 0;          // the run's time, seconds since the epoch
};

// The one factory of the forms: a `State` made with new, writing to `fd`
// through its `out`. Its events are the functions `header`, `area_start`,
// `form_line`, `area_end` and `grand_totals` that take a `State&` first,
// found beside the state type (in its file's own namespace). A form may
// also have `set_up` (it is handed the settings), `area_not_read` (it shows
// the areas whose lists could not be read) and `form_finish` (it puts its
// output together at the end); else it finishes by sending what it holds.
// One that writes through more than `out` has `form_write_error`.
// Every form is released alike.
template <class State>
Form make_form(int fd, const FormSettings& settings = {}) {
  auto* state = new State;
  state->out.fd = fd;
  if constexpr (requires(State & st) { set_up(st, settings); })
    set_up(*state, settings);
  Form f;
  f.state = state;
  f.header = [](void* s, const ListingInputs& inputs) {
    header(*static_cast<State*>(s), inputs);
  };
  f.area_start = [](void* s, long area_number, const AreaRecord& area) {
    area_start(*static_cast<State*>(s), area_number, area);
  };
  f.line = [](void* s, const FormLine& line) {
    form_line(*static_cast<State*>(s), line);
  };
  f.area_end = [](void* s, const FormTotals& totals) {
    area_end(*static_cast<State*>(s), totals);
  };
  if constexpr (requires(State & st, const AreaRecord& area) {
                  area_not_read(st, 1L, area, std::string_view());
                })
    f.area_not_read = [](void* s, long area_number, const AreaRecord& area,
                         std::string_view reason) {
      area_not_read(*static_cast<State*>(s), area_number, area, reason);
    };
  f.grand_totals = [](void* s, const FormTotals& totals) {
    grand_totals(*static_cast<State*>(s), totals);
  };
  if constexpr (requires(State & st) { form_finish(st); })
    f.finish = [](void* s) { return form_finish(*static_cast<State*>(s)); };
  else
    f.finish = [](void* s) { return form_flush(static_cast<State*>(s)->out); };
  if constexpr (requires(State & st) { form_write_error(st); })
    f.write_error = [](void* s) {
      return form_write_error(*static_cast<State*>(s));
    };
  else
    f.write_error = [](void* s) { return static_cast<State*>(s)->out.error; };
  f.release = [](void* s) { delete static_cast<State*>(s); };
  return f;
}

// Whether any of the eight bytes of `w` may need an escape in markup: '&',
// '<', '>', '"' or a byte below 0x20. Or-ing in 0x04 makes '&' of '"', and
// 0x02 makes '>' of '<'.
inline bool word_may_need_markup_escape(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kTops = 0x8080808080808080;
  const uint64_t amp = (w | (kOnes * 0x04)) ^ (kOnes * '&');
  const uint64_t gt = (w | (kOnes * 0x02)) ^ (kOnes * '>');
  return (((amp - kOnes) & ~amp) | ((gt - kOnes) & ~gt) |
          ((w - kOnes * 0x20) & ~w)) &
         kTops;
}
// The length of the run at the start of `text` that holds none of those
// bytes, found eight bytes at a time; the run may stop short of the first
// byte to escape, never past it.
inline size_t markup_plain_run(std::string_view text) {
  size_t i = 0;
  for (uint64_t w; text.size() - i >= 8 && (std::memcpy(&w, text.data() + i, 8),
                                            !word_may_need_markup_escape(w));)
    i += 8;
  return i;
}

// Whether all eight bytes of `w` are plain ASCII, 0x20 to 0x7E, which
// CP437 and UTF-8 share. A byte below 0x20 borrows from its top bit, 0x7F
// and up set it; the lowest such byte always shows, whatever those above
// it carry or borrow.
inline bool word_is_plain(uint64_t w) {
  constexpr uint64_t kSpaces = 0x2020202020202020;
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kTops = 0x8080808080808080;
  return (((w - kSpaces) | (w + kOnes) | w) & kTops) == 0;
}

// How a form writes each CP437 byte: its UTF-8 (as append_form_utf8
// gives it), with the form's escapes. At most kFormByteMost bytes.
struct FormByte {
  char text[7];
  unsigned char length;
};
static_assert(sizeof(FormByte) == 8);
constexpr size_t kFormByteMost = 6;  // "&quot;"
enum class FormEscapes {
  kNone,    // UTF-8 only
  kMarkup,  // '&', '<', '>' and '"' as &amp; &lt; &gt; &quot;
  kJson,    // '"', '\\' and TAB as a JSON string has them
};
const FormByte* form_bytes(FormEscapes escapes);  // 256 of them

// Whether all eight bytes of `w` go into the form as they are.
template <FormEscapes E>
inline bool word_passes(uint64_t w) {
  if constexpr (E == FormEscapes::kNone) {
    return word_is_plain(w);
  } else if constexpr (E == FormEscapes::kMarkup) {
    return word_is_plain(w) && !word_may_need_markup_escape(w);
  } else {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kTops = 0x8080808080808080;
    // Plain bytes borrow from no top bit: a zero shows exactly.
    const uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
    return word_is_plain(w) &&
           ((((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) &
            kTops) == 0;
  }
}

// `n` CP437 bytes as the form writes them, at `p`, which has room for
// kFormByteMost * n + 8 bytes: eight plain bytes go across at a time, any
// other byte through the table. The place after them.
template <FormEscapes E>
inline char* put_form_text(char* p, const char* s, size_t n,
                           const FormByte* bytes) {
  auto one = [&p, bytes](char c) {
    const FormByte& b = bytes[static_cast<unsigned char>(c)];
    std::memcpy(p, &b, 8);
    p += b.length;
  };
  const char* const end = s + n;
  for (uint64_t w; end - s >= 8; s += 8) {
    std::memcpy(&w, s, 8);
    if (word_passes<E>(w)) {
      std::memcpy(p, &w, 8);
      p += 8;
    } else {
      for (int i = 0; i < 8; ++i) one(s[i]);
    }
  }
  if (s == end) return p;
  const auto tail = static_cast<size_t>(end - s);
  if (n >= 8) {
    // The last bytes, read with the seven before them as one word: the
    // word's first bytes are let go of and blanks put in their place.
    uint64_t w;
    std::memcpy(&w, end - 8, 8);
    w = w >> (8 * (8 - tail)) | uint64_t{0x2020202020202020} << (8 * tail);
    if (word_passes<E>(w)) {
      std::memcpy(p, &w, 8);
      return p + tail;
    }
  }
  for (; s != end; ++s) one(*s);
  return p;
}
// The same for text of any length, into the form's buffer.
template <FormEscapes E>
void form_put_text(FormWriter& w, std::string_view cp437,
                   const FormByte* bytes) {
  constexpr size_t kRoom =
      kFormBufferSize < 24 * 1024 + 8 ? kFormBufferSize : 24 * 1024 + 8;
  constexpr size_t kPiece = (kRoom - 8) / kFormByteMost;
  while (!cp437.empty()) {
    const size_t n = cp437.size() < kPiece ? cp437.size() : kPiece;
    char* p = form_room(w, kFormByteMost * n + 8);
    form_done(w, put_form_text<E>(p, cp437.data(), n, bytes));
    cp437.remove_prefix(n);
  }
}

// The same onto the end of a string.
template <FormEscapes E>
void append_form_text(std::string& out, std::string_view cp437,
                      const FormByte* bytes) {
  const size_t at = out.size();
  out.resize(at + kFormByteMost * cp437.size() + 8);
  const char* end =
      put_form_text<E>(out.data() + at, cp437.data(), cp437.size(), bytes);
  out.resize(static_cast<size_t>(end - out.data()));
}

// The UTF-8 that append_form_utf8 gives one CP437 byte.
std::string_view form_utf8_of(unsigned char b);

// CP437 to UTF-8 as the forms show it: 0x20 to 0xFF through the code
// page's table (0x7F as the house glyph), TAB kept, every other byte below
// 0x20 as its glyph, so that no control byte reaches a form.
void append_form_utf8(std::string& out, std::string_view cp437);
// The same, with '&', '<', '>' and '"' as the references that HTML and XML
// share (&amp; &lt; &gt; &quot;).
void append_form_utf8_escaped(std::string& out, std::string_view cp437);
