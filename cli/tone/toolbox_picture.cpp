#include "cli/tone/toolbox_picture.h"

#include "codecs/picture_channels.h"
#include "codecs/picture_depth.h"

namespace zuzuviz::cli {
namespace {

using codecs::Picture;

zuzuviz_layout LayoutOf(const Picture& picture) {
    const bool deep = picture.BitsPerSample() == 16;
    switch (picture.Channels()) {
        case 1:
            return deep ? ZUZUVIZ_GREY16 : ZUZUVIZ_GREY8;
        case 2:
            return deep ? ZUZUVIZ_GREYA16 : ZUZUVIZ_GREYA8;
        case 4:
            return deep ? ZUZUVIZ_RGBA16 : ZUZUVIZ_RGBA8;
        default:
            return deep ? ZUZUVIZ_RGB16 : ZUZUVIZ_RGB8;
    }
}

files::ToolError FromPictureResult(const codecs::DecodeResult& result) {
    if (result.status == codecs::DecodeStatus::TooLarge)
        return files::MakeError(files::Message::TooLarge, {result.detail});
    return files::MakeError(files::Message::OutOfMemory);
}

// The 8-bit value nearest a 16-bit one.
std::uint8_t ToEightBits(std::int64_t value) {
    if (value <= 0) return 0;
    if (value >= 65535) return 255;
    return codecs::ReduceSample(static_cast<std::uint16_t>(value));
}

PointPair PairOf(const zuzuviz_curves& curves, int channel, bool deep) {
    std::int32_t black = 0;
    std::int32_t white = deep ? 65535 : 255;
    zuzuviz_curves_points(&curves, channel, &black, &white);
    if (deep) return {ToEightBits(black), ToEightBits(white)};
    const auto clamp = [](std::int32_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {clamp(black), clamp(white)};
}

bool SharedCurve(const zuzuviz_curves& curves) { return zuzuviz_curves_mode(&curves) != ZUZUVIZ_PER_CHANNEL; }

}  // namespace

std::optional<files::ToolError> MakeToolboxReady(Picture& picture) {
    if (picture.Channels() != 2) return std::nullopt;
    Picture spread;
    const codecs::DecodeResult result = codecs::ConvertChannels(picture, 4, spread);
    if (!result.ok()) return FromPictureResult(result);
    picture.SwapPixels(spread);
    return std::nullopt;
}

zuzuviz_image ToolboxImage(Picture& picture) {
    return zuzuviz_image{picture.Data(), static_cast<std::int32_t>(picture.Width()),
                         static_cast<std::int32_t>(picture.Height()), static_cast<std::ptrdiff_t>(picture.Stride()),
                         LayoutOf(picture)};
}

zuzuviz_image ToolboxImage(const Picture& picture) { return ToolboxImage(const_cast<Picture&>(picture)); }

toolbox::Histogram NewHistogram(int bits, files::ToolError* error) {
    zuzuviz_status status = ZUZUVIZ_OK;
    toolbox::Histogram histogram(zuzuviz_histogram_new(bits, &status));
    if (!histogram) *error = ToolboxError(status, "the histogram");
    return histogram;
}

std::string PictureSize(const Picture& picture) {
    return std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
}

files::ToolError ToolboxError(zuzuviz_status status, const char* what) {
    switch (status) {
        case ZUZUVIZ_ERR_OUT_OF_MEMORY:
            return files::MakeError(files::Message::OutOfMemory);
        case ZUZUVIZ_ERR_TOO_LARGE:
            return files::MakeError(files::Message::TooLarge, {zuzuviz_status_text(status)});
        case ZUZUVIZ_ERR_NOTHING_TO_STRETCH:
            return files::MakeError(files::Message::NothingToStretch);
        default:
            break;
    }
    return files::MakeError(files::Message::OperationFailed,
                            {std::string(what) + " (" + zuzuviz_status_text(status) + ")"});
}

std::optional<files::ToolError> CountPicture(const Picture& picture, const zuzuviz_options& options,
                                             toolbox::Histogram& histogram) {
    zuzuviz_status status = ZUZUVIZ_OK;
    histogram.reset(zuzuviz_histogram_new(static_cast<int>(picture.BitsPerSample()), &status));
    if (!histogram) return ToolboxError(status, "the histogram");
    const zuzuviz_image image = ToolboxImage(picture);
    status = zuzuviz_histogram_count(histogram.get(), &image, &options);
    if (status != ZUZUVIZ_OK) return ToolboxError(status, "the histogram");
    return std::nullopt;
}

Histogram FoldedHistogram(const zuzuviz_histogram& histogram) {
    Histogram folded{};
    const std::size_t levels = zuzuviz_histogram_levels(&histogram);
    const unsigned shift = levels == 65536 ? 8u : 0u;
    for (int channel = 0; channel < 3; ++channel) {
        const std::uint64_t* counts = zuzuviz_histogram_counts(&histogram, channel);
        if (counts == nullptr) continue;
        for (std::size_t level = 0; level < levels; ++level) folded[channel][level >> shift] += counts[level];
    }
    return folded;
}

StretchPoints ShownPoints(const zuzuviz_curves& curves) {
    const bool deep = zuzuviz_curves_bits(&curves) == 16;
    if (SharedCurve(curves)) return StretchPoints::ForAll(PairOf(curves, 3, deep));
    return StretchPoints::PerChannel(PairOf(curves, 0, deep), PairOf(curves, 1, deep), PairOf(curves, 2, deep));
}

Curves ShownCurves(const zuzuviz_curves& curves) {
    Curves shown{};
    const bool luminance = zuzuviz_curves_mode(&curves) == ZUZUVIZ_LUMINANCE;
    for (int channel = 0; channel < 3; ++channel) {
        const int table = luminance ? 3 : channel;
        if (const std::uint8_t* eight = zuzuviz_curves_table8(&curves, table)) {
            for (int value = 0; value < 256; ++value) shown[channel][value] = eight[value];
        } else if (const std::uint16_t* sixteen = zuzuviz_curves_table16(&curves, table)) {
            for (int value = 0; value < 256; ++value) shown[channel][value] = ToEightBits(sixteen[value * 257]);
        } else {
            for (int value = 0; value < 256; ++value) shown[channel][value] = static_cast<std::uint8_t>(value);
        }
    }
    return shown;
}

std::optional<files::ToolError> ShownCopy(const Picture& picture, Picture& shown) {
    Picture reduced;
    const Picture* eightBit = &picture;
    if (picture.BitsPerSample() == 16) {
        const codecs::DecodeResult result = codecs::ReducedCopy(picture, reduced);
        if (!result.ok()) return FromPictureResult(result);
        eightBit = &reduced;
    }
    codecs::DecodeResult result;
    if (eightBit->Channels() != 3) {
        result = codecs::ConvertChannels(*eightBit, 3, shown);
    } else if (eightBit == &reduced) {
        shown = std::move(reduced);
    } else {
        result = codecs::CopyPicture(picture, shown);
    }
    if (!result.ok()) return FromPictureResult(result);
    return std::nullopt;
}

PictureView ViewOf(const Picture& shown) {
    return PictureView{shown.Data(), static_cast<std::int64_t>(shown.Width()),
                       static_cast<std::int64_t>(shown.Height()), static_cast<std::int64_t>(shown.Stride()),
                       ChannelOrder::Rgb};
}

}  // namespace zuzuviz::cli
