// Speed of the enhancement road on a photo-sized picture: the histogram
// pass, the apply pass and whole export calls, beside plain per-pixel
// reference loops.  Both forms must give the same bytes before anything is
// timed.
//
//   build/bench/enhance_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <zuzuviz/zuzuviz.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <random>
#include <vector>

#include "image/dib_image.h"
#include "dib/dib_layout.h"
#include "tone/pixel_passes.h"
#include "tone/tone_levels.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kPixels = double(kWidth) * kHeight;

// Smooth gradients plus noise, values mostly in 40..200, like a photo.
std::vector<std::uint8_t> PhotoLikeBits() {
    const std::uint32_t stride = zuzuviz::RowStride(24, kWidth);
    std::vector<std::uint8_t> bits(std::size_t(stride) * kHeight);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double base = 120 + 60 * std::sin(x * 0.0011) * std::cos(y * 0.0017);
            std::uint8_t* p = &bits[std::size_t(y) * stride + 3 * std::size_t(x)];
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

// The plain road: the reference loops straight over the rows.
void ReferenceEnhance(std::uint8_t* bits, std::uint32_t stride, bool perChannel) {
    using namespace zuzuviz;
    ToneLevels levels;
    const detail::PixelLayout layout{3, 2, 1, 0};
    for (int y = 0; y < kHeight; ++y) {
        detail::CountRowReference(bits + std::size_t(y) * stride, kWidth, layout, levels.counts);
    }
    levels.pixelTotal = std::uint32_t(kWidth) * kHeight;
    const std::int32_t clip = static_cast<std::int32_t>(levels.pixelTotal * (5 * 0.001));
    if (perChannel) levels.StretchChannels(clip, 50.0);
    else levels.StretchCombined(clip, 50.0);
    for (int y = 0; y < kHeight; ++y) {
        detail::MapRowReference(bits + std::size_t(y) * stride, kWidth, layout, levels.curveTable);
    }
}

// Stops the run when the export and the reference loops disagree.
void CheckAgreement(bool perChannel) {
    HGLOBAL block = NewPicture();
    const EnhanceResult result = perChannel ? ZUZuvizEnhanceDIB(block, 5) : ZREnhanceDIB(block, 5);
    std::vector<std::uint8_t> reference = SourceBits();
    ReferenceEnhance(reference.data(), zuzuviz::RowStride(24, kWidth), perChannel);
    GlobalUnlock(block);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    const bool same = result == ZR_Ok &&
                      std::memcmp(bytes + sizeof(BITMAPINFOHEADER), reference.data(), reference.size()) == 0;
    GlobalUnlock(block);
    GlobalUnlock(block);
    GlobalFree(block);
    if (!same) {
        std::fprintf(stderr, "enhance_bench: the export and the reference loops disagree\n");
        std::exit(1);
    }
}

void ReportPixels(benchmark::State& state) {
    state.counters["MPix/s"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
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
    if (perChannel) levels.StretchChannels(120000, 50.0);
    else levels.StretchCombined(120000, 50.0);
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
        const EnhanceResult result = perChannel ? ZUZuvizEnhanceDIB(block, 5) : ZREnhanceDIB(block, 5);
        GlobalUnlock(block);
        benchmark::DoNotOptimize(result);
    }
    GlobalFree(block);
    ReportPixels(state);
}

void BM_ReferenceLoops(benchmark::State& state) {
    const bool perChannel = state.range(0) != 0;
    std::vector<std::uint8_t> bits = SourceBits();
    for (auto _ : state) {
        state.PauseTiming();
        bits = SourceBits();
        state.ResumeTiming();
        ReferenceEnhance(bits.data(), zuzuviz::RowStride(24, kWidth), perChannel);
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

BENCHMARK(BM_HistogramPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPass)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLoops)->Arg(0)->Arg(1)->ArgName("perChannel")->Unit(benchmark::kMillisecond);

// The console report, then how much faster the library's road is than the
// plain loops, picture for picture.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            auto found = run.counters.find("MPix/s");
            if (found != run.counters.end()) rates_[run.benchmark_name()] = found->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* arg : {"0", "1"}) {
            const std::string suffix = std::string("/perChannel:") + arg;
            auto fast = rates_.find("BM_Export" + suffix);
            auto plain = rates_.find("BM_ReferenceLoops" + suffix);
            if (fast == rates_.end() || plain == rates_.end() || plain->second <= 0) continue;
            std::printf("%s: %.0f MPix/s, plain loops %.0f MPix/s, ratio %.2f\n",
                        arg[0] == '0' ? "ZREnhanceDIB" : "ZUZuvizEnhanceDIB", fast->second,
                        plain->second, fast->second / plain->second);
        }
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    CheckAgreement(false);
    CheckAgreement(true);
    std::printf("export and reference loops agree on a %dx%d picture\n", kWidth, kHeight);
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
