#include "platform/dos_text.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kCtrlZ = 26;

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Non-zero when some byte of v is zero (and exact about whether one is).
inline uint64_t zero_byte_mask(uint64_t v) { return (v - kOnes) & ~v & kHighs; }

// Index of the first CR, LF or Ctrl-Z in p[0, n), or n. Eight bytes a step:
// text lines are long runs of ordinary bytes.
size_t find_special(const char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (zero_byte_mask(w ^ (kOnes * kLF)) | zero_byte_mask(w ^ (kOnes * kCR)) |
        zero_byte_mask(w ^ (kOnes * kCtrlZ)))
      break;
  }
  for (; i < n; ++i) {
    char c = p[i];
    if (c == kLF || c == kCR || c == kCtrlZ) return i;
  }
  return n;
}

bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

int16_t read_int16(const char* text, size_t n) {
  size_t i = 0;
  while (i < n && is_c_space(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;  // wraps as 16-bit arithmetic does
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

void dos_text_start(DosTextReader& r, const FileHandle& f, char* buffer,
                    size_t capacity) {
  r.file = &f;
  r.buf = buffer;
  r.cap = capacity;
  r.pos = 0;
  r.end = 0;
  r.ended = false;
}

size_t dos_text_read(DosTextReader& r, char* out, size_t limit) {
  size_t n = 0;
  while (n < limit) {
    if (r.pos == r.end) {
      if (r.ended) break;
      long got = read_some(*r.file, r.buf, r.cap);
      if (got < 0) {
        // A line that an error cuts short is not handed on half read.
        r.ended = true;
        return 0;
      }
      if (got == 0) {
        r.ended = true;
        break;
      }
      r.pos = 0;
      r.end = static_cast<size_t>(got);
    }
    const char* p = r.buf + r.pos;
    size_t room = r.end - r.pos;
    if (room > limit - n) room = limit - n;
    size_t run = find_special(p, room);
    std::memcpy(out + n, p, run);
    n += run;
    r.pos += run;
    if (run == room) continue;
    char c = p[run];
    ++r.pos;
    if (c == kCR) continue;  // dropped, and not counted against the limit
    if (c == kCtrlZ) {
      r.ended = true;
      r.pos = r.end;
      break;
    }
    out[n++] = kLF;  // the LF ends the read and stays in it
    break;
  }
  return n;
}
