#include "listing/listing_writer.h"

#include <cstring>

namespace {

void flush(ListingWriter& w) {
  if (w.used == 0) return;
  if (w.error == 0) w.error = write_all(w.file, w.buf, w.used);
  w.used = 0;
}

// Room for at least n more bytes.
void reserve(ListingWriter& w, size_t n) {
  if (sizeof w.buf - w.used < n) flush(w);
}

}  // namespace

void listing_put(ListingWriter& w, std::string_view text) {
  // Every LF leaves as CR LF; runs between them are copied whole.
  while (!text.empty()) {
    size_t lf = text.find('\n');
    size_t run = lf == std::string_view::npos ? text.size() : lf;
    while (run > 0) {
      reserve(w, 1);
      size_t n = std::min(run, sizeof w.buf - w.used);
      std::memcpy(w.buf + w.used, text.data(), n);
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

void listing_put_repeated(ListingWriter& w, char byte, size_t count) {
  while (count > 0) {
    reserve(w, 1);
    size_t n = std::min(count, sizeof w.buf - w.used);
    std::memset(w.buf + w.used, byte, n);
    w.used += n;
    count -= n;
  }
}

void listing_put_number(ListingWriter& w, int64_t n) {
  char digits[24];
  int len = 0;
  uint64_t v = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  do {
    digits[len++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  char text[24];
  size_t at = 0;
  if (n < 0) text[at++] = '-';
  while (len > 0) text[at++] = digits[--len];
  listing_put(w, std::string_view(text, at));
}

int listing_finish(ListingWriter& w) {
  flush(w);
  int closed = close_file(w.file);
  if (w.error == 0) w.error = closed;
  return w.error;
}

Outcome finish_or_report(ListingWriter& w, const std::string& path,
                         Progress& progress) {
  if (int err = listing_finish(w)) {
    progress.listing_unwritten(progress.sink, path, err);
    return Outcome::kFailed;
  }
  return Outcome::kDone;
}
