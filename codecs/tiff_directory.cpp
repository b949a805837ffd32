#include "codecs/tiff_directory.h"

#include <string>

namespace zuzuviz::codecs {
namespace {

// Tiles are at most this many pixels a side beyond the picture's own side
// (rounded up to the 16 the format asks tiles to be a multiple of): larger
// ones are no tiling of this picture, and would ask for their whole size
// in memory however small the picture.
constexpr std::uint32_t kSmallTileSide = 1024;

std::string Bits(unsigned bits) { return std::to_string(bits) + "-bit"; }

DecodeResult Unsupported(const std::string& what) { return DecodeFailure(DecodeStatus::UnsupportedLayout, what); }
DecodeResult Damaged(const std::string& what) { return DecodeFailure(DecodeStatus::Damaged, what); }

DecodeResult CheckSampleFormat(TIFF* tiff) {
    std::uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    switch (format) {
        case SAMPLEFORMAT_UINT:
        case SAMPLEFORMAT_VOID:
            return DecodeResult();
        case SAMPLEFORMAT_INT:
            return Unsupported("signed integer TIFF samples");
        case SAMPLEFORMAT_IEEEFP:
            return Unsupported("floating-point TIFF samples");
        default:
            return Unsupported("complex TIFF samples");
    }
}

const char* PhotometricName(std::uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MASK:
            return "transparency mask TIFF";
        case PHOTOMETRIC_ICCLAB:
            return "ICC L*a*b* TIFF";
        case PHOTOMETRIC_ITULAB:
            return "ITU L*a*b* TIFF";
        case PHOTOMETRIC_CFA:
            return "colour filter array (raw sensor) TIFF";
        case PHOTOMETRIC_LOGL:
            return "LogL TIFF";
        case PHOTOMETRIC_LOGLUV:
            return "LogLuv TIFF";
        default:
            return nullptr;
    }
}

// Which samples are colour, which alpha, and which road reads them.
DecodeResult ChooseRoad(TIFF* tiff, TiffLayout& layout) {
    const unsigned bits = layout.bitsPerSample;
    const bool wide = bits == 8 || bits == 16;
    switch (layout.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            layout.minIsWhite = layout.photometric == PHOTOMETRIC_MINISWHITE;
            layout.colourSamples = 1;
            if (layout.compression == COMPRESSION_OJPEG) layout.road = TiffRoad::RgbaImage;
            if (!wide && bits != 1 && bits != 2 && bits != 4) return Unsupported(Bits(bits) + " grey TIFF");
            if (!wide && layout.samplesPerPixel > 1) return Unsupported(Bits(bits) + " grey TIFF with extra samples");
            return DecodeResult();
        case PHOTOMETRIC_PALETTE:
            layout.colourSamples = 1;
            if (bits == 16) return Unsupported("16-bit palette TIFF");
            if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return Unsupported(Bits(bits) + " palette TIFF");
            if (layout.samplesPerPixel != 1) return Unsupported("palette TIFF with extra samples");
            return DecodeResult();
        case PHOTOMETRIC_RGB:
            layout.colourSamples = 3;
            if (layout.compression == COMPRESSION_OJPEG) layout.road = TiffRoad::RgbaImage;
            if (!wide) return Unsupported(Bits(bits) + " RGB TIFF");
            return DecodeResult();
        case PHOTOMETRIC_SEPARATED: {
            std::uint16_t inks = INKSET_CMYK;
            TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
            if (inks != INKSET_CMYK) return Unsupported("multi-ink separated TIFF");
            layout.colourSamples = 4;
            layout.road = TiffRoad::Cmyk;
            if (!wide) return Unsupported(Bits(bits) + " CMYK TIFF");
            return DecodeResult();
        }
        case PHOTOMETRIC_YCBCR:
            layout.colourSamples = 3;
            if (bits != 8) return Unsupported(Bits(bits) + " YCbCr TIFF");
            if (layout.compression == COMPRESSION_JPEG) {
                // libjpeg turns the samples to RGB, and libtiff sizes the rows for that.
                if (!TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) {
                    return Damaged("the JPEG data cannot be read as RGB");
                }
            } else {
                layout.road = TiffRoad::RgbaImage;
            }
            return DecodeResult();
        case PHOTOMETRIC_CIELAB:
            layout.colourSamples = 3;
            if (bits != 8) return Unsupported(Bits(bits) + " CIE L*a*b* TIFF");
            layout.road = TiffRoad::RgbaImage;
            return DecodeResult();
        default:
            break;
    }
    if (const char* name = PhotometricName(layout.photometric)) return Unsupported(name);
    return Unsupported("TIFF photometric interpretation " + std::to_string(layout.photometric));
}

TiffAlpha AlphaOf(TIFF* tiff, const TiffLayout& layout) {
    if (layout.samplesPerPixel <= layout.colourSamples) return TiffAlpha::None;
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || kinds == nullptr) {
        return TiffAlpha::None;
    }
    if (kinds[0] == EXTRASAMPLE_ASSOCALPHA) return TiffAlpha::Premultiplied;
    if (kinds[0] == EXTRASAMPLE_UNASSALPHA) return TiffAlpha::Straight;
    return TiffAlpha::None;
}

