#include "codecs/exif_orientation.h"

#include <utility>

#include "codecs/exif_metadata.h"
#include "codecs/picture_geometry.h"

namespace zuzuviz::codecs {
namespace {

// A quarter turn into a new picture, which then takes the old one's place.
DecodeResult TurnQuarter(Picture& picture, bool clockwise) {
    Picture turned;
    const DecodeResult result =
        clockwise ? TurnQuarterClockwise(picture, turned) : TurnQuarterAnticlockwise(picture, turned);
    if (!result.ok()) return result;
    picture = std::move(turned);
    return result;
}

}  // namespace

DecodeResult TurnUpright(Picture& picture, bool* turned) {
    *turned = false;
    const unsigned orientation = picture.info.exif.empty() ? 1 : ExifOrientation(picture.info.exif);
    DecodeResult result;
    switch (orientation) {
        case 2: FlopLeftToRight(picture); break;   // column 0 on the right
        case 3: TurnHalf(picture); break;          // row 0 at the bottom, column 0 on the right
        case 4: FlipTopToBottom(picture); break;   // row 0 at the bottom
        case 5:                                    // row 0 on the left, column 0 at the top
            result = TurnQuarter(picture, true);
            if (result.ok()) FlopLeftToRight(picture);
            break;
        case 6: result = TurnQuarter(picture, true); break;   // row 0 on the right
        case 7:                                                // row 0 on the right, column 0 at the bottom
            result = TurnQuarter(picture, true);
            if (result.ok()) FlipTopToBottom(picture);
            break;
        case 8: result = TurnQuarter(picture, false); break;  // row 0 on the left
        default: return result;
    }
    *turned = result.ok();
    return result;
}

}  // namespace zuzuviz::codecs
