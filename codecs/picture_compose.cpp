#include "codecs/picture_compose.h"

#include <algorithm>

#include "codecs/picture_samples.h"

namespace zuzuviz::codecs {
namespace {

template <typename Sample>
void FillSamples(Picture& canvas, const PictureRegion& inside, Rgb8 colour) {
    const std::uint32_t scale = canvas.BitsPerSample() == 16 ? 257u : 1u;
    const Sample samples[3] = {static_cast<Sample>(colour.red * scale), static_cast<Sample>(colour.green * scale),
                               static_cast<Sample>(colour.blue * scale)};
    const unsigned channels = canvas.Channels();
    for (std::uint32_t y = inside.y; y < inside.y + inside.height; ++y) {
        Sample* pixel = SampleRow<Sample>(canvas, y) + std::size_t{inside.x} * channels;
        for (std::uint32_t x = 0; x < inside.width; ++x, pixel += channels) {
            for (unsigned c = 0; c < channels; ++c) pixel[c] = samples[c];
        }
    }
}

// Blends one source pixel over one canvas pixel.
template <typename Sample, unsigned SourceChannels, unsigned CanvasChannels>
inline void BlendPixel(const Sample* in, Sample* out, std::uint64_t largest) {
    constexpr bool kAlpha = SourceChannels == 2 || SourceChannels == 4;
    constexpr unsigned kSourceColours = kAlpha ? SourceChannels - 1 : SourceChannels;
    for (unsigned c = 0; c < CanvasChannels; ++c) {
        const std::uint64_t colour = in[kSourceColours == 1 ? 0 : c];
        if (kAlpha) {
            const std::uint64_t alpha = in[kSourceColours];
            const std::uint64_t mixed = colour * alpha + out[c] * (largest - alpha) + largest / 2;
            out[c] = static_cast<Sample>(mixed / largest);
        } else {
            out[c] = static_cast<Sample>(colour);
        }
    }
}

template <typename Sample, unsigned SourceChannels, unsigned CanvasChannels>
void LayRows(const Picture& source, std::uint32_t left, std::uint32_t top, Picture& canvas) {
    const std::uint64_t largest = canvas.MaxSample();
    const std::uint32_t rows = std::min(source.Height(), canvas.Height() - top);
    const std::uint32_t columns = std::min(source.Width(), canvas.Width() - left);
    for (std::uint32_t y = 0; y < rows; ++y) {
        const Sample* in = SampleRow<Sample>(source, y);
        Sample* out = SampleRow<Sample>(canvas, top + y) + std::size_t{left} * CanvasChannels;
        for (std::uint32_t x = 0; x < columns; ++x, in += SourceChannels, out += CanvasChannels) {
            BlendPixel<Sample, SourceChannels, CanvasChannels>(in, out, largest);
        }
    }
}

template <typename Sample, unsigned CanvasChannels>
void LayRowsOnto(const Picture& source, std::uint32_t left, std::uint32_t top, Picture& canvas) {
    switch (source.Channels()) {
        case 1:
            LayRows<Sample, 1, CanvasChannels>(source, left, top, canvas);
            break;
        case 2:
            LayRows<Sample, 2, CanvasChannels>(source, left, top, canvas);
            break;
        case 3:
            LayRows<Sample, 3, CanvasChannels>(source, left, top, canvas);
            break;
        default:
            LayRows<Sample, 4, CanvasChannels>(source, left, top, canvas);
            break;
    }
}

PixelLayout OpaqueLayout(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::GreyAlpha:
            return PixelLayout::Grey;
        case PixelLayout::Rgba:
            return PixelLayout::Rgb;
        default:
            return layout;
    }
}

}  // namespace

void FillRectangle(Picture& canvas, const PictureRegion& rectangle, Rgb8 colour) {
    if (canvas.HasAlpha() || rectangle.x >= canvas.Width() || rectangle.y >= canvas.Height()) return;
    PictureRegion inside = rectangle;
    inside.width = std::min(rectangle.width, canvas.Width() - rectangle.x);
    inside.height = std::min(rectangle.height, canvas.Height() - rectangle.y);
    WithSampleType(canvas, [&](auto sample) { FillSamples<decltype(sample)>(canvas, inside, colour); });
}

