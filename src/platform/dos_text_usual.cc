/*
 * True only on x86-64 builds whose CPU reports AVX2.
 */
#include "platform/dos_text_usual.h"

bool dos_text_has_wide_vectors() {
#if defined(DOS_TEXT_WIDE_TARGET)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
