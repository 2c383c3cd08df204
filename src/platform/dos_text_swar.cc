// The portable kernel: eight bytes at a time in a 64-bit word (SWAR).
#include <cstdint>
#include <cstring>

#include "platform/dos_text_kernels.h"
#include "platform/dos_text_split.h"

namespace {

// A byte is below 32 when its low seven bits plus 0x60 stay under 0x80 and
// its own top bit is clear. No sum carries into the next byte: 0x7F + 0x60
// is 0xDF.
constexpr uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kToTopFrom32 = 0x6060606060606060ull;  // 0x80 - 32
constexpr uint64_t kTopBits = 0x8080808080808080ull;
// Moves the top bit of byte i (bit 8i + 7, shifted down to 8i) to bit
// 56 + i: the factor has bit 56 - 7i for each i. No two products meet, so
// nothing carries into the top byte.
constexpr uint64_t kGatherTops = 0x0102040810204080ull;

// One bit a byte of the word, byte i (p[i]) in bit i. For "ID.ZIP\r\n",
// w = 0x0A0D50495A2E4449 (p[0] lowest):
//   w & kLowSevenBits         0x0A0D50495A2E4449 (no byte from 0x80 up)
//   ... + kToTopFrom32        0x6A6DB0A9BA8EA4A9 (32 and up reach 0x80)
//   ... | w                   0x6A6DF0E9FAAEE4E9
//   ~... & kTopBits           0x8080000000000000 (bytes 6 and 7, CR and LF)
//   (... >> 7) * kGatherTops  top byte 0xC0, so the result is 0b11000000.
inline uint64_t low_bytes_of_word(uint64_t w) {
  uint64_t tops = ~(((w & kLowSevenBits) + kToTopFrom32) | w) & kTopBits;
  return ((tops >> 7) * kGatherTops) >> 56;
}

struct LowBytesSwar {
  uint64_t operator()(const char* p) const {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      uint64_t w;
      std::memcpy(&w, p + 8 * i, 8);
      bits |= low_bytes_of_word(w) << (8 * i);
    }
    return bits;
  }
};

}  // namespace

size_t dos_text_split_swar(DosTextReader& r, size_t limit, DosTextSpan* out,
                           size_t room) {
  return split_block<LowBytesSwar>(r, limit, out, room);
}
