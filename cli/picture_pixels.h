// The library's tone code on the tool's pictures: a PixelImage over an
// 8-bit picture's samples, so that ToneLevels and the operations behind
// the exports count and rewrite them where they lie, byte for byte as
// they would the picture's 24-bit form.
#ifndef ZUZUVIZ_CLI_PICTURE_PIXELS_H
#define ZUZUVIZ_CLI_PICTURE_PIXELS_H

#include <cstdint>
#include <optional>

#include "cli/tool_messages.h"
#include "codecs/picture.h"
#include "image/pixel_image.h"
#include "tone/tone_levels.h"

namespace zuzuviz::cli {

// Rows top-down as the picture holds them.  Colour pixels have red, green
// and blue at 0, 1 and 2; grey pixels have all three at 0.  BeginAccess
// answers 0 for a picture that is not 8 bits a sample or whose rows do not
// fit PixelImage's sizes.
class PicturePixelImage : public PixelImage {
public:
    explicit PicturePixelImage(codecs::Picture& picture) : picture_(picture) {}

    int BeginAccess() override;
    void GetChannelOffsets(std::int16_t* red, std::int16_t* green, std::int16_t* blue,
                           std::int16_t* fourth) override;
    std::int16_t GetBytesPerPixel() override;
    std::uint8_t* GetBits() override;
    std::uint32_t GetRowStride() override;
    std::int32_t GetHeight() override;
    std::int32_t GetWidth() override;
    std::uint8_t* GetRow(std::int32_t row) override;

private:
    codecs::Picture& picture_;
};

// ToneLevels whose curves map a grey picture's one sample once, as each of
// the three equal bytes of its 24-bit form is mapped (the plain passes
// would map a byte that stands for three channels three times).  The
// three curves are equal for a grey picture's stretches; unequal ones are
// refused with 0, so a grey picture is made colour before it is given
// such curves.
class PictureToneLevels : public ToneLevels {
public:
    explicit PictureToneLevels(const codecs::Picture& picture)
        : grey_(picture.ColourChannels() == 1) {}

    int ApplyCurves(PixelImage& image) override;

private:
    bool grey_;
};

// Why a picture cannot go through the tone operations, if it cannot: 16
// bits a sample (until the 16-bit road arrives), or more pixels than the
// histogram's 32-bit counters hold three times over.
std::optional<ToolError> RefuseForTones(const codecs::Picture& picture);

}  // namespace zuzuviz::cli

#endif
