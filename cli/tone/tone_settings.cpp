#include "cli/tone/tone_settings.h"

#include "cli/tone/toolbox_picture.h"
#include "codecs/picture_samples.h"
#include "files/files.h"

namespace zuzuviz::cli {
namespace {

constexpr double kLevelClipStep = 0.1;  // per cent of the pixels per level

bool RegionInside(const Region& region, std::uint32_t width, std::uint32_t height) {
    const std::int64_t right = static_cast<std::int64_t>(region.x) + region.width;
    const std::int64_t bottom = static_cast<std::int64_t>(region.y) + region.height;
    return region.x >= 0 && region.y >= 0 && region.width > 0 && region.height > 0 && right <= width &&
           bottom <= height;
}

template <typename Sample>
void MarkCountedPixels(const codecs::Picture& picture, std::vector<std::uint8_t>& counts) {
    const unsigned channels = picture.Channels();
    const unsigned colours = picture.ColourChannels();
    const bool alpha = picture.HasAlpha();
    std::uint8_t* mark = counts.data();
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const Sample* pixel = codecs::SampleRow<Sample>(picture, y);
        for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += channels) {
            bool lit = false;
            for (unsigned c = 0; c < colours; ++c) lit = lit || pixel[c] != 0;
            *mark++ = lit && (!alpha || pixel[colours] != 0) ? 1 : 0;
        }
    }
}

}  // namespace

std::optional<files::ToolError> LoadCountMask(const std::string& path, const codecs::DecodeOptions& options,
                                              CountMask& mask) {
    codecs::Picture picture;
    codecs::DecodeOptions full = options;
    full.reduceSixteenBit = false;  // any non-zero sample counts, at either depth
    if (auto failed = files::ReadPicture(path, full, picture)) return failed;
    mask.file = path;
    mask.width = picture.Width();
    mask.height = picture.Height();
    try {
        mask.counts.assign(std::size_t{mask.width} * mask.height, 0);
    } catch (const std::bad_alloc&) {
        return files::MakeError(files::Message::OutOfMemory);
    }
    codecs::WithSampleType(picture, [&](auto sample) {
        MarkCountedPixels<decltype(sample)>(picture, mask.counts);
        return 0;
    });
    return std::nullopt;
}

zuzuviz_mode ModeOf(const ToneSettings& settings) {
    if (settings.mode) return *settings.mode;
    return settings.perChannel ? ZUZUVIZ_PER_CHANNEL : ZUZUVIZ_COMBINED;
}

const char* ModeName(zuzuviz_mode mode) {
    switch (mode) {
        case ZUZUVIZ_PER_CHANNEL:
            return "per-channel";
        case ZUZUVIZ_LUMINANCE:
            return "luminance";
        default:
            return "combined";
    }
}

zuzuviz_options BaseOptions(const ToneSettings& settings) {
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = ModeOf(settings);
    // A level's clip is the exports' own, so the bytes are theirs; without
    // a level, per channel clips its own default (a tenth of a per cent).
    const double levelClip = settings.levelGiven || options.mode != ZUZUVIZ_PER_CHANNEL
                                 ? settings.level * kLevelClipStep
                                 : zuzuviz_mode_default_options(ZUZUVIZ_PER_CHANNEL).clip_black;
    options.clip_black = settings.clipBlack.value_or(levelClip);
    options.clip_white = settings.clipWhite.value_or(levelClip);
    options.output_black = settings.outputBlack;
    options.output_white = settings.outputWhite;
    options.gamma = settings.gamma;
    options.auto_gamma = settings.autoGamma ? 1 : 0;
    options.white_balance = settings.whiteBalance;
    options.strength = settings.strength;
    options.count_transparent = settings.countTransparent ? 1 : 0;
    options.detect_borders = settings.detectBorders ? 1 : 0;
    return options;
}

std::optional<files::ToolError> PictureOptions(const ToneSettings& settings, const codecs::Picture& picture,
                                               int threads, zuzuviz_options& options) {
    options = BaseOptions(settings);
    options.threads = threads;
    if (settings.region) {
        const Region& region = *settings.region;
        if (!RegionInside(region, picture.Width(), picture.Height())) {
            return files::MakeError(
                files::Message::RegionOutside,
                {DescribeRegion(region), std::to_string(picture.Width()) + "x" + std::to_string(picture.Height())});
        }
        options.region = zuzuviz_rect{region.x, region.y, region.width, region.height};
    }
    if (settings.mask) {
        const CountMask& mask = *settings.mask;
        if (mask.width != picture.Width() || mask.height != picture.Height()) {
            return files::MakeError(
                files::Message::MaskSize,
                {mask.file, std::to_string(mask.width) + " x " + std::to_string(mask.height), PictureSize(picture)});
        }
        options.mask = mask.counts.data();
        options.mask_stride = static_cast<std::ptrdiff_t>(mask.width);
    }
    return std::nullopt;
}

std::string DescribeRegion(const Region& region) {
    return std::to_string(region.x) + "," + std::to_string(region.y) + "," + std::to_string(region.width) + "," +
           std::to_string(region.height);
}

}  // namespace zuzuviz::cli
