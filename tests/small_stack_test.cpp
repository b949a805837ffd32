// The three exports on a host thread with a 256 KB stack, as small as hosts
// give their worker threads: the road must fit with room to spare, and give
// the same bytes as on the main thread.  The stack is painted before the
// run, so the test also measures how deep the road went; a guard page below
// it turns an overflow into a crash instead of silent damage.
#include <gtest/gtest.h>

#include <zuzuviz/zuzuviz.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/dib_fixtures.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define ZUZUVIZ_UNDER_VALGRIND() RUNNING_ON_VALGRIND
#else
#define ZUZUVIZ_UNDER_VALGRIND() 0
#endif

namespace zuzuviz::testing {
namespace {

constexpr std::size_t kStackBytes = 256 * 1024;
constexpr unsigned char kPaint = 0xA5;

std::vector<std::uint8_t> BlockBytes(HGLOBAL block) {
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    std::vector<std::uint8_t> copy(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

HGLOBAL Picture() {
    return NewDib24(333, 41, [](int x, int y) {
        return Rgb{std::uint8_t(40 + (x * 7 + y * 3) % 170), std::uint8_t(30 + (x * x + y) % 190),
                   std::uint8_t(50 + (x + 5 * y) % 150)};
    });
}

struct Calls {
    HGLOBAL blocks[3];
    EnhanceResult results[3];
};

void RunExports(Calls& calls) {
    calls.results[0] = ZREnhanceDIB(calls.blocks[0], 5);
    calls.results[1] = ZUZuvizEnhanceDIB(calls.blocks[1], 5);
    calls.results[2] = ZRAdjustMidtonesForDIB(calls.blocks[2], 30, 50, 70);
}

void* RunExportsOnThread(void* calls) {
    RunExports(*static_cast<Calls*>(calls));
    return nullptr;
}

TEST(SmallStack, ExportsRunOnA256KilobyteHostThread) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's own frames need more than 256 KB of stack; the plain and "
                    "AddressSanitizer builds measure the road";
#endif
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapping = mmap(nullptr, page + kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    ASSERT_EQ(mprotect(mapping, page, PROT_NONE), 0);
    auto* stack = static_cast<unsigned char*>(mapping) + page;
    std::memset(stack, kPaint, kStackBytes);

    Calls onThread{{Picture(), Picture(), Picture()}, {}};
    Calls onMain{{Picture(), Picture(), Picture()}, {}};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstack(&attributes, stack, kStackBytes), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, RunExportsOnThread, &onThread), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
    RunExports(onMain);

    // The stack grows down from its top: the lowest byte changed marks the
    // deepest point, the thread's own start-up and its thread-local block
    // at the top included.  Memcheck takes the dead thread's stack for
    // unaddressable memory, so under it the road only has to fit.
    if (!ZUZUVIZ_UNDER_VALGRIND()) {
        std::size_t untouched = 0;
        while (untouched < kStackBytes && stack[untouched] == kPaint) ++untouched;
        const std::size_t used = kStackBytes - untouched;
        std::printf("stack used by the three exports: %zu bytes of %zu\n", used, kStackBytes);
        RecordProperty("stack_bytes_used", static_cast<int>(used));
        // Half the stack: the rest is the host's own frames below our calls.
        EXPECT_LT(used, kStackBytes / 2);
    }

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(onThread.results[i], ZR_Ok) << i;
        EXPECT_EQ(onThread.results[i], onMain.results[i]) << i;
        EXPECT_EQ(BlockBytes(onThread.blocks[i]), BlockBytes(onMain.blocks[i])) << i;
        for (HGLOBAL block : {onThread.blocks[i], onMain.blocks[i]}) {
            while (GlobalUnlock(block)) {}
            GlobalFree(block);
        }
    }
    munmap(mapping, page + kStackBytes);
}

}  // namespace
}  // namespace zuzuviz::testing
