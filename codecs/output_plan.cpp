#include "codecs/output_plan.h"

#include <unordered_map>

namespace zuzuviz::codecs {
namespace {

constexpr std::size_t kMaxPaletteEntries = 256;

std::uint32_t PackEntry(const PaletteEntry& entry) {
    return static_cast<std::uint32_t>(entry.red) | static_cast<std::uint32_t>(entry.green) << 8 |
           static_cast<std::uint32_t>(entry.blue) << 16 |
           static_cast<std::uint32_t>(entry.alpha) << 24;
}

// Indexes every pixel through `lookup`, adding unknown colours when `grow`
// is set; false when a colour is missing or the palette would pass 256.
bool IndexPixels(Picture& picture, bool withAlpha, bool grow,
                 std::unordered_map<std::uint32_t, std::uint8_t>& lookup,
                 std::vector<PaletteEntry>& palette, std::vector<std::uint8_t>& indices) {
    const std::int32_t width = picture.GetWidth();
    const std::int32_t height = picture.GetHeight();
    indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::uint8_t* alpha = withAlpha ? picture.extras.alpha.data() : nullptr;
    std::uint8_t* index = indices.data();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = picture.GetRow(y);
        if (pixel == nullptr) return false;
        for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
            PaletteEntry entry;
            entry.blue = pixel[0];
            entry.green = pixel[1];
            entry.red = pixel[2];
            entry.alpha = alpha != nullptr ? *alpha++ : 255;
            const std::uint32_t key = PackEntry(entry);
            auto found = lookup.find(key);
            if (found == lookup.end()) {
                if (!grow || palette.size() == kMaxPaletteEntries) return false;
                found = lookup.emplace(key, static_cast<std::uint8_t>(palette.size())).first;
                palette.push_back(entry);
            }
            *index++ = found->second;
        }
    }
    return true;
}

// The source's palette when every colour is still in it, else a new one
// of the colours in the order they first appear.
bool BuildPalette(Picture& picture, bool withAlpha, OutputPlan& plan) {
    std::unordered_map<std::uint32_t, std::uint8_t> lookup;
    const std::vector<PaletteEntry>& source = picture.extras.palette;
    if (!source.empty() && source.size() <= kMaxPaletteEntries) {
        for (std::size_t i = source.size(); i-- > 0;) {  // the first of equal entries wins
            PaletteEntry entry = source[i];
            if (!withAlpha) entry.alpha = 255;
            lookup[PackEntry(entry)] = static_cast<std::uint8_t>(i);
        }
        plan.palette = source;
        if (!withAlpha) {
            for (PaletteEntry& entry : plan.palette) entry.alpha = 255;
        }
        if (IndexPixels(picture, withAlpha, false, lookup, plan.palette, plan.indices)) return true;
    }
    lookup.clear();
    plan.palette.clear();
    return IndexPixels(picture, withAlpha, true, lookup, plan.palette, plan.indices);
}

bool GreyFitsDepth(Picture& picture, std::uint8_t depth) {
    if (depth >= 8) return true;
    const unsigned step = 255u / ((1u << depth) - 1u);
    const std::int32_t width = picture.GetWidth();
    const std::int32_t height = picture.GetHeight();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = picture.GetRow(y);
        for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
            if (pixel[0] % step != 0) return false;
        }
    }
    return true;
}

bool IsLowDepth(std::uint8_t depth) { return depth == 1 || depth == 2 || depth == 4; }

}  // namespace

OutputPlan PlanOutput(Picture& picture, const FormatCapabilities& capabilities) {
    OutputPlan plan;
    const PictureExtras& extras = picture.extras;
    const bool alpha = capabilities.alpha && !extras.alpha.empty();
    const std::uint8_t sourceDepth =
        capabilities.lowBitDepths && IsLowDepth(extras.bitDepth) ? extras.bitDepth : 8;

    switch (extras.layout) {
        case PixelLayout::Grey:
        case PixelLayout::GreyAlpha:
            if (IsGreyImage(picture)) {
                plan.layout = alpha ? PixelLayout::GreyAlpha : PixelLayout::Grey;
                // Grey with alpha has no low depths.
                plan.bitDepth = !alpha && GreyFitsDepth(picture, sourceDepth) ? sourceDepth : 8;
                return plan;
            }
            break;
        case PixelLayout::Palette:
            if (capabilities.palette && (!alpha || capabilities.paletteAlpha) &&
                BuildPalette(picture, alpha, plan)) {
                plan.layout = PixelLayout::Palette;
                plan.bitDepth = plan.palette.size() <= (1u << sourceDepth) ? sourceDepth : 8;
                return plan;
            }
            plan.palette.clear();
            plan.indices.clear();
            break;
        case PixelLayout::Rgb:
        case PixelLayout::Rgba:
            break;
    }
    plan.layout = alpha ? PixelLayout::Rgba : PixelLayout::Rgb;
    return plan;
}

}  // namespace zuzuviz::codecs
