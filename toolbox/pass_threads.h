// How many threads a pass gets: no more than the caller allows (0: every
// core), and no more than the picture's size pays for.  Waking a parked
// worker costs tens to hundreds of microseconds, while one thread counts a
// megapixel in about half a millisecond, so a picture gets one thread per
// kPixelsPerThread pixels: below that size everything runs on the calling
// thread and no worker is woken.  The apply pass is chosen apart, from its
// own rate: one thread rewrites samples about five times as fast as it
// counts them, but measured on 24 MPix the rewrite still gains up to every
// core (capped at 8 threads a call took 3.5-3.8 ms, uncapped 3.0-3.2 ms),
// so for now it pays for threads at the counting pass's rate.
#ifndef ZUZUVIZ_TOOLBOX_PASS_THREADS_H
#define ZUZUVIZ_TOOLBOX_PASS_THREADS_H

#include <cstdint>

namespace zuzuviz::toolbox_impl {

constexpr std::uint64_t kPixelsPerThread = 1u << 20;
constexpr std::uint64_t kPixelsPerApplyThread = kPixelsPerThread;

// Threads for counting `pixels` pixels, for a caller's `threads`.
int CountThreads(std::uint64_t pixels, int threads);
// Threads for rewriting them in place.
int ApplyThreads(std::uint64_t pixels, int threads);

// For tests that run small pictures in many stripes: every pass pays for
// a thread per `pixels` pixels (0: the sizes above again).
void SetPixelsPerThreadForTests(std::uint64_t pixels);

}  // namespace zuzuviz::toolbox_impl

#endif
