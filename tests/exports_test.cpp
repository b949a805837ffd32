// The three exports and their driver: result codes in the order of checks,
// the lock left on the caller's block, the clip count, and the effect on
// pixels.
#include <gtest/gtest.h>

#include <zuzuviz/zuzuviz.h>

#include <random>
#include <thread>
#include <vector>

#include "exports/enhancement_driver.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

static_assert(sizeof(EnhanceResult) == 4, "EnhanceResult is a 32-bit integer");

HGLOBAL Gradient(int width = 16, int height = 8) {
    return NewDib24(width, height, [](int x, int y) {
        return Rgb{std::uint8_t(60 + 5 * x), std::uint8_t(70 + 4 * y), std::uint8_t(90 + x + y)};
    });
}

HGLOBAL SingleColour(Rgb colour, int width = 4, int height = 4) {
    return NewDib24(width, height, [colour](int, int) { return colour; });
}

// Calls one export by number: 0 combined stretch, 1 per-channel, 2 midtones.
EnhanceResult CallExport(int which, HGLOBAL dib) {
    switch (which) {
        case 0:
            return ZREnhanceDIB(dib, 5);
        case 1:
            return ZUZuvizEnhanceDIB(dib, 5);
        default:
            return ZRAdjustMidtonesForDIB(dib, 50, 50, 50);
    }
}

TEST(Exports, NullHandleIsABadImageBeforeTheLevelIsLookedAt) {
    EXPECT_EQ(ZREnhanceDIB(nullptr, 0), ZR_BadImage);
    EXPECT_EQ(ZUZuvizEnhanceDIB(nullptr, 21), ZR_BadImage);
    EXPECT_EQ(ZRAdjustMidtonesForDIB(nullptr, 200, 0, 0), ZR_BadImage);
}

TEST(Exports, UnknownHandleIsABadImage) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    const HGLOBAL unknown = reinterpret_cast<HGLOBAL>(std::uintptr_t{0x5550});
    for (int which = 0; which < 3; ++which) EXPECT_EQ(CallExport(which, unknown), ZR_BadImage);
}

TEST(Exports, FailedLockIsABadImageAndLeavesNoLock) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    OwnedBlock dib(Gradient());
    const std::vector<std::uint8_t> before = BlockBytes(dib.get());
    for (int which = 0; which < 3; ++which) {
        ScopedFault fault(PlatformCall::GlobalLock, 1);
        EXPECT_EQ(CallExport(which, dib.get()), ZR_BadImage);
        EXPECT_EQ(LockCount(dib.get()), 0u);
    }
    EXPECT_EQ(BlockBytes(dib.get()), before);
}

TEST(Exports, LevelsOutsideOneToTwentyAreRefusedAfterCounting) {
    for (WORD level : {WORD{0}, WORD{21}, WORD{65535}}) {
        for (auto stretch : {&ZREnhanceDIB, &ZUZuvizEnhanceDIB}) {
            OwnedBlock dib(Gradient());
            const std::vector<std::uint8_t> before = BlockBytes(dib.get());
            EXPECT_EQ(stretch(dib.get(), level), ZR_BadLevel) << level;
            EXPECT_EQ(LockCount(dib.get()), 1u);
            EXPECT_EQ(BlockBytes(dib.get()), before);
        }
    }
    for (WORD level : {WORD{1}, WORD{20}}) {
        OwnedBlock dib(Gradient());
        EXPECT_EQ(ZREnhanceDIB(dib.get(), level), ZR_Ok) << level;
        OwnedBlock other(Gradient());
        EXPECT_EQ(ZUZuvizEnhanceDIB(other.get(), level), ZR_Ok) << level;
    }
}

TEST(Exports, OnlyTheLowSixteenBitsOfTheLevelCount) {
    OwnedBlock accepted(Gradient());
    EXPECT_EQ(RunEnhancement(accepted.get(), DoEnhance, 0x10001), ZR_Ok);
    OwnedBlock refused(Gradient());
    EXPECT_EQ(RunEnhancement(refused.get(), DoColorEnhance, 0x30000), ZR_BadLevel);
}

