// Speed of the tone roads on one photo-sized picture (6000 x 4000, 24 MPix):
// the exports, the loops the exports used before their wide apply, the
// fast sample passes on one thread and on every core, the toolbox's
// zuzuviz_enhance on one thread and on every core at 8 and 16 bits, and
// OpenCV's calcHist with convertTo and with cv::LUT and libvips's
// vips_hist_find with vips_maplut as peers.  Beside them: the memory limit
// of the road (a read pass, then an in-place pass over the same bytes, on
// a spinning team of threads), a plain striped histogram, the toolbox's
// count and apply passes alone at each thread count, and the fixed costs
// of a call on small pictures and at 16 bits against plain loops.  Every
// road's bytes are checked against the plain reference loops before
// anything is timed; the run stops on a mismatch.
//
//   build/bench/enhance_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <zuzuviz/zuzuviz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/thread_team.h"
#include "exports/enhancement_driver.h"
#include "image/dib_image.h"
#include "dib/dib_layout.h"
#include "tone/cpu_features.h"
#include "tone/pixel_passes.h"
#include "tone/sample_passes.h"
#include "tone/tone_levels.h"

#ifdef ZUZUVIZ_BENCH_TOOLBOX
#include <zuzuviz/toolbox.h>
#endif

#ifdef ZUZUVIZ_BENCH_VIPS
#include "bench/vips_peer.h"
#endif

#ifdef ZUZUVIZ_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using zuzuviz::tone::Histogram8;
using zuzuviz::tone::PassScratch;
using zuzuviz::tone::SampleLayout;
using zuzuviz::tone::SampleRows;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kPixels = double(kWidth) * kHeight;
constexpr std::uint16_t kLevel = 5;
const std::uint32_t kStride = zuzuviz::RowStride(24, kWidth);
const SampleLayout kBgr{3, 2, 1, 0, -1};

// Smooth gradients plus noise, values mostly in 40..200, like a photo.
std::vector<std::uint8_t> PhotoLikeBits() {
    std::vector<std::uint8_t> bits(std::size_t(kStride) * kHeight);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double base = 120 + 60 * std::sin(x * 0.0011) * std::cos(y * 0.0017);
            std::uint8_t* p = &bits[std::size_t(y) * kStride + 3 * std::size_t(x)];
            for (int c = 0; c < 3; ++c) {
                const double v = base + 15 * std::sin((x + y) * 0.0007 + c) + noise(random);
                p[c] = std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    return bits;
}

const std::vector<std::uint8_t>& SourceBits() {
    static const std::vector<std::uint8_t> bits = PhotoLikeBits();
    return bits;
}

HGLOBAL NewPicture() {
    const std::vector<std::uint8_t>& bits = SourceBits();
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = static_cast<DWORD>(bits.size());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof header + bits.size());
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, bits.data(), bits.size());
    GlobalUnlock(block);
    return block;
}

void RestorePixels(HGLOBAL block) {
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memcpy(bytes + sizeof(BITMAPINFOHEADER), SourceBits().data(), SourceBits().size());
    GlobalUnlock(block);
}

// ---- Curves: the exports' own builders, on whatever histogram a road counted.

struct Curves8 {
    std::uint8_t column[3][256];
    const std::uint8_t* pointers[3];
};

bool StretchLevels(zuzuviz::ToneLevels& levels, bool perChannel) {
    const std::int32_t clip = zuzuviz::ClipCount(levels.pixelTotal, kLevel);
    return perChannel ? levels.StretchChannels(clip, 50.0) : levels.StretchCombined(clip, 50.0);
}

zuzuviz::ToneLevels LevelsFrom(const Histogram8& counts, std::uint64_t pixels) {
    zuzuviz::ToneLevels levels;
    for (int v = 0; v < 256; ++v) {
        std::uint32_t combined = 0;
        for (int c = 0; c < 3; ++c) {
            levels.counts[v][c] = static_cast<std::int32_t>(static_cast<std::uint32_t>(counts[c][v]));
            combined += static_cast<std::uint32_t>(counts[c][v]);
        }
        levels.counts[v][3] = static_cast<std::int32_t>(combined);
    }
    levels.pixelTotal = static_cast<std::uint32_t>(pixels);
    return levels;
}

void BuildCurves(const Histogram8& counts, std::uint64_t pixels, bool perChannel, Curves8& curves) {
    zuzuviz::ToneLevels levels = LevelsFrom(counts, pixels);
    StretchLevels(levels, perChannel);
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) curves.column[c][v] = levels.curveTable[v][c];
        curves.pointers[c] = curves.column[c];
    }
}

// ---- The roads, each over the picture's rows in place.

// The plain road: the reference loops straight over the rows.
void ReferenceEnhance(std::uint8_t* bits, bool perChannel) {
    using namespace zuzuviz;
    ToneLevels levels;
    const detail::PixelLayout layout{3, 2, 1, 0};
    for (int y = 0; y < kHeight; ++y) {
        detail::CountRowReference(bits + std::size_t(y) * kStride, kWidth, layout, levels.counts);
    }
    levels.pixelTotal = std::uint32_t(kWidth) * kHeight;
    StretchLevels(levels, perChannel);
    for (int y = 0; y < kHeight; ++y) {
        detail::MapRowReference(bits + std::size_t(y) * kStride, kWidth, layout, levels.curveTable);
    }
}

// The exports' loops on a processor without the wide byte lookup: the
// two-lane counter and the word-wise apply.
void PortableExportLoops(std::uint8_t* bits, bool perChannel) {
    using namespace zuzuviz;
    ToneLevels levels;
    const detail::PixelLayout layout{3, 2, 1, 0};
    detail::HistogramCounter counter(layout);
    for (int y = 0; y < kHeight; ++y) counter.CountRow(bits + std::size_t(y) * kStride, kWidth);
    counter.AddTo(levels.counts);
    levels.pixelTotal = std::uint32_t(kWidth) * kHeight;
    StretchLevels(levels, perChannel);
    const detail::ChannelCurves curves(levels.curveTable);
    for (int y = 0; y < kHeight; ++y) {
        detail::MapRowPortable(bits + std::size_t(y) * kStride, kWidth, layout, curves);
    }
}

