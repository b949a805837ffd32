#include "codecs/output_plan.h"

#include <unordered_map>

namespace zuzuviz::codecs {
namespace {

constexpr std::size_t kMaxPaletteEntries = 256;

std::uint32_t PackEntry(const PaletteEntry& entry) {
    return static_cast<std::uint32_t>(entry.red) | static_cast<std::uint32_t>(entry.green) << 8 |
           static_cast<std::uint32_t>(entry.blue) << 16 | static_cast<std::uint32_t>(entry.alpha) << 24;
}

// Indexes every pixel of an 8-bit colour picture through `lookup`, adding
// unknown colours when `grow` is set; false when a colour is missing or the
// palette would pass 256.
bool IndexPixels(const Picture& picture, bool withAlpha, bool grow,
                 std::unordered_map<std::uint32_t, std::uint8_t>& lookup, std::vector<PaletteEntry>& palette,
                 std::vector<std::uint8_t>& indices) {
    const std::uint32_t width = picture.Width();
    const unsigned step = picture.Channels();
    indices.resize(std::size_t{width} * picture.Height());
    std::uint8_t* index = indices.data();
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* pixel = picture.Row(y);
        for (std::uint32_t x = 0; x < width; ++x, pixel += step) {
            PaletteEntry entry;
            entry.red = pixel[0];
            entry.green = pixel[1];
            entry.blue = pixel[2];
            entry.alpha = withAlpha ? pixel[3] : 255;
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
bool BuildPalette(const Picture& picture, bool withAlpha, OutputPlan& plan) {
    std::unordered_map<std::uint32_t, std::uint8_t> lookup;
    const std::vector<PaletteEntry>& source = picture.info.palette;
    if (!source.empty() && source.size() <= kMaxPaletteEntries) {
        plan.palette = source;
        if (!withAlpha) {
            for (PaletteEntry& entry : plan.palette) entry.alpha = 255;
        }
        for (std::size_t i = plan.palette.size(); i-- > 0;) {  // the first of equal entries wins
            lookup[PackEntry(plan.palette[i])] = static_cast<std::uint8_t>(i);
        }
        if (IndexPixels(picture, withAlpha, false, lookup, plan.palette, plan.indices)) return true;
    }
    lookup.clear();
    plan.palette.clear();
    return IndexPixels(picture, withAlpha, true, lookup, plan.palette, plan.indices);
}

// Whether every grey value of an 8-bit picture is one that `depth` bits hold.
bool GreyFitsDepth(const Picture& picture, std::uint8_t depth) {
    if (depth >= 8) return true;
    const unsigned step = 255u / ((1u << depth) - 1u);
    const unsigned channels = picture.Channels();
    const std::size_t samples = std::size_t{picture.Width()} * channels;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (std::size_t i = 0; i < samples; i += channels) {
            if (row[i] % step != 0) return false;
        }
    }
    return true;
}

bool IsLowDepth(std::uint8_t depth) { return depth == 1 || depth == 2 || depth == 4; }

}  // namespace

OutputPlan PlanOutput(const Picture& picture, const FormatCapabilities& capabilities) {
    OutputPlan plan;
    const PictureInfo& info = picture.info;
    const bool alpha = capabilities.alpha && picture.HasAlpha();
    const bool sixteen = capabilities.sixteenBit && picture.BitsPerSample() == 16;
    const std::uint8_t sourceDepth = capabilities.lowBitDepths && IsLowDepth(info.bitDepth) ? info.bitDepth : 8;
    plan.bitDepth = sixteen ? 16 : 8;

    const bool greyLayout = info.layout == PixelLayout::Grey || info.layout == PixelLayout::GreyAlpha;
    if (picture.ColourChannels() == 1 || (greyLayout && IsGreyPicture(picture))) {
        plan.layout = alpha ? PixelLayout::GreyAlpha : PixelLayout::Grey;
        // Grey with alpha has no low depths.
        if (!sixteen && !alpha && GreyFitsDepth(picture, sourceDepth)) plan.bitDepth = sourceDepth;
        return plan;
    }
    if (info.layout == PixelLayout::Palette && picture.BitsPerSample() == 8 && capabilities.palette &&
        (!alpha || capabilities.paletteAlpha)) {
        if (BuildPalette(picture, alpha, plan)) {
            plan.layout = PixelLayout::Palette;
            plan.bitDepth = plan.palette.size() <= (1u << sourceDepth) ? sourceDepth : 8;
            return plan;
        }
        plan.palette.clear();
        plan.indices.clear();
    }
    plan.layout = alpha ? PixelLayout::Rgba : PixelLayout::Rgb;
    return plan;
}

}  // namespace zuzuviz::codecs
