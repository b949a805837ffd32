// Writing a photograph as PNG: our encoder at its default and at each
// level the tool offers, beside OpenCV's cv::imencode at its default, on
// the same decoded pixels in one run, with the files' sizes.
//
//   build/bench/png_write_bench PHOTO.jpg [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"

#ifdef ZUZUVIZ_BENCH_OPENCV
#include <opencv2/imgcodecs.hpp>
#endif

namespace {

namespace codecs = zuzuviz::codecs;

codecs::Picture photo;

void BM_EncodePng(benchmark::State& state) {
    codecs::PngSettings settings;
    settings.compressionLevel = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> png;
    std::string error;
    for (auto _ : state) {
        if (codecs::EncodePng(photo, settings, png, error) != codecs::EncodeStatus::Ok) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_EncodePng)->Arg(-1)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->ArgName("level")->Unit(benchmark::kMillisecond);

#ifdef ZUZUVIZ_BENCH_OPENCV
void BM_OpenCvImencode(benchmark::State& state) {
    // OpenCV holds blue first; the bytes to deflate are the same.
    cv::Mat image(static_cast<int>(photo.Height()), static_cast<int>(photo.Width()), CV_8UC3,
                  const_cast<std::uint8_t*>(photo.Data()), photo.Stride());
    std::vector<std::uint8_t> png;
    for (auto _ : state) cv::imencode(".png", image, png);
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_OpenCvImencode)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: png_write_bench PHOTO.jpg [benchmark options]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> jpeg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (jpeg.empty() || !codecs::DecodeJpeg(jpeg.data(), jpeg.size(), codecs::DecodeOptions(), photo).ok() ||
        photo.Channels() != 3) {
        std::fprintf(stderr, "png_write_bench: %s is not an RGB JPEG\n", argv[1]);
        return 1;
    }
    std::printf("%s: %u x %u\n", argv[1], photo.Width(), photo.Height());
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
