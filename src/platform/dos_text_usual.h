// The usual read, inline: a file-list line whole in the block and ended by
// LF or CR LF, found with one look at the next 80 bytes for the first byte
// below 32. Text lines rarely hold any other; every other read, and every
// read near a block's end, goes to dos_text_line_exact. Where the CPU has
// AVX2 a pass may run a copy of its read loop built for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
// Marks a pass's copy of its loop that runs dos_text_usual_reads<true>.
#define DOS_TEXT_WIDE_TARGET [[gnu::target("avx2")]]
#endif

#include "platform/dos_text.h"

// The most a read takes in the one look of the inline part: a file-list
// read at its longest.
constexpr size_t kDosTextWindow = 80;

// Whether this CPU can run the wide copies; asked once a run.
bool dos_text_has_wide_vectors();

#if defined(__SSE2__)
// 0xFF where a byte of p[0..16) is below 32.
inline __m128i dos_text_low_bytes(const char* p) {
  const __m128i top = _mm_set1_epi8(31);
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_cmpeq_epi8(_mm_min_epu8(v, top), v);
}

inline uint64_t dos_text_bits(__m128i low) {
  return static_cast<unsigned>(_mm_movemask_epi8(low));
}

#if defined(DOS_TEXT_WIDE_TARGET)
// The low-byte bits of p[0..64) from two 32-byte looks. Inlined only into
// code built for AVX2, which runs only where the CPU has it.
DOS_TEXT_WIDE_TARGET inline uint64_t dos_text_low_bits64_wide(const char* p) {
  // No lambda here: it would be built without AVX2.
  const __m256i top = _mm256_set1_epi8(31);
  __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  uint64_t low_a = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(a, top), a)));
  uint64_t low_b = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(b, top), b)));
  return low_a | low_b << 32;
}
#endif

// The usual read at `pos`, the inline part of every read: one look at the
// next 80 bytes for the first byte below 32. Text lines rarely hold any
// other. When the read is ended by LF or CR LF (the CR LF becoming the LF in
// the block), or is `limit` bytes with neither, sets n, moves pos past it
// and returns true. The caller sees to it that limit <= 80 and that the
// block holds 81 bytes from pos: the 80 looked at and one more, for the LF
// of a CR at the 80th.
// kWide: the first 64 bytes in two looks, for a copy built for AVX2.
template <bool kWide = false>
[[gnu::always_inline]] inline bool dos_text_usual_read(char* buf, size_t& pos,
                                                       size_t limit,
                                                       size_t& n) {
  char* p = buf + pos;
  uint64_t bits = 0;
  if constexpr (kWide) {
#if defined(DOS_TEXT_WIDE_TARGET)
    bits = dos_text_low_bits64_wide(p);
#endif
  } else {
    __m128i a = dos_text_low_bytes(p), b = dos_text_low_bytes(p + 16),
            c = dos_text_low_bytes(p + 32), d = dos_text_low_bytes(p + 48);
    // Lines run to about 75 characters: the first 64 bytes mostly hold none.
    if (dos_text_bits(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))))
      bits = dos_text_bits(a) | dos_text_bits(b) << 16 |
             dos_text_bits(c) << 32 | dos_text_bits(d) << 48;
  }
  // None in the 80 bytes: 80.
  size_t run = static_cast<size_t>(
      bits != 0
          ? __builtin_ctzll(bits)
          : 64 + __builtin_ctzll(dos_text_bits(dos_text_low_bytes(p + 64)) |
                                 uint64_t{1} << 16));
  if (run >= limit) {
    n = limit;
    pos += limit;
    return true;
  }
  uint16_t end_pair;  // the byte found and the next, as CR LF would be
  std::memcpy(&end_pair, p + run, 2);
  if (end_pair == ('\n' << 8 | '\r')) {
    p[run] = '\n';
    n = run + 1;
    pos += n + 1;
    return true;
  }
  if (p[run] == '\n') {
    n = run + 1;
    pos += n;
    return true;
  }
  return false;
}

// Whether a usual read may be tried at pos.
inline bool dos_text_usual_read_fits(size_t pos, size_t end, size_t limit) {
  return limit <= kDosTextWindow && end - pos > kDosTextWindow;
}
#endif

// The reads that follow, handed to on_read(text, n) one by one for as long
// as each is a usual read, as dos_text_line hands it out: stops before the
// first read that needs dos_text_line_exact, or after on_read returns
// false. A pass takes most of a block in this one loop, its position held
// where the reads cannot touch it.
template <bool kWide = false, typename OnRead>
[[gnu::always_inline]] inline void dos_text_usual_reads(DosTextReader& r,
                                                        size_t limit,
                                                        OnRead&& on_read) {
#if defined(__SSE2__)
  char* const buf = r.buf;
  size_t pos = r.pos;
  if (!dos_text_usual_read_fits(pos, r.end, limit)) return;
  const size_t last = r.end - kDosTextWindow - 1;  // the last pos that fits
  while (pos <= last) {
    size_t start = pos, n;
    if (!dos_text_usual_read<kWide>(buf, pos, limit, n) ||
        !on_read(buf + start, n))
      break;
  }
  r.pos = pos;
#else
  (void)r;
  (void)limit;
  (void)on_read;
#endif
}

// dos_text_line_exact, with the usual read tried inline first.
inline const char* dos_text_line(DosTextReader& r, char* scratch, size_t limit,
                                 size_t& n) {
#if defined(__SSE2__)
  size_t start = r.pos;
  if (dos_text_usual_read_fits(r.pos, r.end, limit) &&
      dos_text_usual_read(r.buf, r.pos, limit, n))
    return r.buf + start;
#endif
  return dos_text_line_exact(r, scratch, limit, n);
}
