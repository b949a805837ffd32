#include "codecs/planned_rows.h"

#include <cstring>
#include <limits>
#include <new>

#include "codecs/picture_samples.h"

namespace zuzuviz::codecs {
namespace {

// One row of 8 or 16 bits a sample, `count` written samples a pixel.
template <typename Sample>
void FillSampleRow(const Picture& picture, const unsigned* from, unsigned count, std::uint32_t y, std::uint8_t* row) {
    const Sample* in = SampleRow<Sample>(picture, y);
    auto* out = reinterpret_cast<Sample*>(row);
    const unsigned step = picture.Channels();
    for (std::uint32_t x = 0; x < picture.Width(); ++x, in += step) {
        for (unsigned k = 0; k < count; ++k) *out++ = in[from[k]];
    }
}

// One row of packed 1-, 2- or 4-bit grey values or palette indices.
void FillPackedRow(const Picture& picture, const OutputPlan& plan, std::uint32_t y, std::vector<std::uint8_t>& row) {
    std::memset(row.data(), 0, row.size());
    const unsigned depth = plan.bitDepth;
    const unsigned perByte = 8 / depth;
    const std::uint32_t width = picture.Width();
    const unsigned greyShift = 8 - depth;
    const unsigned step = picture.Channels();
    const std::uint8_t* grey = picture.Row(y);
    const std::uint8_t* indices =
        plan.layout == PixelLayout::Palette ? plan.indices.data() + std::size_t{y} * width : nullptr;
    for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned value = indices != nullptr ? indices[x] : grey[std::size_t{x} * step] >> greyShift;
        const unsigned shift = 8 - depth * (1 + x % perByte);
        row[x / perByte] |= static_cast<std::uint8_t>(value << shift);
    }
}

}  // namespace

unsigned PlannedSamplesPerPixel(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Grey:
        case PixelLayout::Palette:
            return 1;
        case PixelLayout::GreyAlpha:
            return 2;
        case PixelLayout::Rgb:
            return 3;
        case PixelLayout::Rgba:
            return 4;
    }
    return 3;
}

PlannedRows::PlannedRows(const Picture& picture, const OutputPlan& plan) : picture_(picture), plan_(plan) {
    const unsigned alpha = picture.ColourChannels();  // alpha follows the colour samples
    switch (plan.layout) {
        case PixelLayout::Grey:
            count_ = 1;
            break;
        case PixelLayout::GreyAlpha:
            count_ = 2;
            from_[1] = alpha;
            break;
        case PixelLayout::Rgb:
        case PixelLayout::Rgba:
            count_ = plan.layout == PixelLayout::Rgb ? 3 : 4;
            for (unsigned k = 0; k < 4; ++k) from_[k] = k;
            break;
        case PixelLayout::Palette:
            break;
    }
    direct_ = plan.bitDepth >= 8 && plan.layout != PixelLayout::Palette && count_ == picture.Channels();
}

bool PlannedRows::Prepare() {
    const std::uint64_t rowBits =
        std::uint64_t{picture_.Width()} * PlannedSamplesPerPixel(plan_.layout) * plan_.bitDepth;
    const std::uint64_t bytes = (rowBits + 7) / 8;
    if (bytes > std::numeric_limits<std::size_t>::max()) return false;
    rowBytes_ = static_cast<std::size_t>(bytes);
    if (direct_ || (plan_.layout == PixelLayout::Palette && plan_.bitDepth == 8)) return true;
    try {
        row_.resize(rowBytes_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const std::uint8_t* PlannedRows::Row(std::uint32_t y) {
    if (direct_) return picture_.Row(y);
    if (plan_.bitDepth < 8) {
        FillPackedRow(picture_, plan_, y, row_);
    } else if (plan_.layout == PixelLayout::Palette) {
        return plan_.indices.data() + std::size_t{y} * picture_.Width();
    } else if (plan_.bitDepth == 16) {
        FillSampleRow<std::uint16_t>(picture_, from_, count_, y, row_.data());
    } else {
        FillSampleRow<std::uint8_t>(picture_, from_, count_, y, row_.data());
    }
    return row_.data();
}

}  // namespace zuzuviz::codecs
