#include "codecs/picture_channels.h"

#include <cstring>

#include "codecs/picture_samples.h"

namespace zuzuviz::codecs {
namespace {

enum class AlphaWork { None, Copy, Opaque };

// One pass per combination, so that the pixel loop decides nothing.
template <typename Sample, bool Spread, AlphaWork Alpha>
void ConvertRows(const Picture& source, Picture& target) {
    const unsigned from = source.Channels();
    const unsigned to = target.Channels();
    const unsigned colours = target.ColourChannels();
    const unsigned sourceAlpha = source.ColourChannels();
    const auto opaque = static_cast<Sample>(source.MaxSample());
    const std::uint32_t width = source.Width();
    for (std::uint32_t y = 0; y < source.Height(); ++y) {
        const Sample* in = SampleRow<Sample>(source, y);
        Sample* out = SampleRow<Sample>(target, y);
        for (std::uint32_t x = 0; x < width; ++x, in += from, out += to) {
            if (Spread) {
                out[0] = out[1] = out[2] = in[0];
            } else {
                for (unsigned c = 0; c < colours; ++c) out[c] = in[c];
            }
            if (Alpha == AlphaWork::Copy) out[colours] = in[sourceAlpha];
            if (Alpha == AlphaWork::Opaque) out[colours] = opaque;
        }
    }
}

template <typename Sample, bool Spread>
void ConvertRowsWithAlpha(const Picture& source, Picture& target) {
    if (!target.HasAlpha()) {
        ConvertRows<Sample, Spread, AlphaWork::None>(source, target);
    } else if (source.HasAlpha()) {
        ConvertRows<Sample, Spread, AlphaWork::Copy>(source, target);
    } else {
        ConvertRows<Sample, Spread, AlphaWork::Opaque>(source, target);
    }
}

}  // namespace

DecodeResult ConvertChannels(const Picture& source, unsigned channels, Picture& target) {
    if (&source == &target || channels < 1 || channels > 4) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, "no such conversion");
    }
    const unsigned colours = channels >= 3 ? 3u : 1u;
    if (source.ColourChannels() == 3 && colours == 1) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, "colour to grey");
    }
    target.Clear();
    target.info = source.info;
    if (source.Empty()) return DecodeResult();
    DecodeResult result = target.Allocate(source.Width(), source.Height(), channels, source.BitsPerSample());
    if (!result.ok()) return result;
    if (channels == source.Channels()) {
        std::memcpy(target.Data(), source.Data(), source.ByteCount());
    } else {
        const bool spread = source.ColourChannels() == 1 && colours == 3;
        WithSampleType(source, [&](auto sample) {
            using Sample = decltype(sample);
            if (spread) {
                ConvertRowsWithAlpha<Sample, true>(source, target);
            } else {
                ConvertRowsWithAlpha<Sample, false>(source, target);
            }
        });
    }
    return result;
}

}  // namespace zuzuviz::codecs
