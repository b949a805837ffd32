// Sixteen threads at once, each on pictures of its own, through the exports,
// the DIBImage operations, BMP files, the GDI stand-in and (where it is
// built) the tone toolbox with threads of its own: the threads share
// nothing but the platform's tables (global memory, GDI objects, files).
// Every run must give the bytes the same run gave alone, before the threads
// started; run under ThreadSanitizer (make tsan) it also shows any race.
//
// A workload is one function of a variant number that returns the bytes it
// made; another area joins the stress by adding its function to Workloads().
// ZUZUVIZ_STRESS_ROUNDS sets how many runs each thread makes (default 200).
#include <gtest/gtest.h>

#include <zuzuviz/zuzuviz.h>
#ifdef ZUZUVIZ_STRESS_TOOLBOX
#include <zuzuviz/toolbox.h>

#include "toolbox/pass_threads.h"
#endif

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "image/dib_image.h"
#include "tests/support/bmp_files.h"
#include "tests/support/dib_fixtures.h"
#include "tests/support/gdi_fixtures.h"

namespace zuzuviz::testing {
namespace {

constexpr int kThreads = 16;
constexpr int kVariants = 3;

// What a run may use beside its variant: a file name no other run uses.
struct RunPlace {
    int variant;
    std::string scratchFile;
};

using Workload = Bytes (*)(const RunPlace& place);

// A picture of its own for every variant: gradients with a twist.
HGLOBAL NewVariantPicture(int variant, std::int32_t width, std::int32_t height) {
    return NewDib24(width, height, [variant](int x, int y) {
        return Rgb{std::uint8_t(40 + 7 * x + 13 * variant), std::uint8_t(60 + 11 * y),
                   std::uint8_t(90 + 3 * x * y + variant)};
    });
}

// The bytes an image holds, or nothing when it is empty.
Bytes HeldBytes(DIBImage& image) { return image.IsValid() ? BlockBytes(image.GetHandle()) : Bytes(); }

void Append(Bytes* to, const Bytes& bytes) { to->insert(to->end(), bytes.begin(), bytes.end()); }

// The three exports in turn on one block, each lock the library leaves
// given back.
Bytes Exports(const RunPlace& place) {
    OwnedBlock block(NewVariantPicture(place.variant, 23 + 5 * place.variant, 17));
    Bytes results;
    results.push_back(static_cast<std::uint8_t>(ZREnhanceDIB(block.get(), 3 + place.variant)));
    GlobalUnlock(block.get());
    results.push_back(static_cast<std::uint8_t>(ZUZuvizEnhanceDIB(block.get(), 7)));
    GlobalUnlock(block.get());
    results.push_back(static_cast<std::uint8_t>(ZRAdjustMidtonesForDIB(block.get(), 30 + place.variant, 50, 70)));
    GlobalUnlock(block.get());
    Append(&results, BlockBytes(block.get()));
    return results;
}

Bytes Transforms(const RunPlace& place) {
    DIBImage image;
    image.AttachHandle(NewVariantPicture(place.variant, 19, 9 + place.variant));
    image.Rotate(90);
    image.Invert();
    image.FlipVertical();
    image.Rotate(180 + 90 * (place.variant % 2));
    return HeldBytes(image);
}

// Both resampling modes: device contexts, bitmaps and the screen's context
// are made and released in the shared GDI table.
Bytes ResampledCopies(const RunPlace& place) {
    DIBImage image;
    image.AttachHandle(NewVariantPicture(place.variant, 21, 15));
    DIBImage copy;
    copy.CopyFrom(&image, 9 + place.variant, 7, 1);
    image.Resample(13, 11 + place.variant, 0);
    Bytes bytes = HeldBytes(image);
    Append(&bytes, HeldBytes(copy));
    return bytes;
}

Bytes Drawing(const RunPlace& place) {
    DIBImage image;
    image.AttachHandle(NewVariantPicture(place.variant, 12, 8));
    MemoryCanvas canvas(30, 24);
    image.Draw(canvas.dc(), 2, 1, 26, 20, 1 + place.variant, RGB(200, 30, 60), 1, 1, 0, 0, 0, 0, 0);
    Bytes pixels;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 30; ++x) {
            const Rgb rgb = canvas.Pixel(x, y);
            pixels.insert(pixels.end(), {rgb.red, rgb.green, rgb.blue});
        }
    }
    return pixels;
}

Bytes FileRoundTrip(const RunPlace& place) {
    DIBImage image;
    image.AttachHandle(NewVariantPicture(place.variant, 10 + place.variant, 6));
    DIBImage loaded;
    if (image.SaveToFile(place.scratchFile.c_str()) == 1) {
        loaded.LoadFromFile(place.scratchFile.c_str());
    }
    return HeldBytes(loaded);
}

// Blocks allocated, grown while unlocked (so that they move) and freed.
Bytes GlobalMemory(const RunPlace& place) {
    Bytes seen;
    for (int i = 0; i < 8; ++i) {
        const SIZE_T size = 64 + 32 * i + place.variant;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
        for (SIZE_T k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k * (i + 1));
        GlobalUnlock(block);
        HGLOBAL grown = GlobalReAlloc(block, 2 * size, GMEM_MOVEABLE);
        if (grown != nullptr) block = grown;
        const Bytes kept = BlockBytes(block);
        seen.push_back(kept.size() == 2 * size ? 1 : 0);
        seen.insert(seen.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(size));
        GlobalFree(block);
    }
    return seen;
}

