#include "listing/listing_writer.h"

#include <cstring>

namespace {

void flush(ListingWriter& w) {
  if (w.used == 0) return;
  if (w.error == 0) w.error = write_all_fd(w.fd, w.buf.get(), w.used);
  w.used = 0;
}

// Room for at least n more bytes.
void reserve(ListingWriter& w, size_t n) {
  if (kListingBufferSize - w.used < n) flush(w);
}

}  // namespace

void listing_put(ListingWriter& w, std::string_view text) {
  // Every LF leaves as CR LF; runs between them are copied whole.
  while (!text.empty()) {
    size_t lf = text.find('\n');
    size_t run = lf == std::string_view::npos ? text.size() : lf;
    while (run > 0) {
      reserve(w, 1);
      size_t n = std::min(run, kListingBufferSize - w.used);
      std::memcpy(w.buf.get() + w.used, text.data(), n);
      w.used += n;
      text.remove_prefix(n);
      run -= n;
    }
    if (lf == std::string_view::npos) break;
    reserve(w, 2);
    w.buf[w.used++] = '\r';
    w.buf[w.used++] = '\n';
    text.remove_prefix(1);
  }
}

void listing_put_crlf(ListingWriter& w, std::string_view text) {
  if (kListingBufferSize - w.used >= text.size()) {
    std::memcpy(w.buf.get() + w.used, text.data(), text.size());
    w.used += text.size();
    return;
  }
  while (!text.empty()) {
    reserve(w, 1);
    size_t n = std::min(text.size(), kListingBufferSize - w.used);
    std::memcpy(w.buf.get() + w.used, text.data(), n);
    w.used += n;
    text.remove_prefix(n);
  }
}

std::string listing_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void listing_put_repeated(ListingWriter& w, char byte, size_t count) {
  while (count > 0) {
    reserve(w, 1);
    size_t n = std::min(count, kListingBufferSize - w.used);
    std::memset(w.buf.get() + w.used, byte, n);
    w.used += n;
    count -= n;
  }
}

// The magnitude of a WideCount, the most negative one too.
__extension__ typedef unsigned __int128 WideMagnitude;

WideDigits wide_digits(WideCount n) {
  WideDigits d;
  WideMagnitude v =
      n < 0 ? 0 - static_cast<WideMagnitude>(n) : static_cast<WideMagnitude>(n);
  // Past 64 bits a digit at a time the wide way; the rest, as nearly every
  // number is whole, the quick way.
  while (v > UINT64_MAX) {
    d.room[--d.at] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  uint64_t narrow = static_cast<uint64_t>(v);
  do {
    d.room[--d.at] = static_cast<char>('0' + static_cast<int>(narrow % 10));
    narrow /= 10;
  } while (narrow != 0);
  if (n < 0) d.room[--d.at] = '-';
  return d;
}

void listing_put_number(ListingWriter& w, WideCount n) {
  // Digits hold no line end.
  listing_put_crlf(w, wide_digits(n).text());
}

int listing_flush(ListingWriter& w) {
  flush(w);
  return w.error;
}
