// The SSE2 kernel: 16 bytes a compare, which every x86-64 CPU has.
#include <emmintrin.h>

#include <cstdint>

#include "platform/dos_text_kernels.h"
#include "platform/dos_text_split.h"

namespace {

// A byte is below 32 when min(byte, 31) is the byte itself (unsigned).
inline uint64_t low_bytes_of_16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(31)), v);
  return static_cast<unsigned>(_mm_movemask_epi8(low));
}

uint64_t low_bytes_sse2(const char* p) {
  return low_bytes_of_16(p) | low_bytes_of_16(p + 16) << 16 |
         low_bytes_of_16(p + 32) << 32 | low_bytes_of_16(p + 48) << 48;
}

}  // namespace

size_t dos_text_split_sse2(DosTextReader& r, size_t limit, DosTextSpan* out,
                           size_t room) {
  return split_block<low_bytes_sse2>(r, limit, out, room);
}
