#include "codecs/bmp_codec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/bmp_bitfields.h"
#include "codecs/bmp_rle.h"
#include "codecs/jpeg_codec.h"
#include "codecs/picture_depth.h"
#include "codecs/png_codec.h"

namespace zuzuviz::codecs {
namespace {

constexpr const char* kShortRows = "the file ends before its last row";
constexpr const char* kBeyondTable = "a pixel names a colour beyond the colour table";

DecodeResult Refuse(Picture& picture, DecodeStatus status, std::string detail) {
    picture.Clear();
    picture.info = PictureInfo();
    return DecodeFailure(status, std::move(detail));
}

bool IsGreyTable(const std::vector<PaletteEntry>& palette) {
    return std::all_of(palette.begin(), palette.end(),
                       [](const PaletteEntry& entry) { return entry.red == entry.green && entry.green == entry.blue; });
}

void DescribeSource(const BmpLayout& layout, PictureInfo& info) {
    info.sourceFormat = FileFormat::Bmp;
    info.bmpBitCount = layout.bitCount;
    info.resolution = layout.resolution;
}

// A row of 1-, 2-, 4- or 8-bit indices through the table into 1 (grey)
// or 3 samples a pixel; indices beyond the table give colour 0.  False
// when there was one.
template <unsigned Bits, unsigned Channels>
bool ReadIndexedRow(const std::uint8_t* in, std::uint32_t width, const std::vector<PaletteEntry>& palette,
                    std::uint8_t* out) {
    constexpr unsigned kPerByte = 8 / Bits;
    constexpr unsigned kMask = (1u << Bits) - 1;
    const std::size_t entries = palette.size();
    bool inTable = true;
    for (std::uint32_t x = 0; x < width; ++x, out += Channels) {
        const unsigned shift = 8 - Bits * (1 + x % kPerByte);
        unsigned index = (in[x / kPerByte] >> shift) & kMask;
        if (index >= entries) {
            inTable = false;
            index = 0;
        }
        const PaletteEntry& colour = palette[index];
        out[0] = colour.red;
        if (Channels == 3) {
            out[1] = colour.green;
            out[2] = colour.blue;
        }
    }
    return inTable;
}

template <unsigned Channels>
bool ReadIndexedRow(unsigned bits, const std::uint8_t* in, std::uint32_t width,
                    const std::vector<PaletteEntry>& palette, std::uint8_t* out) {
    switch (bits) {
        case 1:
            return ReadIndexedRow<1, Channels>(in, width, palette, out);
        case 2:
            return ReadIndexedRow<2, Channels>(in, width, palette, out);
        case 4:
            return ReadIndexedRow<4, Channels>(in, width, palette, out);
        default:
            return ReadIndexedRow<8, Channels>(in, width, palette, out);
    }
}

void ReadBgrRow(const std::uint8_t* in, std::uint32_t width, std::uint8_t* out) {
    for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

// Keeps the first three of every four 8-bit samples, in place.
void DropFourthSamples(Picture& picture) {
    const std::uint32_t width = picture.Width();
    const std::uint32_t height = picture.Height();
    const std::size_t pixels = std::size_t{width} * height;
    std::uint8_t* bytes = picture.Data();
    // Forward: pixel i moves down to 3i, never past samples still to be read.
    for (std::size_t i = 0; i < pixels; ++i) std::memmove(bytes + 3 * i, bytes + 4 * i, 3);
    picture.Allocate(width, height, 3, 8);  // fewer bytes: the buffer stays
}

bool AnyFourthSample(const std::uint8_t* row, std::uint32_t width) {
    std::uint8_t any = 0;
    for (std::uint32_t x = 0; x < width; ++x) any |= row[4 * x + 3];
    return any != 0;
}

DecodeResult DecodeUncompressed(const BmpLayout& layout, const DecodeOptions& options, Picture& picture) {
    const bool shortRows = layout.bitsBytes < layout.neededBytes;
    if (shortRows && !options.acceptDamaged) return DecodeFailure(DecodeStatus::Damaged, kShortRows);
    const bool indexed = layout.encoding == BmpEncoding::Indexed;
    const bool masked = layout.encoding == BmpEncoding::BitFields;
    const bool grey = indexed && IsGreyTable(layout.palette);
    const BitFieldPixels fields(layout);
    const unsigned channels = masked ? fields.Channels() : grey ? 1 : 3;
    const unsigned bits = masked ? fields.BitsPerSample() : 8;
    // Rows the file never holds are made only as far as the data pays.
    DecodeResult result = shortRows ? CheckDataPaysForPicture(layout.width, layout.rows, channels * bits / 8,
                                                              layout.bitsBytes, "pixel data", options)
                                    : DecodeResult();
    if (!result.ok()) return result;
    result = picture.Allocate(layout.width, layout.rows, channels, bits);
    if (!result.ok()) return result;

    std::vector<std::uint8_t> partialRow;
    bool inTable = true;
    bool anyFourth = false;
    const std::size_t stride = layout.rowStride;
    for (std::uint32_t stored = 0; stored < layout.rows; ++stored) {
        const std::uint64_t offset = std::uint64_t{stored} * stride;
        const std::uint8_t* in = layout.bits + offset;
        if (offset + stride > layout.bitsBytes) {
            // What the file cut short reads as zero bytes.
            partialRow.assign(stride, 0);
            if (offset < layout.bitsBytes) {
                std::memcpy(partialRow.data(), in, static_cast<std::size_t>(layout.bitsBytes - offset));
            }
            in = partialRow.data();
        }
        const std::uint32_t y = layout.topDown ? stored : layout.rows - 1 - stored;
        std::uint8_t* out = picture.Row(y);
        if (indexed) {
            inTable &= grey ? ReadIndexedRow<1>(layout.bitCount, in, layout.width, layout.palette, out)
                            : ReadIndexedRow<3>(layout.bitCount, in, layout.width, layout.palette, out);
        } else if (!masked) {
            ReadBgrRow(in, layout.width, out);
        } else if (bits == 16) {
            fields.DecodeRow(in, layout.width, picture.Row16(y));
        } else {
            fields.DecodeRow(in, layout.width, out);
            if (layout.fourthByteAlpha) anyFourth = anyFourth || AnyFourthSample(out, layout.width);
        }
    }
    if (!inTable && !options.acceptDamaged) return Refuse(picture, DecodeStatus::Damaged, kBeyondTable);

    PictureInfo& info = picture.info;
    DescribeSource(layout, info);
    info.bitDepth = static_cast<std::uint8_t>(indexed ? layout.bitCount : bits);
    info.layout = grey ? PixelLayout::Grey : indexed ? PixelLayout::Palette : PixelLayout::Rgb;
    if (info.layout == PixelLayout::Palette) info.palette = layout.palette;
    if (channels == 4) info.layout = PixelLayout::Rgba;
    // A fourth byte that is 0 everywhere is padding, not transparency.
    if (layout.fourthByteAlpha && !anyFourth) {
        DropFourthSamples(picture);
        info.layout = PixelLayout::Rgb;
    }
    if (shortRows) info.damage.emplace_back(kShortRows);
    if (!inTable) info.damage.emplace_back(kBeyondTable);
    return DecodeResult();
}

// Writes the colours of run-length pixels; with Alpha, every pixel starts
// as colour 0, transparent, and the ones the data sets become opaque.
template <unsigned Colours, bool Alpha>
class RunWriter {
  public:
    RunWriter(const BmpLayout& layout, Picture& picture) : layout_(layout), picture_(picture) {}

    void Start() {
        if (!Alpha) return;
        std::uint8_t skipped[Colours + 1] = {};
        Colour(layout_.palette[0], skipped);
        for (std::uint32_t y = 0; y < picture_.Height(); ++y) {
            std::uint8_t* out = picture_.Row(y);
            for (std::uint32_t x = 0; x < picture_.Width(); ++x, out += kStep) std::memcpy(out, skipped, kStep);
        }
    }

    void operator()(std::uint32_t x, std::uint32_t stored, unsigned index) {
        const std::uint32_t y = layout_.topDown ? stored : layout_.rows - 1 - stored;
        std::uint8_t* out = picture_.Row(y) + std::size_t{x} * kStep;
        Colour(layout_.palette[index < layout_.palette.size() ? index : 0], out);
        if (Alpha) out[Colours] = 255;
    }

  private:
    static constexpr unsigned kStep = Colours + (Alpha ? 1 : 0);
    static void Colour(const PaletteEntry& entry, std::uint8_t* out) {
        out[0] = entry.red;
        if (Colours == 3) {
            out[1] = entry.green;
            out[2] = entry.blue;
        }
    }
    const BmpLayout& layout_;
    Picture& picture_;
};

template <unsigned Colours, bool Alpha>
void WriteRuns(const BmpLayout& layout, Picture& picture) {
    RunWriter<Colours, Alpha> writer(layout, picture);
    writer.Start();
    WalkRle(layout.bits, layout.bitsBytes, layout.width, layout.rows, layout.encoding == BmpEncoding::Rle4, writer);
}

// Two walks: the first, which allocates nothing, finds what the data
// holds, so that a damaged file is refused before the picture is made.
DecodeResult DecodeRunLength(const BmpLayout& layout, const DecodeOptions& options, Picture& picture) {
    const bool fourBit = layout.encoding == BmpEncoding::Rle4;
    const std::size_t entries = layout.palette.size();
    bool inTable = true;
    const RleWalk walk = WalkRle(layout.bits, layout.bitsBytes, layout.width, layout.rows, fourBit,
                                 [&](std::uint32_t, std::uint32_t, unsigned index) { inTable &= index < entries; });
    std::vector<std::string> damage;
    if (walk.truncated) damage.emplace_back("the run-length data ends before the picture does");
    if (walk.pastRow) damage.emplace_back("the run-length data reaches past the end of a row");
    if (walk.pastPicture) damage.emplace_back("the run-length data reaches past the end of the picture");
    if (!inTable) damage.emplace_back(kBeyondTable);
    if (!damage.empty() && !options.acceptDamaged) return DecodeFailure(DecodeStatus::Damaged, damage.front());

    const bool skipped = walk.pixelsWritten < std::uint64_t{layout.width} * layout.rows;
    const bool grey = IsGreyTable(layout.palette);
    const unsigned channels = (grey ? 1 : 3) + (skipped ? 1 : 0);
    // Escapes skip whole rows in two bytes: what the data cannot pay for
    // is refused before the skipped pixels are made.
    DecodeResult result =
        CheckDataPaysForPicture(layout.width, layout.rows, channels, layout.bitsBytes, "run-length data", options);
    if (!result.ok()) return result;
    result = picture.Allocate(layout.width, layout.rows, channels, 8);
    if (!result.ok()) return result;
    if (grey && skipped) {
        WriteRuns<1, true>(layout, picture);
    } else if (grey) {
        WriteRuns<1, false>(layout, picture);
    } else if (skipped) {
        WriteRuns<3, true>(layout, picture);
    } else {
        WriteRuns<3, false>(layout, picture);
    }

    PictureInfo& info = picture.info;
    DescribeSource(layout, info);
    info.bitDepth = static_cast<std::uint8_t>(layout.bitCount);
    info.layout = grey ? (skipped ? PixelLayout::GreyAlpha : PixelLayout::Grey) : PixelLayout::Palette;
    if (!grey) info.palette = layout.palette;
    info.alphaMarksSkippedPixels = skipped;
    info.damage.insert(info.damage.end(), damage.begin(), damage.end());
    return DecodeResult();
}

DecodeResult DecodeEmbedded(const BmpLayout& layout, const DecodeOptions& options, Picture& picture) {
    const bool jpeg = layout.encoding == BmpEncoding::Jpeg;
    const char* format = jpeg ? "JPEG" : "PNG";
    DecodeResult result = jpeg ? DecodeJpeg(layout.bits, layout.bitsBytes, options, picture)
                               : DecodePng(layout.bits, layout.bitsBytes, options, picture);
    if (result.status == DecodeStatus::NotAnImage) {
        return DecodeFailure(DecodeStatus::Damaged, std::string("its bits are not ") + format + " data");
    }
    if (result.status == DecodeStatus::Damaged) {
        return DecodeFailure(DecodeStatus::Damaged, std::string("its ") + format + " data: " + result.detail);
    }
    if (!result.ok()) return result;
    if (picture.Width() != layout.width || picture.Height() != layout.rows) {
        const std::string inside = std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
        return Refuse(picture, DecodeStatus::Damaged,
                      std::string("its ") + format + " data is " + inside + " pixels, its header says " +
                          std::to_string(layout.width) + " x " + std::to_string(layout.rows));
    }
    PictureInfo& info = picture.info;
    const Resolution inner = info.resolution;
    DescribeSource(layout, info);
    if (!info.resolution.known()) info.resolution = inner;
    info.bmpBitCount = picture.HasAlpha() ? 32 : 24;
    return DecodeResult();
}

}  // namespace

DecodeResult DecodeBmpLayout(const BmpLayout& layout, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    DecodeResult result = CheckPixelLimit(layout.width, layout.rows, options);
    if (!result.ok()) return result;
    if (!layout.headerFaults.empty() && !options.acceptDamaged) {
        return DecodeFailure(DecodeStatus::Damaged, layout.headerFaults.front());
    }
    switch (layout.encoding) {
        case BmpEncoding::Indexed:
        case BmpEncoding::Bgr24:
        case BmpEncoding::BitFields:
            result = DecodeUncompressed(layout, options, picture);
            break;
        case BmpEncoding::Rle8:
        case BmpEncoding::Rle4:
            result = DecodeRunLength(layout, options, picture);
            break;
        case BmpEncoding::Jpeg:
        case BmpEncoding::Png:
            result = DecodeEmbedded(layout, options, picture);
            break;
    }
    if (!result.ok()) return Refuse(picture, result.status, result.detail);
    std::vector<std::string>& damage = picture.info.damage;
    damage.insert(damage.begin(), layout.headerFaults.begin(), layout.headerFaults.end());
    if (options.reduceSixteenBit) ReduceToEightBits(picture);
    return result;
}

DecodeResult DecodeBmp(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture) {
    BmpLayout layout;
    DecodeResult result = ReadBmpLayout(data, size, &layout);
    if (!result.ok()) return Refuse(picture, result.status, result.detail);
    return DecodeBmpLayout(layout, options, picture);
}

}  // namespace zuzuviz::codecs
