#include "toolbox/pass_threads.h"

#include <algorithm>
#include <atomic>

#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {

namespace {

std::atomic<std::uint64_t> testPixelsPerThread{0};

int PaidThreads(std::uint64_t pixels, std::uint64_t perThread, int threads) {
    const std::uint64_t forTests = testPixelsPerThread.load(std::memory_order_relaxed);
    const std::uint64_t paid = std::max<std::uint64_t>(1, pixels / (forTests != 0 ? forTests : perThread));
    return static_cast<int>(std::min<std::uint64_t>(paid, static_cast<std::uint64_t>(ResolveThreads(threads))));
}

}  // namespace

int CountThreads(std::uint64_t pixels, int threads) { return PaidThreads(pixels, kPixelsPerThread, threads); }

int ApplyThreads(std::uint64_t pixels, int threads) { return PaidThreads(pixels, kPixelsPerApplyThread, threads); }

void SetPixelsPerThreadForTests(std::uint64_t pixels) { testPixelsPerThread.store(pixels); }

}  // namespace zuzuviz::toolbox_impl