// The exports' loops as they were before the wide apply, kept here to
// measure against: four lanes of counters, four packed pixels at a time,
// then the word-wise apply (unchanged since, as MapRowPortable).
void ExportLoopsBefore(std::uint8_t* bits, bool perChannel) {
    using namespace zuzuviz;
    static std::uint32_t lanes[4][3][256];
    std::memset(lanes, 0, sizeof lanes);
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* p = bits + std::size_t(y) * kStride;
        int x = 0;
        for (; x + 4 <= kWidth; x += 4, p += 12) {
            for (int lane = 0; lane < 4; ++lane) {
                ++lanes[lane][0][p[3 * lane + 2]];
                ++lanes[lane][1][p[3 * lane + 1]];
                ++lanes[lane][2][p[3 * lane]];
            }
        }
        for (; x < kWidth; ++x, p += 3) {
            ++lanes[0][0][p[2]];
            ++lanes[0][1][p[1]];
            ++lanes[0][2][p[0]];
        }
    }
    ToneLevels levels;
    for (int v = 0; v < 256; ++v) {
        std::uint32_t combined = 0;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t sum = lanes[0][c][v] + lanes[1][c][v] + lanes[2][c][v] + lanes[3][c][v];
            levels.counts[v][c] = static_cast<std::int32_t>(sum);
            combined += sum;
        }
        levels.counts[v][3] = static_cast<std::int32_t>(combined);
    }
    levels.pixelTotal = std::uint32_t(kWidth) * kHeight;
    StretchLevels(levels, perChannel);
    const detail::ChannelCurves curves(levels.curveTable);
    const detail::PixelLayout layout{3, 2, 1, 0};
    for (int y = 0; y < kHeight; ++y) {
        detail::MapRowPortable(bits + std::size_t(y) * kStride, kWidth, layout, curves);
    }
}

SampleRows<std::uint8_t> Stripe(std::uint8_t* bits, int top, int height) {
    return {bits + std::size_t(top) * kStride, std::ptrdiff_t(kStride), kWidth, height};
}

SampleRows<const std::uint8_t> ConstStripe(const std::uint8_t* bits, int top, int height) {
    return {bits + std::size_t(top) * kStride, std::ptrdiff_t(kStride), kWidth, height};
}

// Count, build the curves, map: the fast sample passes on one thread.
void FastRoad(std::uint8_t* bits, bool perChannel, PassScratch& scratch) {
    Histogram8 counts = {};
    const std::uint64_t pixels = zuzuviz::tone::CountSamples(ConstStripe(bits, 0, kHeight), kBgr, {}, counts, scratch);
    Curves8 curves;
    BuildCurves(counts, pixels, perChannel, curves);
    zuzuviz::tone::MapSamples(Stripe(bits, 0, kHeight), kBgr, curves.pointers, scratch);
}

int Cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// 1, 2, 4, 8 threads and every core.
std::vector<int> ThreadCounts() {
    std::vector<int> counts;
    for (int threads : {1, 2, 4, 8}) {
        if (threads < Cores()) counts.push_back(threads);
    }
    counts.push_back(Cores());
    return counts;
}

// Rows [first, end) of stripe `index` of `parts` over `rows` rows.
std::pair<int, int> Share(int rows, int index, int parts) {
    return {int(std::int64_t{rows} * index / parts), int(std::int64_t{rows} * (index + 1) / parts)};
}

// The same road split into one stripe per thread of a spinning team, each
// thread with its own scratch and histograms kept from call to call: what
// the passes reach with no pool and no fresh tables.
void ThreadedRoad(std::uint8_t* bits, bool perChannel, std::vector<PassScratch>& scratches) {
    zuzuviz::bench::ThreadTeam& team = zuzuviz::bench::ThreadTeam::Of(static_cast<int>(scratches.size()));
    const int threads = team.Size();
    static std::vector<Histogram8> counts(static_cast<std::size_t>(Cores()));
    std::vector<std::uint64_t> pixels(threads, 0);
    team.Run([&](int t) {
        const auto [top, end] = Share(kHeight, t, threads);
        std::memset(counts[t], 0, sizeof(Histogram8));
        pixels[t] = zuzuviz::tone::CountSamples(ConstStripe(bits, top, end - top), kBgr, {}, counts[t], scratches[t]);
    });
    Histogram8 total = {};
    std::uint64_t totalPixels = 0;
    for (int t = 0; t < threads; ++t) {
        totalPixels += pixels[t];
        for (int c = 0; c < 3; ++c) {
            for (int v = 0; v < 256; ++v) total[c][v] += counts[t][c][v];
        }
    }
    Curves8 curves;
    BuildCurves(total, totalPixels, perChannel, curves);
    team.Run([&](int t) {
        const auto [top, end] = Share(kHeight, t, threads);
        zuzuviz::tone::MapSamples(Stripe(bits, top, end - top), kBgr, curves.pointers, scratches[t]);
    });
}

std::vector<PassScratch>& ThreadScratches() {
    static std::vector<PassScratch> scratches(static_cast<std::size_t>(Cores()));
    return scratches;
}

// ---- The memory limit of the road: every byte read once (the count
// pass), then read and written once in place (the apply pass), in stripes
// on `threads` threads of a spinning team, eight bytes at a time.

std::atomic<std::uint64_t> memorySink{0};

void MemoryPasses(std::uint8_t* bits, std::size_t bytes, int threads) {
    zuzuviz::bench::ThreadTeam& team = zuzuviz::bench::ThreadTeam::Of(threads);
    const int lines = static_cast<int>(bytes / 64);  // stripes on cache-line bounds
    auto* words = reinterpret_cast<std::uint64_t*>(bits);
    team.Run([&](int t) {
        const auto [first, end] = Share(lines, t, threads);
        std::uint64_t sum = 0;
        for (std::size_t i = std::size_t(first) * 8; i < std::size_t(end) * 8; ++i) sum += words[i];
        memorySink.fetch_add(sum, std::memory_order_relaxed);
    });
    team.Run([&](int t) {
        const auto [first, end] = Share(lines, t, threads);
        for (std::size_t i = std::size_t(first) * 8; i < std::size_t(end) * 8; ++i) words[i] = ~words[i];
    });
}

// ---- A plain striped histogram: each thread counts its rows into four
// private lanes of counters (one lane a pixel of four, no false sharing),
// summed once all are done.

struct alignas(64) LaneCounts {
    std::uint32_t lanes[4][3][256];
};

void PlainStripedHistogram(const std::uint8_t* bits, int threads, Histogram8& total) {
    zuzuviz::bench::ThreadTeam& team = zuzuviz::bench::ThreadTeam::Of(threads);
    static std::vector<LaneCounts> tables(static_cast<std::size_t>(Cores()));
    team.Run([&](int t) {
        const auto [top, end] = Share(kHeight, t, threads);
        LaneCounts& table = tables[t];
        std::memset(&table, 0, sizeof table);
        for (int y = top; y < end; ++y) {
            const std::uint8_t* p = bits + std::size_t(y) * kStride;
            int x = 0;
            for (; x + 4 <= kWidth; x += 4, p += 12) {
                for (int lane = 0; lane < 4; ++lane) {
                    ++table.lanes[lane][0][p[3 * lane + 2]];
                    ++table.lanes[lane][1][p[3 * lane + 1]];
                    ++table.lanes[lane][2][p[3 * lane]];
                }
            }
            for (; x < kWidth; ++x, p += 3) {
                ++table.lanes[0][0][p[2]];
                ++table.lanes[0][1][p[1]];
                ++table.lanes[0][2][p[0]];
            }
        }
    });
    std::memset(total, 0, sizeof(Histogram8));
    for (int t = 0; t < threads; ++t) {
        for (int lane = 0; lane < 4; ++lane) {
            for (int c = 0; c < 3; ++c) {
                for (int v = 0; v < 256; ++v) total[c][v] += tables[t].lanes[lane][c][v];
            }
        }
    }
}

