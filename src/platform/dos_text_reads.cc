#include "platform/dos_text_reads.h"

#include "platform/dos_text_kernels.h"

namespace {

bool has_avx2() {
#if defined(KOVA_X86_KERNELS)
  __builtin_cpu_init();  // may run before main, from a static initializer
  // The AVX2 file is built for BMI1 and BMI2 too, which every AVX2 CPU
  // has; asked all the same.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

const DosTextKernel kKernels[] = {
    {"swar", dos_text_split_swar, true},
#if defined(KOVA_X86_KERNELS)
    {"sse2", dos_text_split_sse2, true},
    {"avx2", dos_text_split_avx2, has_avx2()},
#endif
};

// Asked once a run.
const DosTextSplitter kSplitter = dos_text_chosen_splitter();

}  // namespace

size_t dos_text_kernels(const DosTextKernel** kernels) {
  *kernels = kKernels;
  return sizeof kKernels / sizeof kKernels[0];
}

DosTextSplitter dos_text_chosen_splitter() {
#if defined(KOVA_X86_KERNELS) && !defined(KOVA_SWAR_ONLY)
  if (has_avx2()) return dos_text_split_avx2;
  return dos_text_split_sse2;
#else
  return dos_text_split_swar;
#endif
}

size_t dos_text_reads_with(DosTextSplitter split, DosTextReader& r,
                           char* scratch, size_t limit, DosTextSpan* out,
                           size_t room) {
  if (limit == 0 || room == 0) return 0;
  // A new block is split from its first read on.
  if (!dos_text_fill(r)) return 0;
  if (size_t count = split(r, limit, out, room)) return count;
  // A lone CR, a Ctrl-Z, a block's end: the definition reads on from here.
  size_t n = dos_text_read(r, scratch, limit);
  if (n == 0) return 0;
  out[0] = DosTextSpan{scratch, n};
  return 1;
}

size_t dos_text_reads(DosTextReader& r, char* scratch, size_t limit,
                      DosTextSpan* out, size_t room) {
  return dos_text_reads_with(kSplitter, r, scratch, limit, out, room);
}
