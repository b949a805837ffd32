// The toolbox's two objects behind their opaque C names, and the helpers
// every entry point shares: picture and option checks, the layouts' sample
// positions, and the guard that keeps exceptions out of C callers.
#ifndef ZUZUVIZ_TOOLBOX_TOOLBOX_OBJECTS_H
#define ZUZUVIZ_TOOLBOX_TOOLBOX_OBJECTS_H

#include <zuzuviz/toolbox.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "tone/sample_passes.h"
#include "tone/tone_curves.h"

struct zuzuviz_histogram {
    int bits = 8;
    std::int32_t levels = 256;
    // red, green, blue, and the three summed (kept up to date).
    std::array<std::vector<std::uint64_t>, 4> counts;
    std::uint64_t pixels = 0;
    // The colours counted, on a coarse cube (see colour_cube.h), when the
    // histogram was counted for white balance; empty otherwise.
    std::vector<std::uint64_t> cube;
};

namespace zuzuviz::toolbox_impl {

enum class CurveOrigin { Enhance, Levels, Midtones, AutoMidtones, File };

}  // namespace zuzuviz::toolbox_impl

struct zuzuviz_curves {
    int bits = 8;
    std::int32_t levels = 256;
    zuzuviz_mode mode = ZUZUVIZ_PER_CHANNEL;
    zuzuviz::toolbox_impl::CurveOrigin origin = zuzuviz::toolbox_impl::CurveOrigin::Enhance;
    // Tables of red, green, blue and, in luminance mode, the combined curve;
    // values always, bytes as well at 8 bits (what the 8-bit passes read).
    // Luminance tables have 65,536 entries at both depths: an 8-bit
    // picture runs the 16-bit arithmetic on its samples x 257, so that the
    // two depths agree.
    std::array<std::vector<std::uint16_t>, 4> values;
    std::array<std::vector<std::uint8_t>, 4> bytes;
    std::array<std::int32_t, 4> black{};
    std::array<std::int32_t, 4> white{};
    zuzuviz_options options{};
    std::array<zuzuviz_levels, 3> explicitLevels{};  // Levels origin
    std::array<double, 3> midtones{};                // Midtones and AutoMidtones origins
    double target = 50.0;                            // AutoMidtones origin
    std::uint64_t pixels = 0;
    // The share of the samples counted on each black and white point.
    std::array<double, 4> blackShare{};
    std::array<double, 4> whiteShare{};
    std::array<double, 3> gains{1.0, 1.0, 1.0};  // white balance
    // Levels the tables were passed through after the channels' own
    // curves (zuzuviz_curves_with_master), kept for the curve files.
    bool hasMaster = false;
    zuzuviz_levels master{};
};

namespace zuzuviz::toolbox_impl {

constexpr int kTableCount = 4;
constexpr int kCombined = 3;

inline std::int32_t LevelsOf(int bits) { return bits == 16 ? 65536 : 256; }
// Entries of each table: luminance curves are always 16-bit wide.
inline std::int32_t TableLevels(int bits, zuzuviz_mode mode) {
    return mode == ZUZUVIZ_LUMINANCE ? 65536 : LevelsOf(bits);
}
// What one step of the 0..255 scale is worth at a depth.
inline std::int32_t ScaleOf(int bits) { return bits == 16 ? 257 : 1; }

// The checked facts of a picture.
struct ImageFacts {
    int bits = 8;
    tone::SampleLayout layout;
    std::size_t bytesPerSample = 1;
    std::size_t rowBytes = 0;
};

// The options of the first release end with `threads`: no caller's struct
// is shorter.
constexpr std::size_t kFirstOptionsSize = offsetof(zuzuviz_options, threads) + sizeof(int);
// The library's defaults, all of its fields.
zuzuviz_options DefaultOptions();
// A caller's options (struct_size bytes of its header's struct; null: the
// defaults) as this library's own, the fields it did not hold at their
// defaults; ZUZUVIZ_ERR_OPTIONS_SIZE for a size out of range or a field
// this library does not know that is set.
zuzuviz_status ReadOptions(const zuzuviz_options* given, zuzuviz_options* full);
// The library's options into the caller's struct_size bytes.
zuzuviz_status WriteOptions(const zuzuviz_options& full, zuzuviz_options* given);

zuzuviz_status CheckImage(const zuzuviz_image* image, ImageFacts* facts);
// The options' own fields; region and mask are checked against a picture
// by CheckCountingWindow.
zuzuviz_status CheckOptions(const zuzuviz_options& options);
zuzuviz_status CheckCountingWindow(const zuzuviz_options& options, const zuzuviz_image& image, zuzuviz_rect* window);
// The thread count to use: options' 0 means every core.
int ResolveThreads(int threads);
zuzuviz_status CheckThreads(int threads);

// Adds the picture's counted pixels to the histogram; unchanged on failure.
zuzuviz_status CountInto(zuzuviz_histogram& histogram, const zuzuviz_image& image, const zuzuviz_options& options);
// Every count back to zero.
void ClearHistogram(zuzuviz_histogram& histogram);

// The curves of a histogram under checked or unchecked options; null with
// the status when the options are refused.
zuzuviz_curves* CurvesFromHistogram(const zuzuviz_histogram& histogram, const zuzuviz_options& options,
                                    zuzuviz_status* status);

// Pixels clipped at each end for a clip of `percent`.
std::uint64_t ClipPixels(std::uint64_t pixels, double percent);

// Rounds half up, as every step of a curve does.
std::int32_t RoundHalfUp(double value);

// Runs `body` and turns what it throws into a status.
template <typename Body>
zuzuviz_status Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ZUZUVIZ_ERR_OUT_OF_MEMORY;
    } catch (...) {
        return ZUZUVIZ_ERR_INTERNAL;
    }
}

inline void SetStatus(zuzuviz_status* out, zuzuviz_status status) {
    if (out != nullptr) *out = status;
}

// The road of every entry point that makes an object: `body(&made)` runs
// guarded and answers a status; the caller gets the object, or null with
// the status (and nothing half-made left behind).
template <typename Made, typename Body>
Made* GuardedMake(zuzuviz_status* status, Body&& body) noexcept {
    Made* made = nullptr;
    const zuzuviz_status result = Guarded([&] { return body(&made); });
    SetStatus(status, result);
    if (result == ZUZUVIZ_OK) return made;
    delete made;
    return nullptr;
}

// An empty curve set of `bits` with `tables` tables of TableLevels entries.
zuzuviz_curves* NewCurves(int bits, int tables, zuzuviz_mode mode = ZUZUVIZ_PER_CHANNEL);
// Fills the byte tables from the values at 8 bits (a 65,536-entry table
// read at v x 257 and rounded back).
void FinishCurves(zuzuviz_curves& curves);

}  // namespace zuzuviz::toolbox_impl

#endif
