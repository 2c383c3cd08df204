#include "platform/dos_text.h"

#include <cerrno>

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kCtrlZ = 26;

// Fetches the next block; false at the end of the file or on an error.
bool fetch_block(DosTextReader& r, bool& failed) {
  failed = false;
  // A copy that failed is a reading lost: the rest of a stream that may
  // never end (/dev/zero) is not wanted.
  if (r.copy != nullptr && r.copy_error != 0) {
    r.ended = true;
    return false;
  }
  long got = read_some(*r.file, r.buf, r.cap);
  failed = got < 0;
  if (failed) r.read_error = errno;
  if (got <= 0) {
    r.ended = true;
    return false;
  }
  r.pos = 0;
  r.end = static_cast<size_t>(got);
  if (r.copy != nullptr && r.copy_error == 0)
    r.copy_error = write_all(*r.copy, r.buf, r.end);
  // A regular file's short block is its last: no read of it waits.
  r.came_short = r.end < r.cap && !r.file->regular;
  return true;
}

}  // namespace

void dos_text_start(DosTextReader& r, const FileHandle& f, char* buffer,
                    size_t capacity) {
  r.file = &f;
  r.buf = buffer;
  r.cap = capacity;
  r.pos = 0;
  r.end = 0;
  r.ended = false;
  r.came_short = false;
  r.copy = nullptr;
  r.copy_error = 0;
  r.read_error = 0;
}

void dos_text_start_read(DosTextReader& r, const FileHandle& f, char* buffer,
                         size_t length) {
  dos_text_start(r, f, buffer, length);
  r.end = length;
  r.ended = true;
}

bool dos_text_fill(DosTextReader& r) {
  if (r.pos < r.end) return true;
  bool failed = false;
  return !r.ended && fetch_block(r, failed);
}

size_t dos_text_read(DosTextReader& r, char* out, size_t limit) {
  size_t n = 0;
  while (n < limit) {
    if (r.pos == r.end) {
      bool failed = false;
      if (r.ended || !fetch_block(r, failed)) {
        // A line that an error cuts short is not handed on half read.
        return failed ? 0 : n;
      }
    }
    char c = r.buf[r.pos++];
    if (c == kCR) continue;  // dropped, and not counted against the limit
    if (c == kCtrlZ) {
      r.ended = true;
      r.pos = r.end;
      break;
    }
    out[n++] = c;
    if (c == kLF) break;  // the LF ends the read and stays in it
  }
  return n;
}
