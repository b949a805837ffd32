// The toolbox's zuzuviz_enhance on a photo-sized picture, 8 and 16 bits,
// on 1 to every core.  Every thread count must give the one-thread bytes
// before anything is timed.
//
//   build/bench/toolbox_threads_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <zuzuviz/toolbox.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth gradients plus noise, values mostly in 40..200, like a photo.
template <typename Sample>
std::vector<Sample> PhotoLike(int scale) {
    std::vector<Sample> samples(std::size_t(kWidth) * kHeight * 3);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double base = 120 + 60 * std::sin(x * 0.0011) * std::cos(y * 0.0017);
            Sample* p = &samples[(std::size_t(y) * kWidth + x) * 3];
            for (int c = 0; c < 3; ++c) {
                const double v = base + 15 * std::sin((x + y) * 0.0007 + c) + noise(random);
                p[c] = Sample((v < 0 ? 0 : v > 255 ? 255 : v) * scale);
            }
        }
    }
    return samples;
}

template <typename Sample>
zuzuviz_image View(std::vector<Sample>& samples, zuzuviz_layout layout) {
    return zuzuviz_image{samples.data(), kWidth, kHeight, std::ptrdiff_t(kWidth) * 3 * sizeof(Sample), layout};
}

template <typename Sample>
void Enhance(std::vector<Sample>& samples, zuzuviz_layout layout, zuzuviz_mode mode, int threads) {
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = mode;
    options.threads = threads;
    zuzuviz_image image = View(samples, layout);
    if (zuzuviz_enhance(&image, &options) != ZUZUVIZ_OK) {
        std::fprintf(stderr, "zuzuviz_enhance failed\n");
        std::exit(1);
    }
}

template <typename Sample>
void CheckThreadsAgree(const std::vector<Sample>& source, zuzuviz_layout layout, zuzuviz_mode mode) {
    std::vector<Sample> one = source;
    Enhance(one, layout, mode, 1);
    for (const int threads : {2, 4, 0}) {
        std::vector<Sample> many = source;
        Enhance(many, layout, mode, threads);
        if (many != one) {
            std::fprintf(stderr, "%d threads give other bytes than one\n", threads);
            std::exit(1);
        }
    }
}

template <typename Sample>
void BM_Enhance(benchmark::State& state, zuzuviz_layout layout, zuzuviz_mode mode, int scale) {
    static const std::vector<Sample> source = PhotoLike<Sample>(scale);
    const int threads = static_cast<int>(state.range(0));
    // Once for each family: its first run is the one-thread run.
    if (threads == 1) CheckThreadsAgree(source, layout, mode);
    std::vector<Sample> work = source;
    for (auto _ : state) {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        Enhance(work, layout, mode, threads);
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void Threads(benchmark::internal::Benchmark* b) {
    for (const int threads : {1, 2, 4, 8, 0}) b->Arg(threads);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_Enhance8(benchmark::State& state, zuzuviz_mode mode) { BM_Enhance<std::uint8_t>(state, ZUZUVIZ_RGB8, mode, 1); }
void BM_Enhance16(benchmark::State& state, zuzuviz_mode mode) {
    BM_Enhance<std::uint16_t>(state, ZUZUVIZ_RGB16, mode, 257);
}

BENCHMARK_CAPTURE(BM_Enhance8, combined_rgb8, ZUZUVIZ_COMBINED)->Apply(Threads);
BENCHMARK_CAPTURE(BM_Enhance8, luminance_rgb8, ZUZUVIZ_LUMINANCE)->Apply(Threads);
BENCHMARK_CAPTURE(BM_Enhance16, per_channel_rgb16, ZUZUVIZ_PER_CHANNEL)->Apply(Threads);

}  // namespace

BENCHMARK_MAIN();