DecodeResult LayOver(const Picture& source, std::uint32_t x, std::uint32_t y, Picture& canvas) {
    if (&source == &canvas || canvas.HasAlpha() || source.BitsPerSample() != canvas.BitsPerSample() ||
        source.ColourChannels() > canvas.ColourChannels()) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, "cannot lay the picture over that canvas");
    }
    if (source.Empty() || x >= canvas.Width() || y >= canvas.Height()) return DecodeResult();
    WithSampleType(canvas, [&](auto sample) {
        using Sample = decltype(sample);
        if (canvas.Channels() == 1) {
            LayRowsOnto<Sample, 1>(source, x, y, canvas);
        } else {
            LayRowsOnto<Sample, 3>(source, x, y, canvas);
        }
    });
    return DecodeResult();
}

DecodeResult FlattenOnto(const Picture& source, Rgb8 background, Picture& flattened) {
    if (&source == &flattened) return DecodeFailure(DecodeStatus::UnsupportedLayout, "flattened onto itself");
    flattened.Clear();
    flattened.info = source.info;
    if (source.Empty()) return DecodeResult();
    DecodeResult result =
        flattened.Allocate(source.Width(), source.Height(), source.ColourChannels(), source.BitsPerSample());
    if (!result.ok()) return result;
    FillRectangle(flattened, PictureRegion{0, 0, source.Width(), source.Height()}, background);
    return LayOver(source, 0, 0, flattened);
}

DecodeResult MakeThumbnail(const Picture& source, const ThumbnailSettings& settings, Picture& thumbnail) {
    if (&source == &thumbnail || source.Empty()) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, "no picture to draw");
    }
    const std::uint64_t frame = settings.frameWidth;
    if (2 * frame >= settings.width || 2 * frame >= settings.height) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, "the frame leaves no room for the picture");
    }
    const auto innerWidth = static_cast<std::uint32_t>(settings.width - 2 * frame);
    const auto innerHeight = static_cast<std::uint32_t>(settings.height - 2 * frame);

    PictureRegion region{0, 0, source.Width(), source.Height()};
    PictureSize size{innerWidth, innerHeight};
    if (settings.fit == ThumbnailFit::Fit) {
        size = FitInsideBox(source.Width(), source.Height(), innerWidth, innerHeight);
    } else if (settings.fit == ThumbnailFit::Fill) {
        region = CropToProportions(source.Width(), source.Height(), innerWidth, innerHeight);
    }
    Picture scaled;
    DecodeResult result = ResampleRegion(source, region, size.width, size.height, scaled);
    if (!result.ok()) return result;

    const bool grey =
        source.ColourChannels() == 1 && settings.background.IsGrey() && (frame == 0 || settings.frameColour.IsGrey());
    result = thumbnail.Allocate(settings.width, settings.height, grey ? 1 : 3, source.BitsPerSample());
    if (!result.ok()) return result;
    // The framed picture, centred: background, frame, background under the
    // picture (for its transparent parts), then the picture.
    const auto f = static_cast<std::uint32_t>(frame);
    const std::uint32_t framedWidth = size.width + 2 * f;
    const std::uint32_t framedHeight = size.height + 2 * f;
    const std::uint32_t left = (settings.width - framedWidth) / 2;
    const std::uint32_t top = (settings.height - framedHeight) / 2;
    FillRectangle(thumbnail, PictureRegion{0, 0, settings.width, settings.height}, settings.background);
    if (f > 0) {
        FillRectangle(thumbnail, PictureRegion{left, top, framedWidth, framedHeight}, settings.frameColour);
        FillRectangle(thumbnail, PictureRegion{left + f, top + f, size.width, size.height}, settings.background);
    }
    result = LayOver(scaled, left + f, top + f, thumbnail);
    if (!result.ok()) return result;

    thumbnail.info = source.info;
    thumbnail.info.layout = OpaqueLayout(thumbnail.info.layout);
    for (PaletteEntry& entry : thumbnail.info.palette) entry.alpha = 255;
    return result;
}

}  // namespace zuzuviz::codecs