// ---- 16 bits: the same picture widened, with noise in the low byte, and a
// plain linear stretch per channel (the bench's own: both roads share it).

const std::vector<std::uint16_t>& SourceSamples16() {
    static const std::vector<std::uint16_t> samples = [] {
        std::vector<std::uint16_t> wide(std::size_t(kWidth) * kHeight * 3);
        std::mt19937 random(16);
        const std::vector<std::uint8_t>& bits = SourceBits();
        for (int y = 0; y < kHeight; ++y) {
            for (int i = 0; i < 3 * kWidth; ++i) {
                wide[std::size_t(y) * kWidth * 3 + i] =
                    static_cast<std::uint16_t>(bits[std::size_t(y) * kStride + i] * 256 + random() % 256);
            }
        }
        return wide;
    }();
    return samples;
}

struct Road16 {
    std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(3 * 65536);
    std::vector<std::uint16_t> curves = std::vector<std::uint16_t>(3 * 65536);
};

void BuildCurves16(Road16& road, std::uint64_t pixels) {
    const std::uint64_t clip = pixels * kLevel / 1000;
    for (int c = 0; c < 3; ++c) {
        const std::uint64_t* counts = &road.counts[std::size_t(c) * 65536];
        int low = 0, high = 65535;
        for (std::uint64_t sum = 0; low < 65535 && (sum += counts[low]) <= clip;) ++low;
        for (std::uint64_t sum = 0; high > 0 && (sum += counts[high]) <= clip;) --high;
        std::uint16_t* curve = &road.curves[std::size_t(c) * 65536];
        const double scale = high > low ? 65535.0 / (high - low) : 0.0;
        for (int v = 0; v < 65536; ++v) {
            curve[v] = v <= low ? 0 : v >= high ? 65535 : static_cast<std::uint16_t>((v - low) * scale);
        }
    }
}

void Enhance16(std::uint16_t* samples, Road16& road, PassScratch* scratch) {
    std::fill(road.counts.begin(), road.counts.end(), 0);
    const SampleLayout rgb{3, 0, 1, 2, -1};
    const SampleRows<const std::uint16_t> rows{samples, std::ptrdiff_t(kWidth) * 6, kWidth, kHeight};
    const zuzuviz::tone::Histogram16 counts{{&road.counts[0], &road.counts[65536], &road.counts[131072]}};
    const std::uint64_t pixels = scratch ? zuzuviz::tone::CountSamples(rows, rgb, {}, counts, *scratch)
                                         : zuzuviz::tone::CountSamplesReference(rows, rgb, {}, counts);
    BuildCurves16(road, pixels);
    const std::uint16_t* const curves[3] = {&road.curves[0], &road.curves[65536], &road.curves[131072]};
    const SampleRows<std::uint16_t> out{samples, std::ptrdiff_t(kWidth) * 6, kWidth, kHeight};
    if (scratch)
        zuzuviz::tone::MapSamples(out, rgb, curves, *scratch);
    else
        zuzuviz::tone::MapSamplesReference(out, rgb, curves);
}

// ---- The toolbox: zuzuviz_enhance with the clips of the level, which
// gives the exports' bytes, on the DIB's rows walked top row first.

#ifdef ZUZUVIZ_BENCH_TOOLBOX
zuzuviz_options ToolboxOptions(bool perChannel, int threads) {
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = perChannel ? ZUZUVIZ_PER_CHANNEL : ZUZUVIZ_COMBINED;
    options.clip_black = options.clip_white = kLevel * 0.1;
    options.threads = threads;
    return options;
}

zuzuviz_image BgrImage(std::uint8_t* bits, int width, int height, std::ptrdiff_t stride) {
    return zuzuviz_image{bits, width, height, stride, ZUZUVIZ_BGR8};
}

zuzuviz_image DibImage(std::uint8_t* bits) {
    return BgrImage(bits + std::size_t(kHeight - 1) * kStride, kWidth, kHeight, -std::ptrdiff_t(kStride));
}

zuzuviz_status ToolboxEnhance(std::uint8_t* bits, bool perChannel, int threads) {
    zuzuviz_image image = DibImage(bits);
    const zuzuviz_options options = ToolboxOptions(perChannel, threads);
    return zuzuviz_enhance(&image, &options);
}

zuzuviz_status ToolboxEnhance16On(std::uint16_t* samples, int width, int height, int threads) {
    zuzuviz_image image{samples, width, height, std::ptrdiff_t(width) * 6, ZUZUVIZ_RGB16};
    const zuzuviz_options options = ToolboxOptions(true, threads);
    return zuzuviz_enhance(&image, &options);
}

zuzuviz_status ToolboxEnhance16(std::uint16_t* samples, int threads) {
    return ToolboxEnhance16On(samples, kWidth, kHeight, threads);
}
#endif

// ---- OpenCV: calcHist per channel, then convertTo with the combined
// stretch's black and white points (a straight line, so not our bytes) or
// cv::LUT through our per-channel curves (our bytes).

