#include "cli/sheets/sheet_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace zuzuviz::cli {
namespace {

// The source pixels one target pixel covers along one axis, with the
// share of each in the target pixel (the shares add up to 1).
struct Span {
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t weightIndex = 0;  // where the span's shares start in `weights`
};

struct Axis {
    std::vector<Span> spans;
    std::vector<double> weights;
};

// Target pixel t covers [t * n, (t + 1) * n) and source pixel i covers
// [i * m, (i + 1) * m) in units of 1 / m of a source pixel, so the
// overlaps are exact integers: no pixel is lost or counted twice at the
// ends.  n and m are at most 2^20, so the products fit in 64 bits.
Axis MakeAxis(std::uint64_t source, std::uint64_t target) {
    Axis axis;
    axis.spans.resize(target);
    axis.weights.reserve(source + target);
    for (std::uint64_t t = 0; t < target; ++t) {
        const std::uint64_t start = t * source;
        const std::uint64_t end = start + source;
        const std::uint64_t first = start / target;
        const std::uint64_t last = (end + target - 1) / target - 1;
        Span& span = axis.spans[t];
        span.first = first;
        span.count = last - first + 1;
        span.weightIndex = axis.weights.size();
        for (std::uint64_t i = first; i <= last; ++i) {
            const std::uint64_t overlap = std::min(end, (i + 1) * target) - std::max(start, i * target);
            axis.weights.push_back(static_cast<double>(overlap) / static_cast<double>(source));
        }
    }
    return axis;
}

std::uint32_t ToSample(double value) { return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::optional<SheetProblem> CheckPictureView(const PictureView& view, const std::string& which) {
    const auto refuse = [&](const std::string& why) {
        return SheetProblem{SheetFault::BadPicture, which + ": " + why};
    };
    if (view.rows == nullptr) return refuse("no pixels (null rows)");
    if (view.width <= 0 || view.height <= 0) {
        return refuse("size " + std::to_string(view.width) + " x " + std::to_string(view.height) + " has no pixels");
    }
    if (view.width > kMaxPictureSide || view.height > kMaxPictureSide) {
        return refuse("size " + std::to_string(view.width) + " x " + std::to_string(view.height) + " is beyond " +
                      std::to_string(kMaxPictureSide) + " pixels a side");
    }
    // The stride's magnitude, checked before it is negated.
    if (view.stride < -kMaxPictureStride || view.stride > kMaxPictureStride) {
        return refuse("stride " + std::to_string(view.stride) + " is absurd");
    }
    const std::int64_t rowBytes = 3 * view.width;
    const std::int64_t strideBytes = view.stride < 0 ? -view.stride : view.stride;
    if (strideBytes < rowBytes) {
        return refuse("stride " + std::to_string(view.stride) + " is shorter than a row of " +
                      std::to_string(rowBytes) + " bytes");
    }
    return std::nullopt;
}

CellSize FitPicture(std::int64_t width, std::int64_t height, CellSize box) {
    const double scale = std::min(static_cast<double>(box.width) / static_cast<double>(width),
                                  static_cast<double>(box.height) / static_cast<double>(height));
    const auto side = [scale](std::int64_t source, std::uint32_t limit) {
        const long long fitted = std::llround(static_cast<double>(source) * scale);
        const long long least = std::min<long long>(kLeastShownSide, limit);
        return static_cast<std::uint32_t>(std::clamp<long long>(fitted, least, limit));
    };
    return {side(width, box.width), side(height, box.height)};
}

bool ScalePicture(const PictureView& view, CellSize size, std::uint8_t* target, std::size_t targetStride) {
    const int redAt = view.order == ChannelOrder::Rgb ? 0 : 2;
    const int blueAt = 2 - redAt;
    try {
        const Axis across = MakeAxis(static_cast<std::uint64_t>(view.width), size.width);
        const Axis down = MakeAxis(static_cast<std::uint64_t>(view.height), size.height);
        std::vector<double> reduced(3 * std::size_t{size.width});
        std::vector<double> sums(3 * std::size_t{size.width});
        for (std::uint32_t y = 0; y < size.height; ++y) {
            std::fill(sums.begin(), sums.end(), 0.0);
            const Span& rows = down.spans[y];
            for (std::size_t k = 0; k < rows.count; ++k) {
                const std::uint8_t* row = view.rows + static_cast<std::int64_t>(rows.first + k) * view.stride;
                const double rowShare = down.weights[rows.weightIndex + k];
                for (std::uint32_t x = 0; x < size.width; ++x) {
                    const Span& columns = across.spans[x];
                    const std::uint8_t* pixel = row + 3 * columns.first;
                    const double* share = &across.weights[columns.weightIndex];
                    double red = 0, green = 0, blue = 0;
                    for (std::size_t c = 0; c < columns.count; ++c, pixel += 3) {
                        red += share[c] * pixel[redAt];
                        green += share[c] * pixel[1];
                        blue += share[c] * pixel[blueAt];
                    }
                    reduced[3 * x] = red;
                    reduced[3 * x + 1] = green;
                    reduced[3 * x + 2] = blue;
                }
                for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += rowShare * reduced[i];
            }
            std::uint8_t* out = target + y * targetStride;
            for (std::uint32_t x = 0; x < size.width; ++x) {
                const std::uint32_t word =
                    ToSample(sums[3 * x]) << 16 | ToSample(sums[3 * x + 1]) << 8 | ToSample(sums[3 * x + 2]);
                std::memcpy(out + 4 * std::size_t{x}, &word, sizeof word);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace zuzuviz::cli
