// Global memory blocks: what the library relies on from the platform, and
// the stand-in's own guarantees (opaque handles, safe failure, zero fill,
// moving resizes, fault injection).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

TEST(GlobalMemory, NewBlockIsUnlockedZeroFilledAndLocksByCount) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(GlobalSize(block), 100u);
    EXPECT_EQ(LockCount(block), 0u);

    auto* first = static_cast<std::uint8_t*>(GlobalLock(block));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(first, first + 100), std::vector<std::uint8_t>(100, 0));
    EXPECT_EQ(GlobalLock(block), first) << "a locked block must not move";
    EXPECT_EQ(LockCount(block), 2u);
    EXPECT_EQ(GlobalHandle(first), block);

    EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(block)) << "now unlocked";
    EXPECT_FALSE(GlobalUnlock(block)) << "nothing left to unlock";
    EXPECT_EQ(LockCount(block), 0u);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, HandlesAreNeverAddresses) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    void* address = GlobalLock(block);
    EXPECT_NE(static_cast<void*>(block), address);
    EXPECT_EQ(GlobalLock(static_cast<HGLOBAL>(address)), nullptr);
    EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(address)), 0u);
    EXPECT_EQ(GlobalHandle(block), nullptr);
    EXPECT_EQ(GlobalHandle(static_cast<std::uint8_t*>(address) + 1), nullptr)
        << "only a block's first byte maps back to its handle";
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(GlobalMemory, NullUnknownAndFreedHandlesFailCleanly) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
    void* oldAddress = GlobalLock(freed);
    ASSERT_EQ(GlobalFree(freed), nullptr);
    const HGLOBAL unknown = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x7654321));

    for (HGLOBAL handle : {static_cast<HGLOBAL>(nullptr), unknown, freed}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_FALSE(GlobalUnlock(handle));
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_EQ(GlobalFlags(handle), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalReAlloc(handle, 32, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalFree(handle), handle) << "failure answers the handle";
    }
    EXPECT_EQ(GlobalHandle(oldAddress), nullptr);
    EXPECT_EQ(GlobalHandle(nullptr), nullptr);
}

TEST(GlobalMemory, ReAllocMovesAnUnlockedBlockKeepingItsBytes) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    auto* before = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memcpy(before, "abcd", 4);
    GlobalUnlock(block);

    ASSERT_EQ(GlobalReAlloc(block, 12, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 12u);
    EXPECT_EQ(GlobalHandle(before), nullptr) << "the old address is stale";
    auto* after = static_cast<std::uint8_t*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(after, "abcd\0\0\0\0\0\0\0\0", 12), 0) << "kept bytes, zero growth";

    EXPECT_EQ(GlobalReAlloc(block, 64, GMEM_MOVEABLE), nullptr) << "a locked block stays put";
    EXPECT_EQ(GlobalSize(block), 12u);
    GlobalUnlock(block);

    ASSERT_EQ(GlobalReAlloc(block, 2, GMEM_MOVEABLE), block);
    auto* shrunk = static_cast<std::uint8_t*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(shrunk, "ab", 2), 0);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(GlobalMemory, BlocksOf2GiBOrMoreAreRefused) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T{0x80000000u}), nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_EQ(GlobalReAlloc(block, SIZE_T{0x80000000u}, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(block), 8u);
    GlobalFree(block);
}

TEST(GlobalMemory, FreeReleasesALockedBlock) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    const std::size_t live = test_controls::LiveGlobalBlocks();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    GlobalLock(block);
    EXPECT_EQ(test_controls::LiveGlobalBlocks(), live + 1);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(test_controls::LiveGlobalBlocks(), live);
}

TEST(GlobalMemory, TestControlsFailTheNthCallOnly) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    {
        ScopedFault fault(PlatformCall::GlobalAlloc, 2);
        OwnedBlock first(GlobalAlloc(GMEM_MOVEABLE, 8));
        OwnedBlock second(GlobalAlloc(GMEM_MOVEABLE, 8));
        OwnedBlock third(GlobalAlloc(GMEM_MOVEABLE, 8));
        EXPECT_NE(first.get(), nullptr);
        EXPECT_EQ(second.get(), nullptr);
        EXPECT_NE(third.get(), nullptr);
    }
    OwnedBlock block(GlobalAlloc(GMEM_MOVEABLE, 8));
    {
        ScopedFault fault(PlatformCall::GlobalLock, 1);
        EXPECT_EQ(GlobalLock(block.get()), nullptr);
        EXPECT_EQ(LockCount(block.get()), 0u) << "a failed lock takes no lock";
        EXPECT_NE(GlobalLock(block.get()), nullptr);
        GlobalUnlock(block.get());
    }
    {
        ScopedFault fault(PlatformCall::GlobalReAlloc, 1);
        EXPECT_EQ(GlobalReAlloc(block.get(), 32, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalSize(block.get()), 8u) << "the old block is still valid";
    }
}

TEST(GlobalMemory, ManyThreadsShareTheTable) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < kRounds; ++round) {
                HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16 + round % 7);
                auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
                bytes[0] = static_cast<std::uint8_t>(t);
                failures[t] += GlobalHandle(bytes) != block;
                GlobalUnlock(block);
                failures[t] += GlobalReAlloc(block, 64, GMEM_MOVEABLE) != block;
                bytes = static_cast<std::uint8_t*>(GlobalLock(block));
                failures[t] += bytes[0] != static_cast<std::uint8_t>(t);
                GlobalUnlock(block);
                failures[t] += GlobalFree(block) != nullptr;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace zuzuviz::testing
