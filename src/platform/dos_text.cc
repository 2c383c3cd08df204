#include "platform/dos_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kCtrlZ = 26;

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Non-zero when some byte of v is zero (and exact about whether one is).
inline uint64_t zero_byte_mask(uint64_t v) { return (v - kOnes) & ~v & kHighs; }

// Index of the first CR, LF or Ctrl-Z in p[0, n), or n. Sixteen or eight
// bytes a step: text lines are long runs of ordinary bytes.
size_t find_special(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // One test a block for "some byte below 32", then the exact test on it:
  // tabs and other control bytes are rare in these files.
  const __m128i below_32 = _mm_set1_epi8(31);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned bits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, below_32), v)));
    while (bits != 0) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(bits));
      char c = p[at];
      if (c == kLF || c == kCR || c == kCtrlZ) return at;
      bits &= bits - 1;
    }
  }
#endif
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
      r.came_short = r.end < r.cap;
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
    if (c == kCR) {
      // Dropped, and not counted against the limit. CR LF is the usual line
      // end: take its LF at once rather than go round again.
      if (r.pos < r.end && p[run + 1] == kLF) {
        ++r.pos;
        out[n++] = kLF;
        break;
      }
      continue;
    }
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

const char* dos_text_line_exact(DosTextReader& r, char* scratch, size_t limit,
                                size_t& n) {
  // Most reads lie whole in the block: hand them out where they stand, a
  // CR LF end turned into the LF in place.
  const char* p = r.buf + r.pos;
  size_t avail = r.end - r.pos;
  size_t room = avail < limit ? avail : limit;
  size_t run = find_special(p, room);
  if (run < room) {
    char c = p[run];
    if (c == kLF) {
      r.pos += run + 1;
      n = run + 1;
      return p;
    }
    if (c == kCR && run + 1 < avail && p[run + 1] == kLF) {
      r.buf[r.pos + run] = kLF;
      r.pos += run + 2;
      n = run + 1;
      return p;
    }
  } else if (room == limit) {
    r.pos += limit;
    n = limit;
    return p;
  }
  n = dos_text_read(r, scratch, limit);
  return scratch;
}
