// The fast pixel loops against the plain reference loops, on random
// pictures of every awkward width and on several pixel layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tone/cpu_features.h"
#include "tone/pixel_passes.h"

namespace zuzuviz::detail {
namespace {

struct Layout {
    PixelLayout layout;
    const char* name;
};

const Layout kLayouts[] = {
    {{3, 2, 1, 0}, "packed BGR"},
    {{4, 2, 1, 0}, "BGRX"},
    {{3, 0, 1, 2}, "RGB"},
    {{4, 1, 2, 3}, "XRGB"},
    {{3, 1, 1, 0}, "red and green share a byte"},
    {{4, 3, 2, 1}, "XBGR"},
    {{2, 0, 1, 0}, "blue and red share a byte"},
};

std::vector<std::uint8_t> RandomBytes(std::size_t count, std::mt19937& random, bool runs) {
    std::vector<std::uint8_t> bytes(count);
    std::uniform_int_distribution<int> value(0, 255);
    for (std::size_t i = 0; i < count; ++i) {
        // Runs of one value are where sub-histograms matter.
        bytes[i] = runs && i > 0 && value(random) < 200 ? bytes[i - 1] : std::uint8_t(value(random));
    }
    return bytes;
}

TEST(PixelPasses, HistogramCounterMatchesTheReferenceLoop) {
    std::mt19937 random(1234);
    for (const Layout& l : kLayouts) {
        for (int width = 1; width <= 70; ++width) {
            for (bool runs : {false, true}) {
                const int rows = 3;
                std::vector<std::uint8_t> pixels = RandomBytes(std::size_t(width) * rows * l.layout.step, random, runs);
                std::int32_t fast[256][4] = {};
                std::int32_t plain[256][4] = {};
                fast[7][3] = plain[7][3] = 5;  // both add to what is there
                HistogramCounter counter(l.layout);
                for (int row = 0; row < rows; ++row) {
                    const std::uint8_t* first = pixels.data() + std::size_t(row) * width * l.layout.step;
                    counter.CountRow(first, width);
                    CountRowReference(first, width, l.layout, plain);
                }
                counter.AddTo(fast);
                ASSERT_EQ(std::memcmp(fast, plain, sizeof fast), 0) << l.name << ", width " << width;
            }
        }
    }
}

TEST(PixelPasses, MapRowFormsMatchTheReferenceLoop) {
    std::mt19937 random(99);
    const bool wide = HasWideByteLookup();
    for (const Layout& l : kLayouts) {
        const bool distinct =
            l.layout.red != l.layout.green && l.layout.green != l.layout.blue && l.layout.red != l.layout.blue;
        for (bool identical : {false, true}) {
            std::uint8_t table[256][3];
            std::vector<std::uint8_t> curves = RandomBytes(768, random, false);
            for (int v = 0; v < 256; ++v) {
                for (int c = 0; c < 3; ++c) table[v][c] = curves[identical ? 3 * v : 3 * v + c];
            }
            const ChannelCurves split(table);
            ASSERT_EQ(split.shared, identical);
            for (int width = 1; width <= 70; ++width) {
                // One spare byte after the row: no form may touch it.
                std::vector<std::uint8_t> plain = RandomBytes(std::size_t(width) * l.layout.step + 1, random, true);
                std::vector<std::uint8_t> portable = plain, chosen = plain, wideForm = plain;
                MapRowReference(plain.data(), width, l.layout, table);
                MapRowPortable(portable.data(), width, l.layout, split);
                MapRow(chosen.data(), width, l.layout, split);
                const std::string where =
                    std::string(l.name) + ", width " + std::to_string(width) + (identical ? ", one curve" : "");
                ASSERT_EQ(portable, plain) << where;
                ASSERT_EQ(chosen, plain) << where;
                if (!wide) continue;
                // The wide form takes layouts whose channels lie apart, and
                // leaves the others untouched for the portable one.
                const std::vector<std::uint8_t> before = wideForm;
                ASSERT_EQ(MapRowWide(wideForm.data(), width, l.layout, split), distinct) << where;
                ASSERT_EQ(wideForm, distinct ? plain : before) << where;
            }
        }
    }
}

}  // namespace
}  // namespace zuzuviz::detail
