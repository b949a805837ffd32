#include "codecs/picture_resample.h"

#include <algorithm>
#include <limits>
#include <new>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "codecs/picture_samples.h"

namespace zuzuviz::codecs {
namespace {

// round(numerator / denominator) for denominators above 0, without
// passing 64 bits for the operands used here.
std::uint64_t RoundedQuotient(std::uint64_t numerator, std::uint64_t denominator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

// How the pixels of a line of `sourceLength` cover those of a line of
// `targetLength`.  Lengths are counted in units that make both pixel sizes
// whole: a source pixel is targetLength / g units long, a target pixel
// sourceLength / g (g their greatest common divisor), so every weight, the
// length of an overlap, is a whole number and each target pixel's weights
// add up to `total`.
struct Coverage {
    struct Span {
        std::uint32_t first;  // the first source pixel under the target pixel
        std::uint32_t count;  // how many
        std::size_t weights;  // where their weights start in `weights`
    };
    std::vector<Span> spans;  // one per target pixel
    std::vector<std::uint32_t> weights;
    std::uint64_t total = 0;
};

Coverage CoverLine(std::uint32_t sourceLength, std::uint32_t targetLength) {
    const std::uint64_t divisor = std::gcd(sourceLength, targetLength);
    const std::uint64_t sourcePixel = targetLength / divisor;
    const std::uint64_t targetPixel = sourceLength / divisor;
    Coverage coverage;
    coverage.total = targetPixel;
    coverage.spans.resize(targetLength);
    // Each target pixel adds its first source pixel, each source pixel
    // boundary inside one adds one more.
    coverage.weights.reserve(std::size_t{targetLength} + sourceLength);
    for (std::uint32_t x = 0; x < targetLength; ++x) {
        const std::uint64_t start = x * targetPixel;
        const std::uint64_t end = start + targetPixel;
        const auto first = static_cast<std::uint32_t>(start / sourcePixel);
        const auto last = static_cast<std::uint32_t>((end - 1) / sourcePixel);
        coverage.spans[x] = {first, last - first + 1, coverage.weights.size()};
        for (std::uint64_t i = first; i <= last; ++i) {
            const std::uint64_t low = std::max(i * sourcePixel, start);
            const std::uint64_t high = std::min((i + 1) * sourcePixel, end);
            coverage.weights.push_back(static_cast<std::uint32_t>(high - low));
        }
    }
    return coverage;
}

// The samples of one target row: the source rows under it summed down
// into `column` (one sum per source sample of the region), then those sums
// summed across.  With alpha, colour sums are weighted by alpha as well.
template <typename Sample, unsigned Channels>
void ResampleRows(const Picture& source, const PictureRegion& region, const Coverage& across, const Coverage& down,
                  Picture& target, std::vector<std::uint64_t>& column) {
    constexpr bool kAlpha = Channels == 2 || Channels == 4;
    constexpr unsigned kColours = kAlpha ? Channels - 1 : Channels;
    const std::uint64_t total = across.total * down.total;
    const std::size_t regionOffset = std::size_t{region.x} * Channels;
    for (std::uint32_t y = 0; y < target.Height(); ++y) {
        const Coverage::Span& rows = down.spans[y];
        std::fill(column.begin(), column.end(), 0);
        for (std::uint32_t k = 0; k < rows.count; ++k) {
            const std::uint64_t weight = down.weights[rows.weights + k];
            const Sample* in = SampleRow<Sample>(source, region.y + rows.first + k) + regionOffset;
            std::uint64_t* sum = column.data();
            for (std::uint32_t x = 0; x < region.width; ++x, in += Channels, sum += Channels) {
                if (kAlpha) {
                    const std::uint64_t weighted = in[kColours] * weight;
                    for (unsigned c = 0; c < kColours; ++c) sum[c] += in[c] * weighted;
                    sum[kColours] += weighted;
                } else {
                    for (unsigned c = 0; c < Channels; ++c) sum[c] += in[c] * weight;
                }
            }
        }

        Sample* out = SampleRow<Sample>(target, y);
        for (std::uint32_t x = 0; x < target.Width(); ++x, out += Channels) {
            const Coverage::Span& columns = across.spans[x];
            std::uint64_t sums[Channels] = {};
            const std::uint64_t* sum = column.data() + std::size_t{columns.first} * Channels;
            for (std::uint32_t k = 0; k < columns.count; ++k, sum += Channels) {
                const std::uint64_t weight = across.weights[columns.weights + k];
                for (unsigned c = 0; c < Channels; ++c) sums[c] += sum[c] * weight;
            }
            if (kAlpha) {
                const std::uint64_t alpha = sums[kColours];
                out[kColours] = static_cast<Sample>(RoundedQuotient(alpha, total));
                for (unsigned c = 0; c < kColours; ++c) {
                    out[c] = alpha == 0 ? 0 : static_cast<Sample>(RoundedQuotient(sums[c], alpha));
                }
            } else {
                for (unsigned c = 0; c < Channels; ++c) {
                    out[c] = static_cast<Sample>(RoundedQuotient(sums[c], total));
                }
            }
        }
    }
}

template <typename Sample>
void ResampleSamples(const Picture& source, const PictureRegion& region, const Coverage& across, const Coverage& down,
                     Picture& target, std::vector<std::uint64_t>& column) {
    switch (source.Channels()) {
        case 1:
            ResampleRows<Sample, 1>(source, region, across, down, target, column);
            break;
        case 2:
            ResampleRows<Sample, 2>(source, region, across, down, target, column);
            break;
        case 3:
            ResampleRows<Sample, 3>(source, region, across, down, target, column);
            break;
        default:
            ResampleRows<Sample, 4>(source, region, across, down, target, column);
            break;
    }
}

// Whether the largest sum of a target pixel, doubled for rounding, stays
// within 64 bits: the sample, times alpha where colour is weighted by it,
// times the units every target pixel covers.
bool SumsFit(const Picture& source, std::uint64_t acrossTotal, std::uint64_t downTotal) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t sample = source.MaxSample();
    const std::uint64_t term = source.HasAlpha() ? 2 * sample * sample + sample : 2 * sample + 1;
    return acrossTotal <= kLargest / downTotal && acrossTotal * downTotal <= kLargest / term;
}

}  // namespace

PictureSize FitInsideBox(std::uint32_t width, std::uint32_t height, std::uint32_t boxWidth, std::uint32_t boxHeight) {
    if (width == 0 || height == 0 || boxWidth == 0 || boxHeight == 0) return PictureSize();
    const std::uint64_t w = width;
    const std::uint64_t h = height;
    if (w * boxHeight >= h * boxWidth) {
        const std::uint64_t fitted = RoundedQuotient(h * boxWidth, w);
        return {boxWidth, static_cast<std::uint32_t>(std::max<std::uint64_t>(fitted, 1))};
    }
    const std::uint64_t fitted = RoundedQuotient(w * boxHeight, h);
    return {static_cast<std::uint32_t>(std::max<std::uint64_t>(fitted, 1)), boxHeight};
}

PictureRegion CropToProportions(std::uint32_t width, std::uint32_t height, std::uint32_t boxWidth,
                                std::uint32_t boxHeight) {
    PictureRegion region{0, 0, width, height};
    if (width == 0 || height == 0 || boxWidth == 0 || boxHeight == 0) return region;
    const std::uint64_t w = width;
    const std::uint64_t h = height;
    if (w * boxHeight > h * boxWidth) {
        const std::uint64_t cropped = RoundedQuotient(h * boxWidth, boxHeight);
        region.width = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(cropped, 1, w));
        region.x = (width - region.width) / 2;
    } else {
        const std::uint64_t cropped = RoundedQuotient(w * boxHeight, boxWidth);
        region.height = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(cropped, 1, h));
        region.y = (height - region.height) / 2;
    }
    return region;
}

