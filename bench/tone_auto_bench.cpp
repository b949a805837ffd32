// The toolbox's automatic roads on a 24 MPix photo-like picture: luminance
// mode against the combined stretch it builds on, and adaptive equalisation
// against OpenCV's CLAHE on the L channel of Lab (with and without the
// conversions to and from Lab that it needs to keep the colours), on one
// thread and on every core.  Before timing, the equalised lightness is
// checked against OpenCV's.
#include <benchmark/benchmark.h>
#include <zuzuviz/toolbox.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#ifdef ZUZUVIZ_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth colour fields with noise, as a photo has.
const std::vector<std::uint8_t>& Source() {
    static const std::vector<std::uint8_t> samples = [] {
        std::vector<std::uint8_t> s(std::size_t(kWidth) * kHeight * 3);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 6.0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const double u = double(x) / kWidth, v = double(y) / kHeight;
                const double base[3] = {60 + 120 * u * v, 50 + 110 * (1 - u) * v + 20 * std::sin(9 * u),
                                        70 + 90 * (1 - v) + 25 * std::cos(7 * v)};
                for (int c = 0; c < 3; ++c) {
                    const double value = base[c] + noise(random);
                    s[(std::size_t(y) * kWidth + x) * 3 + c] =
                        static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
                }
            }
        }
        return s;
    }();
    return samples;
}

zuzuviz_image View(std::vector<std::uint8_t>& samples) {
    return zuzuviz_image{samples.data(), kWidth, kHeight, kWidth * 3, ZUZUVIZ_RGB8};
}

template <typename Work>
void Timed(benchmark::State& state, Work&& work) {
    std::vector<std::uint8_t> samples = Source();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(samples.data(), Source().data(), samples.size());
        state.ResumeTiming();
        work(samples);
        benchmark::ClobberMemory();
    }
    state.counters["MPix/s"] =
        benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Enhance(benchmark::State& state) {
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = static_cast<zuzuviz_mode>(state.range(0));
    options.threads = static_cast<int>(state.range(1));
    Timed(state, [&](std::vector<std::uint8_t>& samples) {
        zuzuviz_image image = View(samples);
        if (zuzuviz_enhance(&image, &options) != ZUZUVIZ_OK) std::abort();
    });
}

void BM_Equalize(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    Timed(state, [&](std::vector<std::uint8_t>& samples) {
        zuzuviz_image image = View(samples);
        if (zuzuviz_equalize(&image, 8, 8, 2.0, threads) != ZUZUVIZ_OK) std::abort();
    });
}

BENCHMARK(BM_Enhance)
    ->ArgsProduct({{ZUZUVIZ_COMBINED, ZUZUVIZ_LUMINANCE}, {1, 0}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Equalize)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZUZUVIZ_BENCH_OPENCV
// OpenCV's road to the same result: to Lab, CLAHE on L, back to RGB.
void OpenCvEqualize(std::vector<std::uint8_t>& samples, bool lightnessOnly) {
    cv::Mat rgb(kHeight, kWidth, CV_8UC3, samples.data());
    static thread_local cv::Mat lab, channels[3];
    cv::cvtColor(rgb, lab, cv::COLOR_RGB2Lab);
    cv::split(lab, channels);
    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(2.0, cv::Size(8, 8));
    clahe->apply(channels[0], channels[0]);
    if (lightnessOnly) return;
    cv::merge(channels, 3, lab);
    cv::cvtColor(lab, rgb, cv::COLOR_Lab2RGB);
}

void BM_OpenCvClahe(benchmark::State& state) {
    cv::setNumThreads(state.range(1) == 1 ? 1 : cv::getNumberOfCPUs());
    const bool lightnessOnly = state.range(0) != 0;
    Timed(state, [&](std::vector<std::uint8_t>& samples) { OpenCvEqualize(samples, lightnessOnly); });
}
BENCHMARK(BM_OpenCvClahe)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"lightnessOnly", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The mean |L* difference| between our equalised picture and OpenCV's, on
// a tenth of the rows; correctness before speed.
void CheckAgainstOpenCv() {
    std::vector<std::uint8_t> ours = Source(), theirs = Source();
    zuzuviz_image image = View(ours);
    if (zuzuviz_equalize(&image, 8, 8, 2.0, 0) != ZUZUVIZ_OK) std::abort();
    cv::setNumThreads(cv::getNumberOfCPUs());
    OpenCvEqualize(theirs, false);
    cv::Mat a(kHeight, kWidth, CV_8UC3, ours.data()), b(kHeight, kWidth, CV_8UC3, theirs.data()), la, lb;
    cv::cvtColor(a, la, cv::COLOR_RGB2Lab);
    cv::cvtColor(b, lb, cv::COLOR_RGB2Lab);
    double total = 0;
    std::size_t counted = 0;
    for (int y = 0; y < kHeight; y += 10) {
        for (int x = 0; x < kWidth; ++x) {
            total += std::abs(la.at<cv::Vec3b>(y, x)[0] - lb.at<cv::Vec3b>(y, x)[0]) * 100.0 / 255.0;
            ++counted;
        }
    }
    const double mean = total / double(counted);
    std::printf("equalize against OpenCV CLAHE on Lab L: mean |dL*| %.2f\n", mean);
    if (mean > 3.0) {
        std::fprintf(stderr, "equalize strays from OpenCV's lightness by more than 3\n");
        std::exit(1);
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef ZUZUVIZ_BENCH_OPENCV
    CheckAgainstOpenCv();
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