TEST(Exports, OnlyTheLowEightBitsOfAPercentageCount) {
    // A C caller passing 306 in a wider slot hands over BYTE 50.
    const int slot = 306;
    OwnedBlock viaSlot(Gradient());
    OwnedBlock direct(Gradient());
    EXPECT_EQ(ZRAdjustMidtonesForDIB(viaSlot.get(), static_cast<BYTE>(slot), 50, 50), ZR_Ok);
    EXPECT_EQ(ZRAdjustMidtonesForDIB(direct.get(), 50, 50, 50), ZR_Ok);
    EXPECT_EQ(BlockBytes(viaSlot.get()), BlockBytes(direct.get()));
}

TEST(Exports, ClipCountMultipliesTheLevelFractionFirst) {
    // In double precision 11 x 0.001 is 0.011 exactly, and that lies just
    // below 0.011: 23,000 times it is 252.99..., not the 253 of integers.
    EXPECT_EQ(ClipCount(23000, 11), 252);
    // 9 x 0.001 and 18 x 0.001 lie just above 0.009 and 0.018, where
    // 9 / 1000.0 and 18 / 1000.0 lie just below: 27, not 26.
    EXPECT_EQ(ClipCount(3000, 9), 27);
    EXPECT_EQ(ClipCount(1500, 18), 27);
    EXPECT_EQ(ClipCount(999, 1), 0);
    EXPECT_EQ(ClipCount(1000, 1), 1);
    EXPECT_EQ(ClipCount(0xFFFFFFFFu, 20), 85899345);
}

TEST(Exports, StretchAt23000PixelsAndLevel11ClipsExactly252) {
    // Red: 252 pixels at 0, 253 at 255, the rest at 128.  With a clip count of
    // 252 the 253 bright pixels exceed it at once, so the white point stays at
    // 255 (black point 128); a clip count of 253 would put both points on 128
    // and fail.  Green and blue are spread over every level.
    OwnedBlock dib(NewDib24(230, 100, [](int x, int y) {
        const int i = y * 230 + x;
        const std::uint8_t red = i < 252 ? 0 : i < 252 + 253 ? 255 : 128;
        return Rgb{red, std::uint8_t(i % 256), std::uint8_t((i * 7) % 256)};
    }));
    ASSERT_EQ(ZUZuvizEnhanceDIB(dib.get(), 11), ZR_Ok);
    EXPECT_EQ(PixelAt(dib.get(), 0, 0).red, 0);
    EXPECT_EQ(PixelAt(dib.get(), 23, 1).red, 255) << "pixel 253 keeps the white point";
    EXPECT_EQ(PixelAt(dib.get(), 140, 2).red, 0) << "128 is the black point";
}

// Levels 9 and 18 clip 27 of 3,000 and of 1,500 pixels, where the fraction
// taken the other way round (level / 1000) clips 26.  Red: 27 pixels at 0,
// 28 at 255, the rest at 128; clipping 27 moves the black point to 128,
// clipping 26 would leave it at 0.  Green and blue cover every level.
TEST(Exports, StretchesAtLevels9And18ClipTheFractionsPixels) {
    const struct {
        std::uint16_t level;
        int width;
        int height;
    } cases[] = {{9, 60, 50}, {18, 50, 30}};
    for (const auto& c : cases) {
        OwnedBlock dib(NewDib24(c.width, c.height, [&](int x, int y) {
            const int i = y * c.width + x;
            const std::uint8_t red = i < 27 ? 0 : i < 27 + 28 ? 255 : 128;
            return Rgb{red, std::uint8_t(i % 256), std::uint8_t((i * 7) % 256)};
        }));
        ASSERT_EQ(ZUZuvizEnhanceDIB(dib.get(), c.level), ZR_Ok) << c.level;
        EXPECT_EQ(PixelAt(dib.get(), 30, 0).red, 255) << "level " << c.level << ": pixel 30 keeps the white point";
        EXPECT_EQ(PixelAt(dib.get(), 5, 2).red, 0) << "level " << c.level << ": 128 is the black point";
    }
}