DecodeResult ResampleRegion(const Picture& source, const PictureRegion& region, std::uint32_t width,
                            std::uint32_t height, Picture& resampled) {
    if (&source == &resampled || region.width == 0 || region.height == 0 || width == 0 || height == 0 ||
        region.x > source.Width() || region.width > source.Width() - region.x || region.y > source.Height() ||
        region.height > source.Height() - region.y) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, "nothing to resample");
    }
    Coverage across;
    Coverage down;
    std::vector<std::uint64_t> column;
    try {
        across = CoverLine(region.width, width);
        down = CoverLine(region.height, height);
        if (!SumsFit(source, across.total, down.total)) {
            return DecodeFailure(DecodeStatus::TooLarge, "too many pixels under each new one");
        }
        column.resize(std::size_t{region.width} * source.Channels());
    } catch (const std::bad_alloc&) {
        return DecodeFailure(DecodeStatus::OutOfMemory);
    } catch (const std::length_error&) {
        return DecodeFailure(DecodeStatus::TooLarge, "too many pixels to resample");
    }
    DecodeResult result = resampled.Allocate(width, height, source.Channels(), source.BitsPerSample());
    if (!result.ok()) return result;
    WithSampleType(source, [&](auto sample) {
        ResampleSamples<decltype(sample)>(source, region, across, down, resampled, column);
    });
    resampled.info = source.info;
    return result;
}

DecodeResult ResamplePicture(const Picture& source, std::uint32_t width, std::uint32_t height, Picture& resampled) {
    return ResampleRegion(source, PictureRegion{0, 0, source.Width(), source.Height()}, width, height, resampled);
}

}  // namespace zuzuviz::codecs
