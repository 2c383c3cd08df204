// The SSE2 kernel: 16 bytes a compare, which every x86-64 CPU has.
#include <emmintrin.h>

#include <cstdint>

#include "platform/dos_text_kernels.h"
#include "platform/dos_text_split.h"

namespace {

// One bit for each byte from 32 up: 0x60 added with saturation (unsigned)
// reaches 0x80, the bit the mask takes, from 32 on, and stays below it
// under 32. The bytes below 32 are the rest: one instruction and the mask.
struct LowBytesSse2 {
  __m128i to_top = _mm_set1_epi8(0x60);
  // Held in a register for the whole split: without this the compiler
  // makes the constant anew at every look that follows a line end.
  LowBytesSse2() { asm("" : "+x"(to_top)); }
  uint64_t high_bytes_of_16(const char* p) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_adds_epu8(v, to_top)));
  }
  uint64_t operator()(const char* p) const {
    return ~(high_bytes_of_16(p) | high_bytes_of_16(p + 16) << 16 |
             high_bytes_of_16(p + 32) << 32 | high_bytes_of_16(p + 48) << 48);
  }
};

}  // namespace

size_t dos_text_split_sse2(DosTextReader& r, size_t limit, DosTextSpan* out,
                           size_t room) {
  return split_block<LowBytesSse2>(r, limit, out, room);
}
