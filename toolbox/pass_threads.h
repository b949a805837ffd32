// How many threads a pass gets: no more than the caller allows (0: every
// core), and no more than the picture's size pays for.  Waking a parked
// worker costs tens to hundreds of microseconds, while one thread counts a
// megapixel in about half a millisecond, so a picture gets one counting
// thread per kPixelsPerThread pixels: below that size everything runs on
// the calling thread and no worker is woken.  One thread rewrites samples
// through the tables about five times as fast as it counts them, and the
// rewrite meets the memory's limit with few threads, so the apply pass
// takes one thread per kPixelsPerApplyThread: more only queue for the same
// memory.
#ifndef ZUZUVIZ_TOOLBOX_PASS_THREADS_H
#define ZUZUVIZ_TOOLBOX_PASS_THREADS_H

#include <cstdint>

namespace zuzuviz::toolbox_impl {

constexpr std::uint64_t kPixelsPerThread = 1u << 20;
constexpr std::uint64_t kPixelsPerApplyThread = 3u << 20;

// Threads for counting `pixels` pixels, for a caller's `threads`.
int CountThreads(std::uint64_t pixels, int threads);
// Threads for rewriting them in place.
int ApplyThreads(std::uint64_t pixels, int threads);

// For tests that run small pictures in many stripes: every pass pays for
// a thread per `pixels` pixels (0: the sizes above again).
void SetPixelsPerThreadForTests(std::uint64_t pixels);

}  // namespace zuzuviz::toolbox_impl

#endif