TEST(Exports, FewerThanAThousandPixelsAtLevelOneClipNothing) {
    OwnedBlock dib(NewDib24(10, 10, [](int x, int y) {
        return Rgb{std::uint8_t(100 + x + y), std::uint8_t(100 + x), std::uint8_t(100 + y)};
    }));
    ASSERT_EQ(ZUZuvizEnhanceDIB(dib.get(), 1), ZR_Ok);
    EXPECT_EQ(PixelAt(dib.get(), 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(dib.get(), 9, 9), (Rgb{255, 255, 255}));
}

TEST(Exports, OneColourEverywhere) {
    OwnedBlock grey(SingleColour({90, 90, 90}));
    const std::vector<std::uint8_t> before = BlockBytes(grey.get());
    EXPECT_EQ(ZUZuvizEnhanceDIB(grey.get(), 5), ZR_CurveFailed);
    EXPECT_EQ(ZREnhanceDIB(grey.get(), 5), ZR_CurveFailed);
    EXPECT_EQ(BlockBytes(grey.get()), before);

    OwnedBlock colour(SingleColour({40, 100, 200}));
    const std::vector<std::uint8_t> colourBefore = BlockBytes(colour.get());
    EXPECT_EQ(ZUZuvizEnhanceDIB(colour.get(), 5), ZR_CurveFailed);
    EXPECT_EQ(BlockBytes(colour.get()), colourBefore);
    // Counted together, the points are the smallest and largest value: 40, 200.
    EXPECT_EQ(ZREnhanceDIB(colour.get(), 5), ZR_Ok);
    EXPECT_EQ(PixelAt(colour.get(), 1, 1), (Rgb{0, 96, 255}));
}

TEST(Exports, EmptyBlueChannelFailsThePerChannelStretch) {
    OwnedBlock dib(NewDib24(8, 8, [](int x, int y) { return Rgb{std::uint8_t(20 * x), std::uint8_t(10 * y + 5), 0}; }));
    const std::vector<std::uint8_t> before = BlockBytes(dib.get());
    EXPECT_EQ(ZUZuvizEnhanceDIB(dib.get(), 1), ZR_CurveFailed);
    EXPECT_EQ(BlockBytes(dib.get()), before);
}

TEST(Exports, HeadersWithoutRowsGiveNoHistogram) {
    for (auto header : {InfoHeader(4, -4, 24), InfoHeader(4, 0, 24), InfoHeader(0, 4, 24)}) {
        OwnedBlock dib(NewPackedDib(header, {}, std::vector<std::uint8_t>(48)));
        for (int which = 0; which < 3; ++which) {
            EXPECT_EQ(CallExport(which, dib.get()), ZR_NoHistogram) << header.biWidth << " x " << header.biHeight;
        }
        EXPECT_EQ(LockCount(dib.get()), 3u);
    }
}

// Blocks the 24-bit walk cannot cover are refused before any pixel is
// touched; under AddressSanitizer a stray read or write would fail the test.
TEST(Exports, BlocksThatAreNot24BitOrShortAreRefused) {
    BITMAPINFOHEADER claimsMore = InfoHeader(8, 8, 24);
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
        std::size_t bits;
    };
    for (const Case& c : {Case{"8-bit", InfoHeader(7, 3, 8), 24}, Case{"32-bit", InfoHeader(2, 2, 32), 16},
                          Case{"shorter than its header", claimsMore, 24 * 8 - 1}}) {
        OwnedBlock dib(NewPackedDib(c.header, {}, std::vector<std::uint8_t>(c.bits, 77)));
        const std::vector<std::uint8_t> before = BlockBytes(dib.get());
        for (int which = 0; which < 3; ++which) {
            EXPECT_EQ(CallExport(which, dib.get()), ZR_NoHistogram) << c.what;
        }
        EXPECT_EQ(LockCount(dib.get()), 3u);
        EXPECT_EQ(BlockBytes(dib.get()), before) << c.what;
    }
}

TEST(Exports, OnePixelPicture) {
    OwnedBlock dib(NewDib24(1, 1, [](int, int) { return Rgb{10, 20, 30}; }));
    EXPECT_EQ(ZREnhanceDIB(dib.get(), 1), ZR_Ok);
    EXPECT_EQ(PixelAt(dib.get(), 0, 0), (Rgb{0, 128, 255}));
    EXPECT_EQ(ZUZuvizEnhanceDIB(dib.get(), 1), ZR_CurveFailed);
    EXPECT_EQ(ZRAdjustMidtonesForDIB(dib.get(), 50, 50, 50), ZR_Ok);
}

