#include "toolbox/borders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zuzuviz::toolbox_impl {
namespace {

constexpr int kTolerance = 3;         // levels a bar's samples may stray from its colour
constexpr int kStep = 12;             // levels past which a pixel is no longer the bar's
constexpr int kStepLookahead = 8;     // lines past the bar where the step must show
constexpr int kStepShareDivisor = 8;  // an eighth of a line's pixels make a step
constexpr int kMinContentLines = 8;
constexpr int kMinContentDivisor = 10;  // bars leave at least a tenth
constexpr int kMaxBarFifths = 2;        // no bar is deeper than two fifths of its axis

// One straight run of pixels: `length` pixels from `first`, `step` bytes apart.
template <typename Sample>
struct Line {
    const unsigned char* first;
    std::ptrdiff_t step;
    std::int32_t length;
    const Sample* Pixel(std::int32_t i) const { return reinterpret_cast<const Sample*>(first + i * step); }
};

template <typename Sample>
class Side {
  public:
    // Line k of the side is `outer` moved on by k x `inward` bytes.
    Side(Line<Sample> outer, std::ptrdiff_t inward, std::int32_t lines, const tone::SampleLayout& layout, int scale)
        : outer_(outer),
          inward_(inward),
          lines_(lines),
          layout_(layout),
          tolerance_(kTolerance * scale),
          step_(kStep * scale) {}

    // The depth of the bar and its colour; 0 when there is none.
    std::int32_t Depth(std::uint16_t colour[3]) const {
        int low[3], high[3];
        const Line<Sample> first = LineAt(0);
        for (int c = 0; c < 3; ++c) low[c] = high[c] = Sample0(first, 0, c);
        for (std::int32_t i = 1; i < first.length; ++i) {
            for (int c = 0; c < 3; ++c) {
                const int v = Sample0(first, i, c);
                low[c] = std::min(low[c], v);
                high[c] = std::max(high[c], v);
            }
        }
        int reference[3];
        for (int c = 0; c < 3; ++c) {
            if (high[c] - low[c] > 2 * tolerance_) return 0;
            reference[c] = (low[c] + high[c]) / 2;
        }
        // A bar goes no deeper than two fifths, so that a flat picture costs
        // a part of one pass and not four.
        const std::int32_t deepest = std::max<std::int32_t>(1, lines_ / 5 * kMaxBarFifths);
        const std::int32_t depth = FirstStrayingLine(reference, deepest + 1);
        if (depth > deepest) return 0;
        const std::int32_t end = std::min(lines_, depth + kStepLookahead);
        for (std::int32_t k = depth; k < end; ++k) {
            const Line<Sample> line = LineAt(k);
            if (Strays(line, reference, step_) * kStepShareDivisor >= line.length && !Uniform(line)) {
                for (int c = 0; c < 3; ++c) colour[c] = static_cast<std::uint16_t>(reference[c]);
                // The lines up to the step (JPEG ringing at the bar's edge) are the bar's too.
                return k;
            }
        }
        return 0;
    }

  private:
    // The first line from 1 with a pixel past the tolerance, or `limit`. The
    // lines of a left or right side are columns: those are walked row by row
    // (each row as far as the nearest stray so far), so that memory is read
    // in its order.
    std::int32_t FirstStrayingLine(const int reference[3], std::int32_t limit) const {
        limit = std::min(limit, lines_);
        // Line 0 lies within the tolerance, so a line or a run of pixels
        // with its bytes (one memcmp, fast on flat pictures) does too.
        const std::size_t pixel = sizeof(Sample) * static_cast<std::size_t>(layout_.samplesPerPixel);
        if (std::abs(inward_) >= std::abs(outer_.step)) {
            const std::size_t bytes = pixel * static_cast<std::size_t>(outer_.length);
            std::int32_t k = 1;
            while (k < limit && (std::memcmp(LineAt(k).first, outer_.first, bytes) == 0 ||
                                 Strays(LineAt(k), reference, tolerance_) == 0)) {
                ++k;
            }
            return k;
        }
        constexpr std::int32_t kChunk = 32;  // pixels tested without a branch
        std::int32_t nearest = limit;
        for (std::int32_t i = 0; i < outer_.length && nearest > 1; ++i) {
            const unsigned char* row = outer_.first + i * outer_.step;
            // The row's first `nearest` pixels all the same as its first one.
            const unsigned char* low = inward_ > 0 ? row : row + (nearest - 1) * inward_;
            if (std::memcmp(low, low + pixel, pixel * static_cast<std::size_t>(nearest - 1)) == 0) continue;
            for (std::int32_t from = 1; from < nearest; from += kChunk) {
                const std::int32_t to = std::min(nearest, from + kChunk);
                bool any = false;
                for (std::int32_t k = from; k < to; ++k) {
                    any |= Stray(reinterpret_cast<const Sample*>(row + k * inward_), reference, tolerance_);
                }
                if (!any) continue;
                std::int32_t k = from;
                while (!Stray(reinterpret_cast<const Sample*>(row + k * inward_), reference, tolerance_)) ++k;
                nearest = k;
                break;
            }
        }
        return nearest;
    }
    // Branch-free, so that runs of pixels are tested in vector lanes.
    bool Stray(const Sample* p, const int reference[3], int limit) const {
        const auto off = [&](int v, int r) {
            return static_cast<unsigned>(static_cast<unsigned>(v - r + limit) > 2u * limit);
        };
        return (off(p[layout_.red], reference[0]) | off(p[layout_.green], reference[1]) |
                off(p[layout_.blue], reference[2])) != 0u;
    }

