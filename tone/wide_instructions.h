// The x86 vector intrinsics, for the files whose functions are compiled for
// AVX-512 with a target attribute and reached only after a check of
// cpu_features.h.  GCC 12's AVX-512 headers start some results from an
// undefined vector, which its uninitialised-use warnings take for a fault of
// the including file; they are quieted for the header's own lines alone.
#ifndef ZUZUVIZ_TONE_WIDE_INSTRUCTIONS_H
#define ZUZUVIZ_TONE_WIDE_INSTRUCTIONS_H

#if defined(__x86_64__) || defined(__i386__)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#endif

#endif
