// The AVX2 kernel: 32 bytes a compare. This file alone is built with
// -mavx2 (and BMI1, BMI2 for the splitter's shifts), and it exports only
// dos_text_split_avx2, which runs only where the CPU has AVX2: everything else
// here has internal linkage, so the linker cannot keep a copy from this file
// for a caller elsewhere (a CTest test checks with nm that the object defines
// no weak symbol).
#include <immintrin.h>

#include <cstdint>

#include "platform/dos_text_kernels.h"
#include "platform/dos_text_split.h"

namespace {

// As in the SSE2 kernel: one bit for each byte from 32 up, 0x60 added
// with saturation reaching 0x80 from 32 on.
struct LowBytesAvx2 {
  __m256i to_top = _mm256_set1_epi8(0x60);
  // Held in a register for the whole split: without this the compiler
  // makes the constant anew at every look that follows a line end.
  LowBytesAvx2() { asm("" : "+x"(to_top)); }
  uint64_t high_bytes_of_32(const char* p) const {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_adds_epu8(v, to_top)));
  }
  uint64_t operator()(const char* p) const {
    return ~(high_bytes_of_32(p) | high_bytes_of_32(p + 32) << 32);
  }
};

}  // namespace

size_t dos_text_split_avx2(DosTextReader& r, size_t limit, DosTextSpan* out,
                           size_t room) {
  return split_block<LowBytesAvx2>(r, limit, out, room);
}