#ifdef ZUZUVIZ_BENCH_OPENCV
void OpenCvHistogram(const cv::Mat& image, Histogram8& counts) {
    const int histSize[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    for (int c = 0; c < 3; ++c) {
        cv::Mat hist;
        const int channels[] = {c};
        cv::calcHist(&image, 1, channels, cv::Mat(), hist, 1, histSize, ranges);
        // OpenCV's channel c is our blue, green, red in turn.
        for (int v = 0; v < 256; ++v) counts[2 - c][v] = static_cast<std::uint64_t>(hist.at<float>(v));
    }
}

void OpenCvConvertTo(std::uint8_t* bits) {
    cv::Mat image(kHeight, kWidth, CV_8UC3, bits, kStride);
    Histogram8 counts = {};
    OpenCvHistogram(image, counts);
    zuzuviz::ToneLevels levels = LevelsFrom(counts, std::uint64_t(kWidth) * kHeight);
    const std::int32_t entries = 3 * zuzuviz::ClipCount(levels.pixelTotal, kLevel);
    const int low = levels.FindLowLevel(entries, zuzuviz::Combined);
    const int high = levels.FindHighLevel(entries, zuzuviz::Combined);
    const double alpha = high > low ? 255.0 / (high - low) : 1.0;
    image.convertTo(image, -1, alpha, -low * alpha);
}

// OpenCV's rows of any picture of packed BGR rows.
void OpenCvLutOn(std::uint8_t* bits, int width, int height, std::size_t stride) {
    cv::Mat image(height, width, CV_8UC3, bits, stride);
    Histogram8 counts = {};
    OpenCvHistogram(image, counts);
    Curves8 curves;
    BuildCurves(counts, std::uint64_t(width) * height, true, curves);
    cv::Mat lut(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v) {
        lut.at<cv::Vec3b>(v) = cv::Vec3b(curves.column[2][v], curves.column[1][v], curves.column[0][v]);
    }
    cv::LUT(image, lut, image);
}

void OpenCvLut(std::uint8_t* bits) { OpenCvLutOn(bits, kWidth, kHeight, kStride); }
#endif

// ---- libvips: vips_hist_find, our per-channel curves from its counts,
// vips_maplut into a second buffer (libvips writes new images; it has no
// in-place map).

#ifdef ZUZUVIZ_BENCH_VIPS
bool VipsEnhance(const std::uint8_t* bits, std::uint8_t* out, int width, int height) {
    Histogram8 bands = {}, counts = {};
    if (!zuzuviz::bench::VipsHistogram(bits, width, height, bands)) return false;
    for (int c = 0; c < 3; ++c) std::memcpy(counts[c], bands[2 - c], sizeof counts[c]);  // bands are B, G, R
    Curves8 curves;
    BuildCurves(counts, std::uint64_t(width) * height, true, curves);
    std::uint8_t lut[256][3];
    for (int v = 0; v < 256; ++v) {
        for (int band = 0; band < 3; ++band) lut[v][band] = curves.column[2 - band][v];
    }
    return zuzuviz::bench::VipsMapLut(bits, out, width, height, lut);
}
#endif

// ---- Small pictures: the top-left corner of the photo, rows packed.

// A tile, a thumbnail, a web picture and one megapixel.
std::vector<std::pair<int, int>> SmallSizes() { return {{64, 64}, {320, 240}, {800, 600}, {1000, 1000}}; }

struct Small8 {
    int width, height;
    std::vector<std::uint8_t> bits;
    std::size_t Stride() const { return std::size_t(width) * 3; }
};

Small8 Corner8(int width, int height) {
    Small8 small{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        std::memcpy(&small.bits[std::size_t(y) * small.Stride()], &SourceBits()[std::size_t(y) * kStride],
                    small.Stride());
    }
    return small;
}

std::vector<std::uint16_t> Corner16(int width, int height) {
    std::vector<std::uint16_t> corner(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&corner[std::size_t(y) * width * 3], &SourceSamples16()[std::size_t(y) * kWidth * 3],
                    std::size_t(width) * 6);
    }
    return corner;
}

// ---- A plain 16-bit loop, the yardstick of the toolbox's fixed costs:
// 32-bit counters cleared every call, a per-channel linear stretch of the
// level's clip, three 65,536-entry tables, one pixel at a time.

struct Plain16 {
    std::vector<std::uint32_t> counts = std::vector<std::uint32_t>(3 * 65536);
    std::vector<std::uint16_t> tables = std::vector<std::uint16_t>(3 * 65536);
};

void PlainEnhance16(std::uint16_t* samples, std::size_t pixels, Plain16& plain) {
    std::fill(plain.counts.begin(), plain.counts.end(), 0);
    std::uint32_t* counts[3] = {&plain.counts[0], &plain.counts[65536], &plain.counts[131072]};
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) ++counts[c][samples[3 * i + c]];
    }
    const std::uint64_t clip = pixels * kLevel / 1000;
    std::uint16_t* tables[3] = {&plain.tables[0], &plain.tables[65536], &plain.tables[131072]};
    for (int c = 0; c < 3; ++c) {
        int low = 0, high = 65535;
        for (std::uint64_t sum = 0; low < 65535 && (sum += counts[c][low]) <= clip;) ++low;
        for (std::uint64_t sum = 0; high > 0 && (sum += counts[c][high]) <= clip;) --high;
        const double scale = high > low ? 65535.0 / (high - low) : 0.0;
        for (int v = 0; v < 65536; ++v) {
            tables[c][v] = v <= low ? 0 : v >= high ? 65535 : static_cast<std::uint16_t>((v - low) * scale);
        }
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) samples[3 * i + c] = tables[c][samples[3 * i + c]];
    }
}

// ---- Checks before timing.

void Require(bool same, const char* road) {
    if (same) return;
    std::fprintf(stderr, "enhance_bench: %s and the reference loops disagree\n", road);
    std::exit(1);
}

std::vector<std::uint8_t> ReferenceResult(bool perChannel) {
    std::vector<std::uint8_t> bits = SourceBits();
    ReferenceEnhance(bits.data(), perChannel);
    return bits;
}

template <typename Road>
void CheckRoad(const char* name, bool perChannel, Road&& road) {
    std::vector<std::uint8_t> bits = SourceBits();
    road(bits.data());
    Require(bits == ReferenceResult(perChannel), name);
}

