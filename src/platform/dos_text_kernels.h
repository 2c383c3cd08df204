// The block splitters behind dos_text_reads, one for each way of finding the
// bytes below 32 in 64 bytes: portable words (SWAR), SSE2 and AVX2. Each is
// the one template of dos_text_split.h over its kernel, built in a file of
// its own; all are equal peers, checked against dos_text_read by the same
// tests.
#pragma once

#include <cstddef>

#include "platform/dos_text.h"

// The reads that lie whole in the block from r.pos on and need none of the
// rules' rarer turns, up to `room` of them, each as dos_text_read makes it;
// moves r.pos past them. 0 when the next read is not one of those: the
// block's end, a lone CR or a Ctrl-Z comes first. Reads nothing past r.end.
using DosTextSplitter = size_t (*)(DosTextReader& r, size_t limit,
                                   DosTextSpan* out, size_t room);

size_t dos_text_split_swar(DosTextReader& r, size_t limit, DosTextSpan* out,
                           size_t room);
#if defined(KOVA_X86_KERNELS)
size_t dos_text_split_sse2(DosTextReader& r, size_t limit, DosTextSpan* out,
                           size_t room);
// Built with -mavx2, -mbmi and -mbmi2: call it only where the CPU has them.
size_t dos_text_split_avx2(DosTextReader& r, size_t limit, DosTextSpan* out,
                           size_t room);
#endif

// dos_text_reads with the given splitter: what tests call for each kernel.
size_t dos_text_reads_with(DosTextSplitter split, DosTextReader& r,
                           char* scratch, size_t limit, DosTextSpan* out,
                           size_t room);

struct DosTextKernel {
  const char* name;
  DosTextSplitter split;
  bool runs_here;  // this CPU has what the kernel needs
};

// Every kernel this build has, the portable one first.
size_t dos_text_kernels(const DosTextKernel** kernels);
// The one a run uses: the widest this CPU runs (the portable one in a build
// made with KOVA_SWAR_ONLY).
DosTextSplitter dos_text_chosen_splitter();
