// Speed of Invert, FlipVertical and Rotate on a photo-sized picture, beside
// a plain per-pixel turn that follows the offset formula literally.  Every
// angle must give the same bytes as the plain turn before anything is timed.
//
//   build/bench/transforms_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "image/dib_image.h"
#include "dib/dib_layout.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kPixels = double(kWidth) * kHeight;

std::vector<std::uint8_t> RandomBits() {
    std::vector<std::uint8_t> bits(std::size_t(zuzuviz::RowStride(24, kWidth)) * kHeight);
    std::mt19937 random(11);
    for (std::uint8_t& byte : bits) byte = static_cast<std::uint8_t>(random());
    return bits;
}

const std::vector<std::uint8_t>& SourceBits() {
    static const std::vector<std::uint8_t> bits = RandomBits();
    return bits;
}

// An image holding a fresh copy of the picture.
void Load(zuzuviz::DIBImage& image) {
    image.Create(kWidth, kHeight, 24);
    std::memcpy(image.GetBits(), SourceBits().data(), SourceBits().size());
}

// The turn written straight from the offset table, one pixel at a time.
void PlainTurn(const std::uint8_t* from, std::uint8_t* to, int angle) {
    const std::size_t oldStride = zuzuviz::RowStride(24, kWidth);
    const std::size_t newStride = angle == 180 ? oldStride : zuzuviz::RowStride(24, kHeight);
    for (std::size_t i = 0; i < kHeight; ++i) {
        for (std::size_t j = 0; j < kWidth; ++j) {
            std::size_t offset = 0;
            if (angle == 90) offset = (kWidth - 1 - j) * newStride + 3 * i;
            if (angle == 180) offset = (kHeight - 1 - i) * newStride + 3 * (kWidth - 1 - j);
            if (angle == 270) offset = j * newStride + 3 * (kHeight - 1 - i);
            std::memcpy(to + offset, from + i * oldStride + 3 * j, 3);
        }
    }
}

std::size_t TurnedBytes(int angle) {
    return angle == 180 ? SourceBits().size() : std::size_t(zuzuviz::RowStride(24, kHeight)) * kWidth;
}

// Stops the run when Rotate and the plain turn disagree on any pixel byte.
void CheckAgreement() {
    for (int angle : {90, 180, 270}) {
        zuzuviz::DIBImage image;
        Load(image);
        std::vector<std::uint8_t> plain(TurnedBytes(angle));
        PlainTurn(SourceBits().data(), plain.data(), angle);
        // Padding is left as the new block held it; compare pixel bytes only.
        bool same = image.Rotate(angle) == 1;
        const std::size_t stride = image.GetRowStride();
        const std::size_t pixelBytes = 3 * std::size_t(image.GetWidth());
        for (std::int32_t row = 0; same && row < image.GetHeight(); ++row) {
            same = std::memcmp(image.GetRow(row), plain.data() + row * stride, pixelBytes) == 0;
        }
        if (!same) {
            std::fprintf(stderr, "transforms_bench: Rotate %d and the plain turn disagree\n", angle);
            std::exit(1);
        }
    }
}

void ReportPixels(benchmark::State& state) {
    state.counters["MPix/s"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(SourceBits().size()));
}

void BM_Invert(benchmark::State& state) {
    zuzuviz::DIBImage image;
    Load(image);
    for (auto _ : state) {
        image.Invert();
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

void BM_FlipVertical(benchmark::State& state) {
    zuzuviz::DIBImage image;
    Load(image);
    for (auto _ : state) {
        image.FlipVertical();
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

// Each turn allocates, fills and swaps in a new block, as a caller sees it.
void BM_Rotate(benchmark::State& state) {
    const int angle = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        zuzuviz::DIBImage image;
        Load(image);
        state.ResumeTiming();
        image.Rotate(angle);
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

// The floor under any turn: a new block of the picture's size, every page
// of it written once, then released.
void BM_FreshBlock(benchmark::State& state) {
    const std::size_t bytes = sizeof(BITMAPINFOHEADER) + SourceBits().size();
    for (auto _ : state) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        void* address = GlobalLock(block);
        std::memset(address, 1, bytes);
        benchmark::ClobberMemory();
        GlobalUnlock(block);
        GlobalFree(block);
    }
    ReportPixels(state);
}

void BM_PlainTurn(benchmark::State& state) {
    const int angle = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> turned(TurnedBytes(angle));
    for (auto _ : state) {
        PlainTurn(SourceBits().data(), turned.data(), angle);
        benchmark::ClobberMemory();
    }
    ReportPixels(state);
}

BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipVertical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate)->Arg(90)->Arg(180)->Arg(270)->ArgName("angle")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTurn)->Arg(90)->Arg(180)->Arg(270)->ArgName("angle")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CheckAgreement();
    std::printf("Rotate and the plain turn agree on a %dx%d picture\n", kWidth, kHeight);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