    Line<Sample> LineAt(std::int32_t k) const {
        Line<Sample> line = outer_;
        line.first += k * inward_;
        return line;
    }
    int Sample0(const Line<Sample>& line, std::int32_t i, int c) const {
        const int offsets[3] = {layout_.red, layout_.green, layout_.blue};
        return line.Pixel(i)[offsets[c]];
    }
    // A line whose samples of each channel lie within twice the tolerance:
    // a gradient's or a smooth sky's, never a picture's content.
    bool Uniform(const Line<Sample>& line) const {
        const int offsets[3] = {layout_.red, layout_.green, layout_.blue};
        for (const int offset : offsets) {
            int low = line.Pixel(0)[offset], high = low;
            for (std::int32_t i = 1; i < line.length; ++i) {
                const int v = line.Pixel(i)[offset];
                low = std::min(low, v);
                high = std::max(high, v);
            }
            if (high - low > 2 * tolerance_) return false;
        }
        return true;
    }

    // The pixels of the line with a sample more than `limit` from the reference.
    std::int32_t Strays(const Line<Sample>& line, const int reference[3], int limit) const {
        std::int32_t strays = 0;
        for (std::int32_t i = 0; i < line.length; ++i) {
            strays += Stray(line.Pixel(i), reference, limit);
        }
        return strays;
    }

    Line<Sample> outer_;
    std::ptrdiff_t inward_;
    std::int32_t lines_;
    tone::SampleLayout layout_;
    int tolerance_;
    int step_;
};

// Bars at both ends of an axis, or none when they would leave too little.
void KeepEnough(std::int32_t& near, std::int32_t& far, std::int32_t lines) {
    const std::int32_t least = std::max(kMinContentLines, lines / kMinContentDivisor);
    if (lines - near - far < least) near = far = 0;
}

template <typename Sample>
zuzuviz_borders Find(const zuzuviz_image& image, const ImageFacts& facts, const zuzuviz_rect& window) {
    zuzuviz_borders borders{};
    const int scale = facts.bits == 16 ? 257 : 1;
    const std::ptrdiff_t pixel =
        static_cast<std::ptrdiff_t>(facts.layout.samplesPerPixel) * static_cast<std::ptrdiff_t>(facts.bytesPerSample);
    const auto* base = static_cast<const unsigned char*>(image.pixels);
    auto at = [&](std::int32_t x, std::int32_t y) {
        return base + static_cast<std::ptrdiff_t>(y) * image.stride + static_cast<std::ptrdiff_t>(x) * pixel;
    };
    const std::int32_t x0 = window.x, y0 = window.y, w = window.width, h = window.height;
    const Side<Sample> top({at(x0, y0), pixel, w}, image.stride, h, facts.layout, scale);
    const Side<Sample> bottom({at(x0, y0 + h - 1), pixel, w}, -image.stride, h, facts.layout, scale);
    borders.top = top.Depth(borders.colour[0]);
    borders.bottom = bottom.Depth(borders.colour[1]);
    KeepEnough(borders.top, borders.bottom, h);
    const std::int32_t rows = h - borders.top - borders.bottom;
    const std::int32_t firstRow = y0 + borders.top;
    const Side<Sample> left({at(x0, firstRow), image.stride, rows}, pixel, w, facts.layout, scale);
    const Side<Sample> right({at(x0 + w - 1, firstRow), image.stride, rows}, -pixel, w, facts.layout, scale);
    borders.left = left.Depth(borders.colour[2]);
    borders.right = right.Depth(borders.colour[3]);
    KeepEnough(borders.left, borders.right, w);
    // Colours only where a bar stayed.
    const std::int32_t depths[4] = {borders.top, borders.bottom, borders.left, borders.right};
    for (int side = 0; side < 4; ++side) {
        if (depths[side] == 0) std::fill(borders.colour[side], borders.colour[side] + 3, std::uint16_t{0});
    }
    return borders;
}

}  // namespace

zuzuviz_borders FindBorders(const zuzuviz_image& image, const ImageFacts& facts, const zuzuviz_rect& window) {
    return facts.bits == 8 ? Find<std::uint8_t>(image, facts, window) : Find<std::uint16_t>(image, facts, window);
}

zuzuviz_rect WithoutBorders(const zuzuviz_rect& window, const zuzuviz_borders& borders) {
    return zuzuviz_rect{window.x + borders.left, window.y + borders.top, window.width - borders.left - borders.right,
                        window.height - borders.top - borders.bottom};
}

}  // namespace zuzuviz::toolbox_impl

using namespace zuzuviz::toolbox_impl;

extern "C" ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_find_borders(const zuzuviz_image* image,
                                                                   const zuzuviz_options* options,
                                                                   zuzuviz_borders* borders) {
    if (image == nullptr || borders == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    return Guarded([&] {
        zuzuviz_options chosen;
        zuzuviz_status status = ReadOptions(options, &chosen);
        if (status != ZUZUVIZ_OK) return status;
        ImageFacts facts;
        status = CheckImage(image, &facts);
        if (status != ZUZUVIZ_OK) return status;
        status = CheckOptions(chosen);
        if (status != ZUZUVIZ_OK) return status;
        zuzuviz_rect window;
        status = CheckCountingWindow(chosen, *image, &window);
        if (status != ZUZUVIZ_OK) return status;
        *borders = FindBorders(*image, facts, window);
        return ZUZUVIZ_OK;
    });
}
