// The toolbox against the three exports: with a level's clips and nothing
// else set, the same bytes, on the exports' own packed DIBs viewed as BGR8
// with a negative stride.
#include <gtest/gtest.h>

#include <zuzuviz/toolbox.h>
#include <zuzuviz/zuzuviz.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "dib/dib_layout.h"
#include "tests/support/dib_fixtures.h"
#include "tests/toolbox_fixtures.h"

namespace zuzuviz::testing {
namespace {

// The pixels of a locked bottom-up 24-bit DIB, top row first.
zuzuviz_image DibView(const LockedBlock& locked) {
    const BITMAPINFOHEADER& header = *locked.header();
    std::uint8_t* bits = locked.bytes() + header.biSize;
    const auto stride = static_cast<std::ptrdiff_t>(RowStride(24, header.biWidth));
    return zuzuviz_image{bits + (header.biHeight - 1) * stride, header.biWidth, header.biHeight, -stride, ZUZUVIZ_BGR8};
}

using DibMaker = std::function<HGLOBAL()>;

// Channels on ranges of their own, so that per-channel and combined points differ.
DibMaker RandomDib(int width, int height, unsigned seed) {
    return [=] {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> red(30, 180), green(60, 220), blue(10, 140), spike(0, 99);
        return NewDib24(width, height, [&](int, int) {
            if (spike(random) == 0) return Rgb{255, 0, 255};
            return Rgb{std::uint8_t(red(random)), std::uint8_t(green(random)), std::uint8_t(blue(random))};
        });
    };
}

// 23,000 pixels, 253 of them darkest: level 11 clips 252 with the exports'
// double arithmetic (253 in exact integers), which keeps the black point
// on them.
HGLOBAL ClipEdgeDib() {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(20, 200);
    int index = 0;
    return NewDib24(230, 100, [&](int, int) {
        if (index++ < 253) return Rgb{10, 10, 10};
        return Rgb{std::uint8_t(value(random)), std::uint8_t(value(random)), std::uint8_t(value(random))};
    });
}

std::vector<std::uint8_t> ThroughExport(const DibMaker& make, zuzuviz_mode mode, WORD level, EnhanceResult* result) {
    OwnedBlock dib(make());
    *result = mode == ZUZUVIZ_COMBINED ? ZREnhanceDIB(dib.get(), level) : ZUZuvizEnhanceDIB(dib.get(), level);
    return BlockBytes(dib.get());
}

std::vector<std::uint8_t> ThroughToolbox(const DibMaker& make, const zuzuviz_options& options, zuzuviz_status* status) {
    OwnedBlock dib(make());
    {
        LockedBlock locked(dib.get());
        zuzuviz_image view = DibView(locked);
        *status = zuzuviz_enhance(&view, &options);
    }
    return BlockBytes(dib.get());
}

zuzuviz_options LevelOptions(zuzuviz_mode mode, int level) {
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = mode;
    options.clip_black = options.clip_white = level * 0.1;
    return options;
}

TEST(ToolboxExports, LevelClipsGiveTheStretchExportsBytes) {
    struct Picture {
        const char* name;
        DibMaker make;
    };
    const Picture pictures[] = {
        {"2 x 9", RandomDib(2, 9, 1)},
        {"3 x 40", RandomDib(3, 40, 2)},
        {"17 x 3", RandomDib(17, 3, 3)},
        {"1 x 31", RandomDib(1, 31, 4)},
        {"64 x 33", RandomDib(64, 33, 5)},
        {"23,000 pixels, 253 darkest", ClipEdgeDib},
        {"gradient",
         [] {
             return NewDib24(37, 11, [](int x, int y) {
                 return Rgb{std::uint8_t(70 + x), std::uint8_t(90 + 3 * y), std::uint8_t(40 + x + y)};
             });
         }},
    };
    for (const Picture& picture : pictures) {
        for (const zuzuviz_mode mode : {ZUZUVIZ_COMBINED, ZUZUVIZ_PER_CHANNEL}) {
            for (int level = 1; level <= 20; ++level) {
                SCOPED_TRACE(::testing::Message() << picture.name << ", mode " << mode << ", level " << level);
                EnhanceResult result;
                const std::vector<std::uint8_t> expected =
                    ThroughExport(picture.make, mode, static_cast<WORD>(level), &result);
                ASSERT_EQ(result, ZR_Ok);
                zuzuviz_status status;
                EXPECT_EQ(ThroughToolbox(picture.make, LevelOptions(mode, level), &status), expected);
                EXPECT_EQ(status, ZUZUVIZ_OK);
            }
        }
    }
}

TEST(ToolboxExports, DefaultOptionsAreTheCombinedStretchAtLevelFive) {
    const DibMaker make = RandomDib(19, 7, 9);
    EnhanceResult result;
    const std::vector<std::uint8_t> expected = ThroughExport(make, ZUZUVIZ_COMBINED, 5, &result);
    zuzuviz_status status;
    EXPECT_EQ(ThroughToolbox(make, zuzuviz_default_options(), &status), expected);
}

TEST(ToolboxExports, LevelElevenOnTwentyThreeThousandPixelsClipsTwoHundredFiftyTwo) {
    OwnedBlock dib(ClipEdgeDib());
    LockedBlock locked(dib.get());
    const zuzuviz_image view = DibView(locked);
    for (const zuzuviz_mode mode : {ZUZUVIZ_COMBINED, ZUZUVIZ_PER_CHANNEL}) {
        const zuzuviz_options level = LevelOptions(mode, 11);
        zuzuviz_status status;
        std::unique_ptr<zuzuviz_curves, CurvesFree> curves(zuzuviz_analyse(&view, &level, &status));
        ASSERT_EQ(status, ZUZUVIZ_OK);
        std::int32_t black = 0, white = 0;
        ASSERT_EQ(zuzuviz_curves_points(curves.get(), 0, &black, &white), ZUZUVIZ_OK);
        EXPECT_EQ(black, 10) << "mode " << mode;
        // 1.101 % is no level's clip: exact integers, 253 pixels, past the dark ones.
        zuzuviz_options finer = level;
        finer.clip_black = 1.101;
        curves.reset(zuzuviz_analyse(&view, &finer, &status));
        ASSERT_EQ(zuzuviz_curves_points(curves.get(), 0, &black, &white), ZUZUVIZ_OK);
        EXPECT_GE(black, 20) << "mode " << mode;
    }
}

TEST(ToolboxExports, MidtoneCurvesGiveTheMidtoneExportsBytes) {
    const std::uint8_t percentages[][3] = {{50, 50, 50}, {0, 100, 37}, {10, 90, 63}, {100, 0, 1}};
    const DibMaker make = RandomDib(21, 13, 7);
    for (const auto& p : percentages) {
        SCOPED_TRACE(::testing::Message() << int(p[0]) << "/" << int(p[1]) << "/" << int(p[2]));
        OwnedBlock expected(make());
        ASSERT_EQ(ZRAdjustMidtonesForDIB(expected.get(), p[0], p[1], p[2]), ZR_Ok);
        OwnedBlock ours(make());
        zuzuviz_status status;
        std::unique_ptr<zuzuviz_curves, CurvesFree> curves(zuzuviz_midtone_curves(8, p, &status));
        ASSERT_EQ(status, ZUZUVIZ_OK);
        {
            LockedBlock locked(ours.get());
            zuzuviz_image view = DibView(locked);
            ASSERT_EQ(zuzuviz_apply(&view, curves.get(), 1), ZUZUVIZ_OK);
        }
        EXPECT_EQ(BlockBytes(ours.get()), BlockBytes(expected.get()));
    }
    const std::uint8_t tooHigh[3] = {50, 101, 50};
    zuzuviz_status status;
    EXPECT_EQ(zuzuviz_midtone_curves(8, tooHigh, &status), nullptr);
    EXPECT_EQ(status, ZUZUVIZ_ERR_MIDTONE);
}

// Where the per-channel export refuses a picture because one channel is
// flat, the toolbox leaves that channel alone and stretches the others,
// as Pillow's autocontrast does.
TEST(ToolboxExports, AFlatChannelKeepsItsValuesWhereThePerChannelExportRefuses) {
    const DibMaker make = [] {
        return NewDib24(8, 8, [](int x, int y) { return Rgb{std::uint8_t(60 + 10 * x), std::uint8_t(80 + 5 * y), 0}; });
    };
    EnhanceResult result;
    const std::vector<std::uint8_t> before = BlockBytes(OwnedBlock(make()).get());
    EXPECT_EQ(ThroughExport(make, ZUZUVIZ_PER_CHANNEL, 5, &result), before);
    EXPECT_EQ(result, ZR_CurveFailed);

    OwnedBlock dib(make());
    LockedBlock locked(dib.get());
    zuzuviz_image view = DibView(locked);
    const zuzuviz_options options = LevelOptions(ZUZUVIZ_PER_CHANNEL, 5);
    ASSERT_EQ(zuzuviz_enhance(&view, &options), ZUZUVIZ_OK);
    const auto* top = static_cast<const std::uint8_t*>(view.pixels);
    EXPECT_EQ(top[0], 0);            // blue stays 0
    EXPECT_EQ(top[2], 0);            // red's darkest becomes black
    EXPECT_EQ(top[3 * 7 + 2], 255);  // and its brightest white
}

}  // namespace
}  // namespace zuzuviz::testing
