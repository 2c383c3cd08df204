// The block splitter, written once over a kernel that answers "where in
// these 64 bytes is a byte below 32" with one bit a byte (bit i for p[i]).
// Only the kernel files include this, each with its own kernel and its own
// instruction set; everything here has internal linkage, so that no copy
// built for one instruction set can stand in for another's at link time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos_text.h"

namespace {

constexpr size_t kLookBytes = 64;  // what one call of a kernel looks at

// Text lines are long runs of bytes from 32 up. The bytes below 32 are
// where every rule acts: LF ends a read, CR LF ends one as LF, a lone CR and
// Ctrl-Z are left to dos_text_read, and any other control byte is an
// ordinary character. A read with no line end is `limit` characters.
template <uint64_t (*LowBytes)(const char*)>
inline size_t split_block(DosTextReader& r, size_t limit, DosTextSpan* out,
                          size_t room) {
  char* const buf = r.buf;
  const size_t end = r.end;
  size_t start = r.pos;  // where the next read begins
  size_t count = 0;
  for (size_t base = start; base < end; base += kLookBytes) {
    uint64_t low;
    if (end - base >= kLookBytes) {
      low = LowBytes(buf + base);
    } else {
      // The block's last bytes, padded with ordinary ones: nothing past
      // its end is looked at.
      char tail[kLookBytes];
      std::memset(tail, ' ', kLookBytes);
      std::memcpy(tail, buf + base, end - base);
      low = LowBytes(tail);
    }
    for (; low != 0; low &= low - 1) {
      const size_t at = base + static_cast<size_t>(__builtin_ctzll(low));
      if (at < start) continue;  // the LF of a CR LF taken already
      // The reads of `limit` characters that come before it.
      while (at - start >= limit) {
        if (count == room) goto done;
        out[count++] = DosTextSpan{buf + start, limit};
        start += limit;
      }
      if (count == room) goto done;
      const char c = buf[at];
      if (c == '\n') {
        out[count++] = DosTextSpan{buf + start, at + 1 - start};
        start = at + 1;
      } else if (c == '\r' && at + 1 < end && buf[at + 1] == '\n') {
        buf[at] = '\n';
        out[count++] = DosTextSpan{buf + start, at + 1 - start};
        start = at + 2;
      } else if (c == '\r' || c == '\x1a') {
        goto done;
      }
    }
  }
  // No byte below 32 is left: reads of `limit` characters up to the end.
  while (count < room && end - start >= limit) {
    out[count++] = DosTextSpan{buf + start, limit};
    start += limit;
  }
done:
  r.pos = start;
  return count;
}

}  // namespace