#ifdef ZUZUVIZ_STRESS_TOOLBOX
// The toolbox on pictures of its own at 8 and 16 bits, each call striped
// over threads of its own too: a linked histogram summed from two counts,
// curves in the variant's mode, applied, and written as a JSON file in
// memory.
Bytes Toolbox(const RunPlace& place) {
    const std::int32_t width = 29 + place.variant;
    const std::int32_t height = 23;
    std::vector<std::uint8_t> narrow(static_cast<std::size_t>(width) * height * 3);
    std::vector<std::uint16_t> wide(narrow.size());
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        narrow[i] = static_cast<std::uint8_t>(50 + (i * 7 + static_cast<std::size_t>(place.variant) * 31) % 140);
        wide[i] = static_cast<std::uint16_t>(narrow[i] * 257 + i % 97);
    }
    zuzuviz_image image8{narrow.data(), width, height, width * 3, ZUZUVIZ_RGB8};
    zuzuviz_image image16{wide.data(), width, height, width * 6, ZUZUVIZ_RGB16};
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = static_cast<zuzuviz_mode>(place.variant % 3);
    options.clip_white = 1.5;
    options.threads = 3;
    Bytes results;
    zuzuviz_histogram* linked = zuzuviz_histogram_new(8, nullptr);
    zuzuviz_histogram* half = zuzuviz_histogram_new(8, nullptr);
    zuzuviz_image top = image8;
    top.height = height / 2;
    results.push_back(static_cast<std::uint8_t>(zuzuviz_histogram_count(half, &top, &options)));
    results.push_back(static_cast<std::uint8_t>(zuzuviz_histogram_count(linked, &image8, &options)));
    results.push_back(static_cast<std::uint8_t>(zuzuviz_histogram_add(linked, half)));
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_curves_from_histogram(linked, &options, &status);
    results.push_back(static_cast<std::uint8_t>(status));
    results.push_back(static_cast<std::uint8_t>(zuzuviz_apply(&image8, curves, 2)));
    std::size_t length = 0;
    zuzuviz_curves_write(curves, ZUZUVIZ_FORMAT_JSON, nullptr, 0, &length);
    std::string json(length, '\0');
    results.push_back(
        static_cast<std::uint8_t>(zuzuviz_curves_write(curves, ZUZUVIZ_FORMAT_JSON, &json[0], json.size(), &length)));
    zuzuviz_curves_free(curves);
    zuzuviz_histogram_free(half);
    zuzuviz_histogram_free(linked);
    results.push_back(static_cast<std::uint8_t>(zuzuviz_enhance(&image16, &options)));
    Append(&results, narrow);
    const auto* wideBytes = reinterpret_cast<const std::uint8_t*>(wide.data());
    results.insert(results.end(), wideBytes, wideBytes + wide.size() * sizeof(std::uint16_t));
    results.insert(results.end(), json.begin(), json.end());
    return results;
}
#endif

struct NamedWorkload {
    const char* name;
    Workload run;
};

const std::vector<NamedWorkload>& Workloads() {
    static const std::vector<NamedWorkload> workloads = {
        {"exports", &Exports},
        {"transforms", &Transforms},
        {"resampled copies", &ResampledCopies},
        {"drawing", &Drawing},
        {"BMP file round trip", &FileRoundTrip},
        {"global memory", &GlobalMemory},
#ifdef ZUZUVIZ_STRESS_TOOLBOX
        {"toolbox", &Toolbox},
#endif
    };
    return workloads;
}

int Rounds() {
    const char* chosen = std::getenv("ZUZUVIZ_STRESS_ROUNDS");
    const int rounds = chosen == nullptr ? 0 : std::atoi(chosen);
    return rounds > 0 ? rounds : 200;
}

TEST(Stress, SixteenThreadsShareTheGlobalMemoryAndGdiTablesSafely) {
#ifdef ZUZUVIZ_STRESS_TOOLBOX
    // The toolbox's small pictures in stripes on its workers, as large ones are.
    zuzuviz::toolbox_impl::SetPixelsPerThreadForTests(1);
#endif
    const std::vector<NamedWorkload>& workloads = Workloads();
    TempFolder folder;
    const LiveResources before;

    // What each run gives alone.
    std::vector<std::vector<Bytes>> expected(workloads.size());
    for (std::size_t w = 0; w < workloads.size(); ++w) {
        for (int variant = 0; variant < kVariants; ++variant) {
            expected[w].push_back(workloads[w].run({variant, folder.Path("alone.bmp")}));
            ASSERT_FALSE(expected[w].back().empty()) << workloads[w].name << " made nothing";
        }
    }

    // Each thread goes round the workloads from a place of its own and
    // notes its first mismatch; the assertions are made here, afterwards.
    const int rounds = Rounds();
    std::vector<std::string> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string scratch = folder.Path("thread-" + std::to_string(t) + ".bmp");
            for (int round = 0; round < rounds && mismatches[t].empty(); ++round) {
                const std::size_t w = static_cast<std::size_t>(t + round) % workloads.size();
                const int variant = (t + 2 * round) % kVariants;
                if (workloads[w].run({variant, scratch}) != expected[w][variant]) {
                    mismatches[t] = std::string(workloads[w].name) + ", variant " + std::to_string(variant) +
                                    ", round " + std::to_string(round);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], "") << "thread " << t << " got other bytes than a run alone";
    }
    if (test_controls::Available()) {
        EXPECT_EQ(LiveResources(), before) << "every run gives back what it took";
        EXPECT_EQ(test_controls::LiveFileHandles(), 0u);
    }
}

}  // namespace
}  // namespace zuzuviz::testing