TEST(Exports, MidtonesAtFiftyPercent) {
    OwnedBlock dib(NewDib24(256, 1, [](int x, int) {
        return Rgb{std::uint8_t(x), std::uint8_t(255 - x), std::uint8_t(x)};
    }));
    ASSERT_EQ(ZRAdjustMidtonesForDIB(dib.get(), 50, 50, 50), ZR_Ok);
    auto expected = [](int v) { return v < 127 ? v : v < 255 ? v + 1 : 255; };
    for (int x = 0; x < 256; ++x) {
        const Rgb p = PixelAt(dib.get(), x, 0);
        ASSERT_EQ(p.red, expected(x)) << x;
        ASSERT_EQ(p.green, expected(255 - x)) << x;
    }
}

TEST(Exports, MidtonePercentagesAbove100AreRefused) {
    for (int channel = 0; channel < 3; ++channel) {
        OwnedBlock dib(Gradient());
        const std::vector<std::uint8_t> before = BlockBytes(dib.get());
        BYTE p[3] = {50, 50, 50};
        p[channel] = 101;
        EXPECT_EQ(ZRAdjustMidtonesForDIB(dib.get(), p[0], p[1], p[2]), ZR_CurveFailed);
        EXPECT_EQ(BlockBytes(dib.get()), before);
    }
    OwnedBlock edges(Gradient());
    EXPECT_EQ(ZRAdjustMidtonesForDIB(edges.get(), 0, 100, 0), ZR_Ok);
}

TEST(Exports, EveryResultButBadImageLeavesOneMoreLockAndTheSameBlock) {
    struct Case {
        const char* what;
        HGLOBAL (*make)();
        int which;
        EnhanceResult result;
    };
    const Case cases[] = {
        {"Ok", [] { return Gradient(); }, 0, ZR_Ok},
        {"BadLevel", [] { return Gradient(); }, 3, ZR_BadLevel},
        {"NoHistogram", [] { return NewPackedDib(InfoHeader(3, 0, 24), {}, {}); }, 1, ZR_NoHistogram},
        {"CurveFailed",
         [] {
             return SingleColour({1, 1, 1});
         },
         1, ZR_CurveFailed},
    };
    for (const Case& c : cases) {
        OwnedBlock dib(c.make());
        const SIZE_T size = GlobalSize(dib.get());
        void* address = GlobalLock(dib.get());
        const EnhanceResult result = c.which == 3 ? ZREnhanceDIB(dib.get(), 0) : CallExport(c.which, dib.get());
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(LockCount(dib.get()), 2u) << c.what;
        EXPECT_EQ(GlobalLock(dib.get()), address) << c.what << ": the block did not move";
        EXPECT_EQ(GlobalSize(dib.get()), size);
    }
}

TEST(Exports, CallsFromManyThreadsMatchCallsInTurn) {
    constexpr int kPictures = 12;
    std::vector<HGLOBAL> serial, parallel;
    for (int i = 0; i < kPictures; ++i) {
        auto make = [i] {
            return NewDib24(37 + i, 23, [i](int x, int y) {
                return Rgb{std::uint8_t(50 + (x * 3 + i) % 120), std::uint8_t(60 + (y * 5) % 100),
                           std::uint8_t(40 + (x + y + i) % 150)};
            });
        };
        serial.push_back(make());
        parallel.push_back(make());
    }
    auto run = [](HGLOBAL dib, int i) {
        CallExport(i % 3, dib);
        ZREnhanceDIB(dib, WORD(1 + i % 20));
    };
    for (int i = 0; i < kPictures; ++i) run(serial[i], i);
    std::vector<std::thread> threads;
    for (int i = 0; i < kPictures; ++i) threads.emplace_back(run, parallel[i], i);
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kPictures; ++i) {
        EXPECT_EQ(BlockBytes(parallel[i]), BlockBytes(serial[i])) << "picture " << i;
        GlobalFree(serial[i]);
        GlobalFree(parallel[i]);
    }
}

}  // namespace
}  // namespace zuzuviz::testing
