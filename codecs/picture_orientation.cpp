#include "codecs/picture_orientation.h"

#include <utility>

#include "codecs/picture_geometry.h"

namespace zuzuviz::codecs {

DecodeResult MakeUpright(Picture& picture, std::uint16_t orientation) {
    switch (orientation) {
        case 2:
            FlopLeftToRight(picture);
            return DecodeResult();
        case 3:
            TurnHalf(picture);
            return DecodeResult();
        case 4:
            FlipTopToBottom(picture);
            return DecodeResult();
        case 5:    // the stored rows are the columns: a transpose
        case 6:    // the stored top row is the right-hand column
        case 7:    // a transpose across the other diagonal
        case 8: {  // the stored top row is the left-hand column
            Picture turned;
            const DecodeResult result =
                orientation == 8 ? TurnQuarterAnticlockwise(picture, turned) : TurnQuarterClockwise(picture, turned);
            if (!result.ok()) return result;
            if (orientation == 5) FlopLeftToRight(turned);
            if (orientation == 7) FlipTopToBottom(turned);
            picture.SwapPixels(turned);
            // The pixels' width and height per metre swap with their sides.
            std::swap(picture.info.resolution.x, picture.info.resolution.y);
            return DecodeResult();
        }
        default:
            return DecodeResult();
    }
}

}  // namespace zuzuviz::codecs
