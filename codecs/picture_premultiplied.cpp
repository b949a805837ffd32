#include "codecs/picture_premultiplied.h"

#include "codecs/picture_samples.h"

namespace zuzuviz::codecs {

void UndoPremultipliedAlpha(Picture& picture) {
    if (!picture.HasAlpha()) return;
    WithSampleType(picture, [&](auto sample) {
        using Sample = decltype(sample);
        const std::uint64_t max = picture.MaxSample();
        const unsigned colours = picture.ColourChannels();
        const unsigned step = picture.Channels();
        for (std::uint32_t y = 0; y < picture.Height(); ++y) {
            Sample* pixel = SampleRow<Sample>(picture, y);
            for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += step) {
                const std::uint64_t alpha = pixel[colours];
                if (alpha == 0 || alpha == max) continue;
                for (unsigned c = 0; c < colours; ++c) {
                    const std::uint64_t straight = (pixel[c] * max + alpha / 2) / alpha;
                    pixel[c] = static_cast<Sample>(straight < max ? straight : max);
                }
            }
        }
        return 0;
    });
}

}  // namespace zuzuviz::codecs
