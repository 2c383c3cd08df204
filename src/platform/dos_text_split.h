// The block splitter, written once over a kernel that answers "where in
// these 64 bytes is a byte below 32" with one bit a byte (bit i for p[i]):
// a callable made once a call of the splitter, so that its constants stay
// in registers.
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
//
// The block is looked at once, 64 bytes a look from 64-aligned addresses,
// and the bits of each look are taken lowest first: each is a line end, a
// read cut at the limit before it, an ordinary byte, or the end of what
// the splitter hands out. The looks that would reach outside the block (the
// first when the block starts unaligned, the last) look at a copy padded
// with ordinary bytes, so nothing outside it is read.

// The bits of the 64 bytes at `at`, a look that may reach outside the block
// [buf, buf_end): only the bytes inside it are looked at.
template <typename LowBytes>
[[gnu::noinline]] uint64_t padded_look(const char* at, const char* buf,
                                       const char* buf_end) {
  alignas(kLookBytes) char copy[kLookBytes];
  std::memset(copy, ' ', sizeof copy);
  const char* from = at < buf ? buf : at;
  const char* to = at + kLookBytes > buf_end ? buf_end : at + kLookBytes;
  if (from < to)
    std::memcpy(copy + (from - at), from, static_cast<size_t>(to - from));
  return LowBytes()(copy);
}

// Takes the lowest bit of `low`, of the look at `base`: a read handed out
// at `next`, or an ordinary byte passed over. False where the splitter
// stops: a lone CR or a Ctrl-Z comes first. `near_end`: the byte after a
// look's last may lie past the block.
template <bool near_end>
[[gnu::always_inline]] inline bool take_low_bit(char*& start, uint64_t& low,
                                                char* base, const char* end,
                                                size_t limit,
                                                DosTextSpan*& next) {
  char* const at = base + __builtin_ctzll(low);
  const size_t length = static_cast<size_t>(at - start);
  if (length < limit) [[likely]] {
    uint16_t pair;  // the byte found and the next, as CR LF would be
    if (near_end) {
      pair = at + 1 < end
                 ? static_cast<uint16_t>(static_cast<unsigned char>(at[0]) |
                                         static_cast<unsigned char>(at[1]) << 8)
                 : 0;
    } else {
      std::memcpy(&pair, at, 2);
    }
    if (pair == ('\n' << 8 | '\r')) [[likely]] {
      *at = '\n';
      *next++ = DosTextSpan{start, length + 1};
      start = at + 2;
      // The CR's bit and the LF's; a CR in a look's last byte has its LF
      // in the next look, and the second clear finds nothing.
      low &= low - 1;
      low &= low - 1;
      return true;
    }
    if (*at == '\n') {
      *next++ = DosTextSpan{start, length + 1};
      start = at + 1;
    } else if (*at == '\r' || *at == '\x1a') {
      return false;
    }
    low &= low - 1;  // any other control byte is an ordinary character
    return true;
  }
  if (at < start) {
    // Before the read: the LF of a CR LF across two looks, or a byte
    // before the first read of a look.
    low &= low - 1;
    return true;
  }
  // No line end within the limit: the bit stays for the reads after.
  *next++ = DosTextSpan{start, limit};
  start += limit;
  return true;
}

template <typename LowBytes>
[[gnu::always_inline]] inline size_t split_block(DosTextReader& r, size_t limit,
                                                 DosTextSpan* out,
                                                 size_t room) {
  const LowBytes low_bytes;
  char* const buf = r.buf;
  char* const end = buf + r.end;
  char* start = buf + r.pos;  // where the next read begins
  if (start >= end || room == 0) return 0;
  DosTextSpan* next = out;
  DosTextSpan* const out_end = out + room;
  const auto offset = [](const char* p) {
    return reinterpret_cast<uintptr_t>(p) % kLookBytes;
  };
  // The looks that read the block itself, worked out once: aligned, from
  // the first whole one to the last that leaves a byte after it, so that a
  // CR found in one has its next byte in the block.
  char* const direct_from = buf + (kLookBytes - offset(buf)) % kLookBytes;
  char* const direct_to = (end - 1) - offset(end - 1);
  char* base = start - offset(start);  // the current look
  uint64_t low;
  if (base >= direct_to) goto near_end;
  low = base >= direct_from ? low_bytes(base)
                            : padded_look<LowBytes>(base, buf, end);
  // Laid out as the machine runs it: a look's bits, then the next look.
  if (low == 0) goto next_look;
take_bit:
  if (!take_low_bit<false>(start, low, base, end, limit, next)) goto done;
  if (next == out_end) goto done;
  if (low != 0) goto take_bit;
next_look:
  base += kLookBytes;
  if (base >= direct_to) goto near_end;
  low = low_bytes(base);
  if (low == 0) goto next_look;
  goto take_bit;
near_end:
  // The looks left, through padded copies: nothing past the block is read.
  for (; base < end; base += kLookBytes) {
    low = padded_look<LowBytes>(base, buf, end);
    while (low != 0) {
      if (!take_low_bit<true>(start, low, base, end, limit, next)) goto done;
      if (next == out_end) goto done;
    }
  }
  // No control byte from `start` to the block's end: only reads cut at the
  // limit lie whole in it. The rest, whose LF or more may come in the next
  // block, is left to dos_text_read.
  while (static_cast<size_t>(end - start) >= limit && next != out_end) {
    *next++ = DosTextSpan{start, limit};
    start += limit;
  }
done:
  r.pos = static_cast<size_t>(start - buf);
  return static_cast<size_t>(next - out);
}

}  // namespace