void CheckAgreement() {
    for (bool perChannel : {false, true}) {
        HGLOBAL block = NewPicture();
        const EnhanceResult result = perChannel ? ZUZuvizEnhanceDIB(block, kLevel) : ZREnhanceDIB(block, kLevel);
        GlobalUnlock(block);
        auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
        const std::vector<std::uint8_t> reference = ReferenceResult(perChannel);
        Require(
            result == ZR_Ok && std::memcmp(bytes + sizeof(BITMAPINFOHEADER), reference.data(), reference.size()) == 0,
            perChannel ? "ZUZuvizEnhanceDIB" : "ZREnhanceDIB");
        GlobalUnlock(block);
        GlobalFree(block);
        CheckRoad("the exports' portable loops", perChannel,
                  [&](std::uint8_t* bits) { PortableExportLoops(bits, perChannel); });
        CheckRoad("the exports' loops before", perChannel,
                  [&](std::uint8_t* bits) { ExportLoopsBefore(bits, perChannel); });
        PassScratch scratch;
        CheckRoad("the fast road", perChannel, [&](std::uint8_t* bits) { FastRoad(bits, perChannel, scratch); });
        CheckRoad("the threaded fast road", perChannel,
                  [&](std::uint8_t* bits) { ThreadedRoad(bits, perChannel, ThreadScratches()); });
#ifdef ZUZUVIZ_BENCH_TOOLBOX
        for (int threads : {1, 0}) {
            CheckRoad(threads == 1 ? "zuzuviz_enhance" : "zuzuviz_enhance on every core", perChannel,
                      [&](std::uint8_t* bits) {
                          Require(ToolboxEnhance(bits, perChannel, threads) == ZUZUVIZ_OK, "zuzuviz_enhance");
                      });
        }
#endif
    }
#ifdef ZUZUVIZ_BENCH_TOOLBOX
    // At 16 bits the toolbox is its own reference: every core gives the
    // bytes of one thread.
    std::vector<std::uint16_t> oneThread = SourceSamples16(), everyCore = SourceSamples16();
    Require(ToolboxEnhance16(oneThread.data(), 1) == ZUZUVIZ_OK &&
                ToolboxEnhance16(everyCore.data(), 0) == ZUZUVIZ_OK && oneThread == everyCore,
            "zuzuviz_enhance at 16 bits on every core");
#endif
    std::vector<std::uint16_t> fast = SourceSamples16(), plain = SourceSamples16();
    Road16 fastRoad, plainRoad;
    PassScratch scratch;
    Enhance16(fast.data(), fastRoad, &scratch);
    Enhance16(plain.data(), plainRoad, nullptr);
    Require(fast == plain, "the 16-bit fast road");
#ifdef ZUZUVIZ_BENCH_OPENCV
    cv::setNumThreads(1);
    CheckRoad("calcHist + cv::LUT", true, OpenCvLut);
    Histogram8 ours = {}, theirs = {};
    zuzuviz::tone::CountSamplesReference(ConstStripe(SourceBits().data(), 0, kHeight), kBgr, {}, ours);
    std::vector<std::uint8_t> bits = SourceBits();
    OpenCvHistogram(cv::Mat(kHeight, kWidth, CV_8UC3, bits.data(), kStride), theirs);
    Require(std::memcmp(ours, theirs, sizeof ours) == 0, "calcHist");
#endif
    Histogram8 reference = {}, striped = {};
    zuzuviz::tone::CountSamplesReference(ConstStripe(SourceBits().data(), 0, kHeight), kBgr, {}, reference);
    for (int threads : ThreadCounts()) {
        PlainStripedHistogram(SourceBits().data(), threads, striped);
        Require(std::memcmp(reference, striped, sizeof reference) == 0, "the plain striped histogram");
    }
#ifdef ZUZUVIZ_BENCH_VIPS
    for (int threads : {1, 0}) {
        zuzuviz::bench::SetVipsThreads(threads);
        Histogram8 bands = {};
        Require(zuzuviz::bench::VipsHistogram(SourceBits().data(), kWidth, kHeight, bands), "vips_hist_find");
        for (int c = 0; c < 3; ++c)
            Require(std::memcmp(bands[2 - c], reference[c], sizeof bands[c]) == 0, "vips_hist_find");
        std::vector<std::uint8_t> out(SourceBits().size());
        Require(VipsEnhance(SourceBits().data(), out.data(), kWidth, kHeight) && out == ReferenceResult(true),
                "vips_hist_find + vips_maplut");
    }
#endif
#ifdef ZUZUVIZ_BENCH_TOOLBOX
    // The small pictures: every road there against the reference loops.
    for (const auto& [width, height] : SmallSizes()) {
        Small8 source = Corner8(width, height);
        Small8 expected = source;
        Histogram8 counts = {};
        const SampleRows<std::uint8_t> rows{expected.bits.data(), std::ptrdiff_t(expected.Stride()), width, height};
        zuzuviz::tone::CountSamplesReference(SampleRows<const std::uint8_t>{rows.first, rows.stride, width, height},
                                             kBgr, {}, counts);
        Curves8 curves;
        BuildCurves(counts, std::uint64_t(width) * height, true, curves);
        zuzuviz::tone::MapSamplesReference(rows, kBgr, curves.pointers);
        for (int threads : {1, 0}) {
            Small8 ours = source;
            zuzuviz_image image = BgrImage(ours.bits.data(), width, height, std::ptrdiff_t(ours.Stride()));
            const zuzuviz_options options = ToolboxOptions(true, threads);
            Require(zuzuviz_enhance(&image, &options) == ZUZUVIZ_OK && ours.bits == expected.bits,
                    "zuzuviz_enhance on a small picture");
        }
#ifdef ZUZUVIZ_BENCH_OPENCV
        Small8 theirs = source;
        OpenCvLutOn(theirs.bits.data(), width, height, theirs.Stride());
        Require(theirs.bits == expected.bits, "calcHist + cv::LUT on a small picture");
#endif
#ifdef ZUZUVIZ_BENCH_VIPS
        std::vector<std::uint8_t> out(source.bits.size());
        Require(VipsEnhance(source.bits.data(), out.data(), width, height) && out == expected.bits,
                "vips_hist_find + vips_maplut on a small picture");
#endif
    }
#endif
}

// ---- The timed runs.