// libtiff's own rule: a colour map of 16-bit values is scaled down by its
// high byte, but one whose values all lie below 256 was written by a
// program that stored 8-bit values, and is taken as it is.
void ReadPalette(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue, std::size_t entries,
                 std::vector<PaletteEntry>& palette) {
    bool eightBit = true;
    for (std::size_t i = 0; i < entries && eightBit; ++i) {
        eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    }
    const unsigned shift = eightBit ? 0 : 8;
    palette.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        palette[i].red = static_cast<std::uint8_t>(red[i] >> shift);
        palette[i].green = static_cast<std::uint8_t>(green[i] >> shift);
        palette[i].blue = static_cast<std::uint8_t>(blue[i] >> shift);
    }
}

std::uint32_t RoundedUpSide(std::uint32_t side) {
    const std::uint32_t rounded = side > UINT32_MAX - 15 ? UINT32_MAX : (side + 15) / 16 * 16;
    return rounded < kSmallTileSide ? kSmallTileSide : rounded;
}

DecodeResult ReadPieces(TIFF* tiff, TiffLayout& layout) {
    layout.tiled = TIFFIsTiled(tiff) != 0;
    if (layout.tiled) {
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.tileWidth) ||
            !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.tileHeight) || layout.tileWidth == 0 ||
            layout.tileHeight == 0) {
            return Damaged("tiles without a size");
        }
        if (layout.tileWidth > RoundedUpSide(layout.width) || layout.tileHeight > RoundedUpSide(layout.height)) {
            return Damaged("tiles of " + std::to_string(layout.tileWidth) + " x " + std::to_string(layout.tileHeight) +
                           " pixels on a picture of " + std::to_string(layout.width) + " x " +
                           std::to_string(layout.height));
        }
        return DecodeResult();
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &layout.rowsPerStrip);
    if (layout.rowsPerStrip == 0) return Damaged("strips of no rows");
    if (layout.rowsPerStrip > layout.height) layout.rowsPerStrip = layout.height;
    return DecodeResult();
}

void ChoosePicture(TiffLayout& layout) {
    const bool alpha = layout.alpha != TiffAlpha::None;
    if (layout.road == TiffRoad::RgbaImage) {
        layout.layout = layout.colourSamples == 1 ? PixelLayout::Grey : PixelLayout::Rgb;
        layout.channels = 3;
        layout.pictureBits = 8;
        return;
    }
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        layout.layout = PixelLayout::Palette;
        layout.channels = 3;
        layout.pictureBits = 8;
        return;
    }
    const bool grey = layout.colourSamples == 1;
    layout.layout =
        grey ? (alpha ? PixelLayout::GreyAlpha : PixelLayout::Grey) : (alpha ? PixelLayout::Rgba : PixelLayout::Rgb);
    layout.channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
    // CMYK becomes 8-bit RGB through the conversion.
    layout.pictureBits = layout.bitsPerSample == 16 && layout.road == TiffRoad::Samples ? 16 : 8;
}

}  // namespace

DecodeResult ReadTiffLayout(TIFF* tiff, TiffLayout& layout) {
    layout = TiffLayout();
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height)) {
        return Damaged("no picture size");
    }
    if (layout.width == 0 || layout.height == 0) return Damaged("a picture of no pixels");
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &layout.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    layout.separatePlanes = planar == PLANARCONFIG_SEPARATE && layout.samplesPerPixel > 1;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric)) return Damaged("no photometric interpretation");

    DecodeResult result = CheckSampleFormat(tiff);
    if (!result.ok()) return result;
    if (layout.bitsPerSample != 1 && layout.bitsPerSample != 2 && layout.bitsPerSample != 4 &&
        layout.bitsPerSample != 8 && layout.bitsPerSample != 16) {
        return Unsupported(Bits(layout.bitsPerSample) + " TIFF samples");
    }
    result = ChooseRoad(tiff, layout);
    if (!result.ok()) return result;
    if (layout.samplesPerPixel < layout.colourSamples) {
        return Damaged(std::to_string(layout.colourSamples) + " colour samples a pixel needed, the file has " +
                       std::to_string(layout.samplesPerPixel));
    }
    // Samples past the colour ones and alpha are left out, yet every strip
    // holds them: thousands a pixel would make a small picture's strips
    // gigabytes long.
    if (layout.samplesPerPixel > kTiffMostSamples) {
        return Unsupported("TIFF of " + std::to_string(layout.samplesPerPixel) + " samples a pixel (at most " +
                           std::to_string(kTiffMostSamples) + " are read)");
    }
    if (!TIFFIsCODECConfigured(layout.compression)) {
        const TIFFCodec* codec = TIFFFindCODEC(layout.compression);
        return Unsupported("TIFF compression " + std::to_string(layout.compression) +
                           (codec != nullptr ? std::string(" (") + codec->name + ")" : std::string()));
    }
    if (layout.road != TiffRoad::RgbaImage) layout.alpha = AlphaOf(tiff, layout);
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t* red = nullptr;
        std::uint16_t* green = nullptr;
        std::uint16_t* blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || red == nullptr || green == nullptr ||
            blue == nullptr) {
            return Damaged("a palette picture without its colour map");
        }
        ReadPalette(red, green, blue, std::size_t{1} << layout.bitsPerSample, layout.palette);
    }
    result = ReadPieces(tiff, layout);
    if (!result.ok()) return result;
    ChoosePicture(layout);
    return DecodeResult();
}

}  // namespace zuzuviz::codecs