void ReportPixels(benchmark::State& state) {
    state.counters["MPix/s"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Times `road` on a fresh copy of the picture each iteration.
template <typename Road>
void TimeRoad(benchmark::State& state, Road&& road) {
    std::vector<std::uint8_t> bits = SourceBits();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(bits.data(), SourceBits().data(), bits.size());
        state.ResumeTiming();
        road(bits.data());
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

void BM_HistogramPass(benchmark::State& state) {
    HGLOBAL block = NewPicture();
    zuzuviz::DIBImage image;
    image.AttachHandle(block);
    zuzuviz::ToneLevels levels;
    for (auto _ : state) {
        levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1);
        benchmark::DoNotOptimize(levels.counts);
    }
    ReportPixels(state);
}

void BM_ApplyPass(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    HGLOBAL block = NewPicture();
    zuzuviz::DIBImage image;
    image.AttachHandle(block);
    zuzuviz::ToneLevels levels;
    levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1);
    if (perChannel)
        levels.StretchChannels(120000, 50.0);
    else
        levels.StretchCombined(120000, 50.0);
    for (auto _ : state) {
        levels.ApplyCurves(image);
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

void BM_Export(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    HGLOBAL block = NewPicture();
    for (auto _ : state) {
        state.PauseTiming();
        RestorePixels(block);
        state.ResumeTiming();
        const EnhanceResult result = perChannel ? ZUZuvizEnhanceDIB(block, kLevel) : ZREnhanceDIB(block, kLevel);
        GlobalUnlock(block);
        benchmark::DoNotOptimize(result);
    }
    GlobalFree(block);
    ReportPixels(state);
}

void BM_PortableExportLoops(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    TimeRoad(state, [&](std::uint8_t* bits) { PortableExportLoops(bits, perChannel); });
}

void BM_ExportLoopsBefore(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    TimeRoad(state, [&](std::uint8_t* bits) { ExportLoopsBefore(bits, perChannel); });
}

void BM_ReferenceLoops(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    TimeRoad(state, [&](std::uint8_t* bits) { ReferenceEnhance(bits, perChannel); });
}

void BM_SampleCount(benchmark::State& state) {
    PassScratch scratch;
    for (auto _ : state) {
        Histogram8 counts = {};
        zuzuviz::tone::CountSamples(ConstStripe(SourceBits().data(), 0, kHeight), kBgr, {}, counts, scratch);
        benchmark::DoNotOptimize(counts);
    }
    ReportPixels(state);
}

void BM_SampleMap(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    std::vector<std::uint8_t> bits = SourceBits();
    Histogram8 counts = {};
    zuzuviz::tone::CountSamplesReference(ConstStripe(bits.data(), 0, kHeight), kBgr, {}, counts);
    Curves8 curves;
    BuildCurves(counts, std::uint64_t(kWidth) * kHeight, perChannel, curves);
    PassScratch scratch;
    for (auto _ : state) {
        zuzuviz::tone::MapSamples(Stripe(bits.data(), 0, kHeight), kBgr, curves.pointers, scratch);
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

void BM_FastRoad(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    PassScratch scratch;
    TimeRoad(state, [&](std::uint8_t* bits) { FastRoad(bits, perChannel, scratch); });
}

void BM_FastRoadAllCores(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    TimeRoad(state, [&](std::uint8_t* bits) { ThreadedRoad(bits, perChannel, ThreadScratches()); });
}

void BM_FastRoad16(benchmark::State& state) {
    std::vector<std::uint16_t> samples = SourceSamples16();
    Road16 road;
    PassScratch scratch;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(samples.data(), SourceSamples16().data(), samples.size() * 2);
        state.ResumeTiming();
        Enhance16(samples.data(), road, &scratch);
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

// Every thread count, the best of five runs each (see RatioReporter).
void EachThreadCount(benchmark::internal::Benchmark* b) {
    for (int threads : ThreadCounts()) b->Arg(threads);
    b->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->MinTime(0.2);
}

#ifdef ZUZUVIZ_BENCH_TOOLBOX
void BM_Toolbox(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    const int threads = static_cast<int>(state.range(1));
    TimeRoad(state, [&](std::uint8_t* bits) { ToolboxEnhance(bits, perChannel, threads); });
}

void BM_Toolbox16(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    std::vector<std::uint16_t> samples = SourceSamples16();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(samples.data(), SourceSamples16().data(), samples.size() * 2);
        state.ResumeTiming();
        ToolboxEnhance16(samples.data(), threads);
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

BENCHMARK(BM_Toolbox)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"perChannel", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->MinTime(0.2);
BENCHMARK(BM_Toolbox16)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// zuzuviz_enhance per channel at each thread count, and its two passes
// alone: zuzuviz_histogram_count, and zuzuviz_apply of curves made once.
void BM_ToolboxThreads(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    TimeRoad(state, [&](std::uint8_t* bits) { ToolboxEnhance(bits, true, threads); });
}

void BM_ToolboxCount(benchmark::State& state) {
    std::vector<std::uint8_t> bits = SourceBits();
    const zuzuviz_image image = DibImage(bits.data());
    const zuzuviz_options options = ToolboxOptions(true, static_cast<int>(state.range(0)));
    zuzuviz_histogram* histogram = zuzuviz_histogram_new(8, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(zuzuviz_histogram_count(histogram, &image, &options));
    zuzuviz_histogram_free(histogram);
    ReportPixels(state);
}

void BM_ToolboxApply(benchmark::State& state) {
    std::vector<std::uint8_t> bits = SourceBits();
    zuzuviz_image image = DibImage(bits.data());
    const zuzuviz_options options = ToolboxOptions(true, 1);
    zuzuviz_curves* curves = zuzuviz_analyse(&image, &options, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zuzuviz_apply(&image, curves, static_cast<int>(state.range(0))));
        benchmark::ClobberMemory();
    }
    zuzuviz_curves_free(curves);
    ReportPixels(state);
}

BENCHMARK(BM_ToolboxThreads)->Apply(EachThreadCount);
BENCHMARK(BM_ToolboxCount)->Apply(EachThreadCount);
BENCHMARK(BM_ToolboxApply)->Apply(EachThreadCount);

// One call on a small picture, again and again in place (a stretched
// picture costs the same to stretch again), on one thread and on the
// default of every core.
void BM_Small(benchmark::State& state) {
    Small8 small = Corner8(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    zuzuviz_image image = BgrImage(small.bits.data(), small.width, small.height, std::ptrdiff_t(small.Stride()));
    const zuzuviz_options options = ToolboxOptions(true, static_cast<int>(state.range(2)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zuzuviz_enhance(&image, &options));
        benchmark::ClobberMemory();
    }
}

void BM_Small16(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<std::uint16_t> samples = Corner16(width, height);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToolboxEnhance16On(samples.data(), width, height, static_cast<int>(state.range(2))));
        benchmark::ClobberMemory();
    }
}

void SmallArgs(benchmark::internal::Benchmark* b) {
    for (const auto& [width, height] : SmallSizes()) {
        for (int threads : {1, 0}) b->Args({width, height, threads});
    }
    b->ArgNames({"w", "h", "threads"})->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_Small)->Apply(SmallArgs);
BENCHMARK(BM_Small16)
    ->Args({64, 64, 1})
    ->Args({64, 64, 0})
    ->ArgNames({"w", "h", "threads"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
#endif

// The memory limit and the plain striped histogram at each thread count.
void BM_MemoryLimit(benchmark::State& state) {
    std::vector<std::uint8_t> bits = SourceBits();
    for (auto _ : state) {
        MemoryPasses(bits.data(), bits.size(), static_cast<int>(state.range(0)));
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

void BM_PlainHistogram(benchmark::State& state) {
    Histogram8 counts;
    for (auto _ : state) {
        PlainStripedHistogram(SourceBits().data(), static_cast<int>(state.range(0)), counts);
        benchmark::DoNotOptimize(counts);
    }
    ReportPixels(state);
}

BENCHMARK(BM_MemoryLimit)->Apply(EachThreadCount);
BENCHMARK(BM_PlainHistogram)->Apply(EachThreadCount);

// The plain 16-bit loop on the 64 x 64 corner and the whole picture.
// The whole picture is put back before each call, as BM_Toolbox16 does, so
// that both count and map the same levels; otherwise every call would
// stretch the last one's output, whose levels pile up at both ends.
void BM_Plain16(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const std::vector<std::uint16_t> source = Corner16(width, height);
    std::vector<std::uint16_t> samples = source;
    const bool restore = width == kWidth && height == kHeight;
    Plain16 plain;
    for (auto _ : state) {
        if (restore) {
            state.PauseTiming();
            std::memcpy(samples.data(), source.data(), samples.size() * 2);
            state.ResumeTiming();
        }
        PlainEnhance16(samples.data(), std::size_t(width) * height, plain);
        benchmark::ClobberMemory();
    }
    state.counters["MPix/s"] =
        benchmark::Counter(double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Plain16)
    ->Args({64, 64})
    ->Args({kWidth, kHeight})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK(BM_HistogramPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPass)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortableExportLoops)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportLoopsBefore)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLoops)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleMap)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastRoad)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastRoadAllCores)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("perChannel")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->MinTime(0.2);
BENCHMARK(BM_FastRoad16)->Unit(benchmark::kMillisecond);

#ifdef ZUZUVIZ_BENCH_OPENCV
void BM_OpenCvConvertTo(benchmark::State& state) {
    cv::setNumThreads(1);
    TimeRoad(state, OpenCvConvertTo);
}

void BM_OpenCvLut(benchmark::State& state) {
    cv::setNumThreads(state.range(0) == 0 ? -1 : 1);
    TimeRoad(state, OpenCvLut);
    cv::setNumThreads(1);
}

void BM_OpenCvSmall(benchmark::State& state) {
    cv::setNumThreads(1);
    Small8 small = Corner8(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        OpenCvLutOn(small.bits.data(), small.width, small.height, small.Stride());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_OpenCvConvertTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvLut)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3);
BENCHMARK(BM_OpenCvSmall)
    ->Args({64, 64})
    ->Args({320, 240})
    ->Args({800, 600})
    ->Args({1000, 1000})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
#endif

#ifdef ZUZUVIZ_BENCH_VIPS
void BM_Vips(benchmark::State& state) {
    zuzuviz::bench::SetVipsThreads(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out(SourceBits().size());
    TimeRoad(state, [&](std::uint8_t* bits) { VipsEnhance(bits, out.data(), kWidth, kHeight); });
}

void BM_VipsSmall(benchmark::State& state) {
    zuzuviz::bench::SetVipsThreads(1);
    Small8 small = Corner8(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> out(small.bits.size());
    for (auto _ : state) {
        VipsEnhance(small.bits.data(), out.data(), small.width, small.height);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Vips)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_VipsSmall)
    ->Args({64, 64})
    ->Args({320, 240})
    ->Args({800, 600})
    ->Args({1000, 1000})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
#endif

// The console report, then one table of every road's rate and its ratios
// to the peers and to the loops the exports had before.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            auto found = run.counters.find("MPix/s");
            // Of repeated runs, the best: on a shared machine the others'
            // load only ever slows a run down.
            const std::string name = PlainName(run.benchmark_name());
            if (found != run.counters.end()) rates_[name] = std::max(rates_[name], double(found->second.value));
            const double micros = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
            micros_[name] = micros_.count(name) ? std::min(micros_[name], micros) : micros;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double convertTo = Rate("BM_OpenCvConvertTo");
        const double lut = Rate("BM_OpenCvLut/threads:1/real_time");
        std::printf("\n%-44s %9s %12s %10s %10s\n", "road (one thread unless said)", "MPix/s", "vs before", "vs cvt",
                    "vs LUT");
        Line("ZREnhanceDIB", "BM_Export/perChannel:0", "BM_ExportLoopsBefore/perChannel:0", convertTo, 0);
        Line("ZUZuvizEnhanceDIB", "BM_Export/perChannel:1", "BM_ExportLoopsBefore/perChannel:1", 0, lut);
        Line("exports' portable loops, combined", "BM_PortableExportLoops/perChannel:0",
             "BM_ExportLoopsBefore/perChannel:0", convertTo, 0);
        Line("exports' portable loops, per channel", "BM_PortableExportLoops/perChannel:1",
             "BM_ExportLoopsBefore/perChannel:1", 0, lut);
        Line("exports' loops before, combined", "BM_ExportLoopsBefore/perChannel:0", "", convertTo, 0);
        Line("exports' loops before, per channel", "BM_ExportLoopsBefore/perChannel:1", "", 0, lut);
        Line("plain reference loops, combined", "BM_ReferenceLoops/perChannel:0", "", convertTo, 0);
        Line("plain reference loops, per channel", "BM_ReferenceLoops/perChannel:1", "", 0, lut);
        Line("fast road, combined", "BM_FastRoad/perChannel:0", "", convertTo, 0);
        Line("fast road, per channel", "BM_FastRoad/perChannel:1", "", 0, lut);
        Line("fast road, combined, all cores", "BM_FastRoadAllCores/perChannel:0/real_time", "", convertTo, 0);
        Line("fast road, per channel, all cores", "BM_FastRoadAllCores/perChannel:1/real_time", "", 0, lut);
        Line("fast road, 16-bit, per channel", "BM_FastRoad16", "", 0, 0);
        Line("zuzuviz_enhance, combined", "BM_Toolbox/perChannel:0/threads:1/real_time", "", convertTo, 0);
        Line("zuzuviz_enhance, per channel", "BM_Toolbox/perChannel:1/threads:1/real_time", "", 0, lut);
        Line("zuzuviz_enhance, combined, all cores", "BM_Toolbox/perChannel:0/threads:0/real_time", "", convertTo, 0);
        Line("zuzuviz_enhance, per channel, all cores", "BM_Toolbox/perChannel:1/threads:0/real_time", "", 0, lut);
        Line("zuzuviz_enhance, 16-bit, per channel", "BM_Toolbox16/threads:1/real_time", "", 0, 0);
        Line("zuzuviz_enhance, 16-bit, per channel, all cores", "BM_Toolbox16/threads:0/real_time", "", 0, 0);
        Line("fast count pass", "BM_SampleCount", "", 0, 0);
        Line("fast map pass, one curve", "BM_SampleMap/perChannel:0", "", 0, 0);
        Line("fast map pass, three curves", "BM_SampleMap/perChannel:1", "", 0, 0);
        Line("OpenCV calcHist + convertTo", "BM_OpenCvConvertTo", "", 0, 0);
        Line("OpenCV calcHist + cv::LUT", "BM_OpenCvLut/threads:1/real_time", "", 0, 0);
#ifndef ZUZUVIZ_BENCH_OPENCV
        std::printf(
            "OpenCV was not found when this benchmark was built: no peer lines "
            "(install libopencv-dev: scripts/install-deps bench)\n");
#endif
#ifndef ZUZUVIZ_BENCH_VIPS
        std::printf(
            "libvips was not found when this benchmark was built: no libvips lines "
            "(install libvips-dev: scripts/install-deps bench)\n");
#endif
        AllCores();
        FixedCosts();
        std::printf("wide byte lookup (AVX-512 VBMI): %s; threads: %zu\n",
                    zuzuviz::detail::HasWideByteLookup() ? "used" : "not on this processor", ThreadScratches().size());
    }

  private:
    // The name without how it was run: "/min_time:0.200" and "/repeats:5".
    static std::string PlainName(std::string name) {
        for (const char* part : {"/min_time:", "/repeats:"}) {
            const std::size_t at = name.find(part);
            if (at == std::string::npos) continue;
            const std::size_t end = name.find('/', at + 1);
            name.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        return name;
    }
    double Rate(const std::string& name) const {
        auto found = rates_.find(name);
        return found == rates_.end() ? 0.0 : found->second;
    }
    void Line(const char* label, const std::string& name, const std::string& before, double convertTo,
              double lut) const {
        const double rate = Rate(name);
        if (rate <= 0) return;
        const auto ratio = [rate](double other) {
            return other > 0 ? std::to_string(rate / other).substr(0, 4) + " x" : std::string("");
        };
        std::printf("%-44s %9.0f %12s %10s %10s\n", label, rate, ratio(Rate(before)).c_str(), ratio(convertTo).c_str(),
                    ratio(lut).c_str());
    }

    double Micros(const std::string& name) const {
        auto found = micros_.find(name);
        return found == micros_.end() ? 0.0 : found->second;
    }
    static std::string Threads(const char* family, int threads) {
        return std::string(family) + "/threads:" + std::to_string(threads) + "/real_time";
    }

    // Every core against the memory limit: the limit at each thread count
    // beside the plain histogram, the toolbox's passes and its whole call.
    void AllCores() const {
        const double limit = Rate(Threads("BM_MemoryLimit", Cores()));
        if (limit <= 0) return;
        std::printf("\nevery core and the memory limit, 24 MPix, per channel (MPix/s; ms a call)\n");
        std::printf("%-8s %16s %16s %16s %16s %16s\n", "threads", "memory limit", "plain histogram", "toolbox count",
                    "toolbox apply", "zuzuviz_enhance");
        double bestLimit = 0;
        int bestThreads = 1;
        for (int threads : ThreadCounts()) {
            const auto cell = [&](const char* family) {
                const double rate = Rate(Threads(family, threads));
                char text[32] = "";
                if (rate > 0) std::snprintf(text, sizeof text, "%6.0f %6.2f", rate, kPixels / rate / 1e3);
                return std::string(text);
            };
            std::printf("%-8d %16s %16s %16s %16s %16s\n", threads, cell("BM_MemoryLimit").c_str(),
                        cell("BM_PlainHistogram").c_str(), cell("BM_ToolboxCount").c_str(),
                        cell("BM_ToolboxApply").c_str(), cell("BM_ToolboxThreads").c_str());
            if (Rate(Threads("BM_MemoryLimit", threads)) > bestLimit) {
                bestLimit = Rate(Threads("BM_MemoryLimit", threads));
                bestThreads = threads;
            }
        }
        const auto share = [&](const char* label, const std::string& name) {
            const double rate = Rate(name);
            if (rate <= 0) return;
            std::printf("%-52s %7.0f MPix/s  %5.1f %% of the limit on every core, %5.1f %% of the best\n", label, rate,
                        100 * rate / limit, 100 * rate / bestLimit);
        };
        std::printf("memory limit: %.0f MPix/s on every core, best %.0f at %d threads\n", limit, bestLimit,
                    bestThreads);
        share("zuzuviz_enhance per channel, threads = 0", "BM_Toolbox/perChannel:1/threads:0/real_time");
        share("zuzuviz_enhance combined, threads = 0", "BM_Toolbox/perChannel:0/threads:0/real_time");
        share("fast passes on a spinning team, kept tables", "BM_FastRoadAllCores/perChannel:1/real_time");
        share("OpenCV calcHist + cv::LUT, every core", "BM_OpenCvLut/threads:0/real_time");
        share("libvips hist_find + maplut, every core", "BM_Vips/threads:0/real_time");
        share("libvips hist_find + maplut, one thread", "BM_Vips/threads:1/real_time");
        const double one = Rate("BM_Toolbox/perChannel:1/threads:1/real_time");
        const double vips = Rate("BM_Vips/threads:1/real_time");
        if (one > 0 && vips > 0) std::printf("zuzuviz_enhance one thread / libvips one thread: %.2f x\n", one / vips);
    }

    // Fixed costs: one call on small pictures, one thread and every core,
    // beside the peers; 16 bits beside the plain 16-bit loop.
    void FixedCosts() const {
        std::printf("\none call on a small picture, per channel (microseconds)\n");
        std::printf("%-11s %12s %12s %12s %12s\n", "picture", "1 thread", "threads = 0", "OpenCV", "libvips");
        for (const auto& [width, height] : SmallSizes()) {
            const std::string size = "/w:" + std::to_string(width) + "/h:" + std::to_string(height);
            const auto cell = [&](const std::string& name) {
                const double micros = Micros(name);
                char text[32] = "";
                if (micros > 0) std::snprintf(text, sizeof text, "%.1f", micros);
                return std::string(text);
            };
            std::printf("%-11s %12s %12s %12s %12s\n", (std::to_string(width) + "x" + std::to_string(height)).c_str(),
                        cell("BM_Small" + size + "/threads:1/real_time").c_str(),
                        cell("BM_Small" + size + "/threads:0/real_time").c_str(),
                        cell("BM_OpenCvSmall" + size + "/real_time").c_str(),
                        cell("BM_VipsSmall" + size + "/real_time").c_str());
        }
        const double plain64 = Micros("BM_Plain16/w:64/h:64/real_time");
        const double one64 = Micros("BM_Small16/w:64/h:64/threads:1/real_time");
        const double all64 = Micros("BM_Small16/w:64/h:64/threads:0/real_time");
        if (plain64 > 0 && one64 > 0) {
            std::printf(
                "16 bits, 64 x 64: plain loop %.1f us, zuzuviz_enhance %.1f us on one thread (%.1f x), "
                "%.1f us with threads = 0 (%.1f x)\n",
                plain64, one64, one64 / plain64, all64, all64 / plain64);
        }
        const std::string whole = "/w:" + std::to_string(kWidth) + "/h:" + std::to_string(kHeight);
        const double plain = Rate("BM_Plain16" + whole + "/real_time");
        const double ours = Rate("BM_Toolbox16/threads:1/real_time");
        if (plain > 0 && ours > 0) {
            std::printf("16 bits, 24 MPix, one thread: plain loop %.0f MPix/s, zuzuviz_enhance %.0f (%.2f x)\n", plain,
                        ours, ours / plain);
        }
    }

    std::map<std::string, double> rates_;
    std::map<std::string, double> micros_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef ZUZUVIZ_BENCH_VIPS
    if (!zuzuviz::bench::StartVips(argv[0])) return 1;
#endif
    CheckAgreement();
    std::printf("every road agrees with the reference loops on a %dx%d picture\n", kWidth, kHeight);
    // A format of the caller's choosing replaces the console report and its ratios.
    bool formatAsked = false;
    for (int i = 1; i < argc; ++i) formatAsked |= std::strncmp(argv[i], "--benchmark_format", 18) == 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (formatAsked) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    return 0;
}
