#include "codecs/png_codec.h"

#include <spng.h>

#include <cstring>
#include <memory>
#include <string>
#include <new>
#include <vector>

#include "codecs/exif_metadata.h"
#include "codecs/icc_profile.h"
#include "codecs/output_plan.h"
#include "codecs/png_ancillary.h"
#include "codecs/picture_depth.h"
#include "codecs/planned_rows.h"
#include "codecs/png_stream.h"

namespace zuzuviz::codecs {
namespace {

// Ancillary chunks (profiles, text) are inflated up to these sizes at most,
// so that a small file cannot ask for gigabytes.
constexpr std::size_t kChunkLimit = 64u << 20;
constexpr std::size_t kChunkCacheLimit = 64u << 20;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kUnitMetre = 1;
// PNG's four-byte numbers stop at 2^31 - 1: a resolution above it (a TIFF
// or EXIF value can be) is left out, as BMP's signed fields leave it out.
constexpr std::uint32_t kLargestPngNumber = 0x7FFFFFFFu;

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// How a file's colour type is decoded: the raster's channels and libspng's
// output format for it.
struct DecodeForm {
    unsigned channels;
    int format;
    int flags;
    PixelLayout layout;
};

DecodeForm FormOf(const spng_ihdr& header, bool transparency) {
    const bool sixteen = header.bit_depth == 16;
    // SPNG_FMT_PNG: the file's own samples, host-endian.
    switch (header.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
            if (transparency) {
                return {2, sixteen ? SPNG_FMT_GA16 : SPNG_FMT_GA8, SPNG_DECODE_TRNS, PixelLayout::GreyAlpha};
            }
            return {1, sixteen ? SPNG_FMT_PNG : SPNG_FMT_G8, 0, PixelLayout::Grey};
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            return {2, SPNG_FMT_PNG, 0, PixelLayout::GreyAlpha};
        case SPNG_COLOR_TYPE_INDEXED:
            return transparency ? DecodeForm{4, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, PixelLayout::Palette}
                                : DecodeForm{3, SPNG_FMT_RGB8, 0, PixelLayout::Palette};
        case SPNG_COLOR_TYPE_TRUECOLOR:
            if (transparency) {
                return {4, sixteen ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, PixelLayout::Rgba};
            }
            return {3, sixteen ? SPNG_FMT_PNG : SPNG_FMT_RGB8, 0, PixelLayout::Rgb};
        default:
            return {4, SPNG_FMT_PNG, 0, PixelLayout::Rgba};
    }
}

void ReadPalette(spng_ctx* context, bool transparency, const spng_trns& trns, PictureInfo& info) {
    spng_plte palette;
    if (spng_get_plte(context, &palette) != 0) return;
    info.palette.resize(palette.n_entries);
    for (std::uint32_t i = 0; i < palette.n_entries; ++i) {
        info.palette[i].red = palette.entries[i].red;
        info.palette[i].green = palette.entries[i].green;
        info.palette[i].blue = palette.entries[i].blue;
        if (transparency && i < trns.n_type3_entries) info.palette[i].alpha = trns.type3_alpha[i];
    }
}

void ReadMetadata(spng_ctx* context, PictureInfo& info) {
    spng_iccp iccp;
    if (spng_get_iccp(context, &iccp) == 0 && iccp.profile != nullptr) {
        const auto* profile = reinterpret_cast<const std::uint8_t*>(iccp.profile);
        info.iccProfile.assign(profile, profile + iccp.profile_len);
        info.iccName = iccp.profile_name;
    }
    spng_exif exif;
    if (spng_get_exif(context, &exif) == 0 && exif.data != nullptr) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(exif.data);
        info.exif.assign(data, data + exif.length);
    }
    spng_phys phys;
    if (spng_get_phys(context, &phys) == 0 && phys.unit_specifier == kUnitMetre) {
        info.resolution.x = phys.ppu_x;
        info.resolution.y = phys.ppu_y;
    }
}

std::uint8_t ColourType(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Grey:
            return SPNG_COLOR_TYPE_GRAYSCALE;
        case PixelLayout::GreyAlpha:
            return SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
        case PixelLayout::Palette:
            return SPNG_COLOR_TYPE_INDEXED;
        case PixelLayout::Rgb:
            return SPNG_COLOR_TYPE_TRUECOLOR;
        case PixelLayout::Rgba:
            return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    }
    return SPNG_COLOR_TYPE_TRUECOLOR;
}

// Appends what the encoder writes to the output.
int AppendEncoded(spng_ctx*, void* user, void* data, std::size_t length) {
    auto* png = static_cast<std::vector<std::uint8_t>*>(user);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    try {
        png->insert(png->end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return SPNG_IO_ERROR;
    }
    return 0;
}

int SetPalette(spng_ctx* context, const OutputPlan& plan) {
    spng_plte palette;
    std::memset(&palette, 0, sizeof palette);
    spng_trns transparency;
    std::memset(&transparency, 0, sizeof transparency);
    palette.n_entries = static_cast<std::uint32_t>(plan.palette.size());
    bool anyTransparent = false;
    for (std::size_t i = 0; i < plan.palette.size(); ++i) {
        palette.entries[i].red = plan.palette[i].red;
        palette.entries[i].green = plan.palette[i].green;
        palette.entries[i].blue = plan.palette[i].blue;
        transparency.type3_alpha[i] = plan.palette[i].alpha;
        if (plan.palette[i].alpha != 255) {
            anyTransparent = true;
            transparency.n_type3_entries = static_cast<std::uint32_t>(i + 1);
        }
    }
    int error = spng_set_plte(context, &palette);
    if (error == 0 && anyTransparent) error = spng_set_trns(context, &transparency);
    return error;
}

// libspng keeps the addresses of the profile and EXIF data until the file
// is written, and only reads them.
int SetMetadata(spng_ctx* context, const PictureInfo& info, const std::vector<std::uint8_t>& exifData, bool grey) {
    int error = 0;
    if (IccProfileFits(info.iccProfile, grey)) {
        spng_iccp iccp;
        std::memset(&iccp, 0, sizeof iccp);
        const std::string name = info.iccName.empty() ? "ICC profile" : info.iccName;
        std::strncpy(iccp.profile_name, name.c_str(), sizeof iccp.profile_name - 1);
        iccp.profile_len = info.iccProfile.size();
        iccp.profile = const_cast<char*>(reinterpret_cast<const char*>(info.iccProfile.data()));
        error = spng_set_iccp(context, &iccp);
    }
    if (error == 0 && IsTiffHeaded(exifData)) {
        spng_exif exif;
        exif.length = exifData.size();
        exif.data = const_cast<char*>(reinterpret_cast<const char*>(exifData.data()));
        error = spng_set_exif(context, &exif);
    }
    const Resolution& resolution = info.resolution;
    if (error == 0 && resolution.known() && resolution.x <= kLargestPngNumber && resolution.y <= kLargestPngNumber) {
        spng_phys phys;
        phys.ppu_x = info.resolution.x;
        phys.ppu_y = info.resolution.y;
        phys.unit_specifier = kUnitMetre;
        error = spng_set_phys(context, &phys);
    }
    return error;
}

DecodeResult Refuse(Picture& picture, const DecodeResult& result) {
    picture.Clear();
    picture.info = PictureInfo();
    return result;
}

// libspng's words, but the same words as the JPEG decoder's for a file
// cut short.
DecodeResult Damaged(int error) {
    if (error == SPNG_EMEM) return DecodeFailure(DecodeStatus::OutOfMemory);
    return DecodeFailure(DecodeStatus::Damaged,
                         error == SPNG_EOF || error == SPNG_IO_EOF ? "premature end of data" : spng_strerror(error));
}

// Decodes the rows into the picture as they are inflated: a file that
// ends early costs the rows it holds, not the ones its header declares.
// An interlaced picture, whose first pass already reaches every eighth
// row, is allocated whole, and cleared first when `lenient`, so that what
// never arrives reads as 0.  `*rowsRead` counts the rows that arrived.
int DecodeRows(spng_ctx* context, const spng_ihdr& header, const DecodeForm& form, bool lenient, Picture& picture,
               std::uint32_t* rowsRead, DecodeResult* allocation) {
    *rowsRead = 0;
    const unsigned bits = header.bit_depth == 16 ? 16 : 8;
    const bool interlaced = header.interlace_method != 0;
    *allocation = interlaced ? picture.Allocate(header.width, header.height, form.channels, bits)
                             : picture.AllocateByRows(header.width, header.height, form.channels, bits);
    if (!allocation->ok()) return 0;
    if (interlaced && lenient) std::memset(picture.Data(), 0, picture.ByteCount());
    std::size_t decodedBytes = 0;
    int error = spng_decoded_image_size(context, form.format, &decodedBytes);
    if (error == 0 && decodedBytes != picture.ByteCount()) error = SPNG_EINTERNAL;
    if (error == 0) {
        error = spng_decode_image(context, nullptr, 0, form.format, form.flags | SPNG_DECODE_PROGRESSIVE);
    }
    while (error == 0) {
        spng_row_info row;
        error = spng_get_row_info(context, &row);
        if (error != 0) break;
        if (!interlaced) {
            *allocation = picture.ReserveRows(row.row_num + 1);
            if (!allocation->ok()) return 0;
        }
        error = spng_decode_row(context, picture.Row(row.row_num), picture.Stride());
        if (error == 0 || error == SPNG_EOI) *rowsRead = interlaced ? 0 : row.row_num + 1;
    }
    if (error == SPNG_EOI) *rowsRead = header.height;
    return error == SPNG_EOI ? 0 : error;
}

// One pass of libspng over the file: checking every checksum and every
// chunk up to IEND, or (`lenient`) ignoring checksums and keeping the rows
// that arrive before the data fails, the rest 0.  A strict pass lists in
// `dropped` the ancillary chunks libspng set aside.
DecodeResult DecodeOnce(const std::uint8_t* data, std::size_t size, const PngChunks& chunks,
                        const DecodeOptions& options, bool lenient, Picture& picture,
                        std::vector<std::string>* dropped) {
    picture.Clear();
    picture.info = PictureInfo();
    Context context(spng_ctx_new(lenient ? SPNG_CTX_IGNORE_ADLER32 : 0));
    if (!context) return DecodeFailure(DecodeStatus::OutOfMemory);
    spng_set_chunk_limits(context.get(), kChunkLimit, kChunkCacheLimit);
    // A checksum error in any chunk, ancillary ones too, is damage.
    if (lenient) {
        spng_set_crc_action(context.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    } else {
        spng_set_crc_action(context.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    }
    spng_set_png_buffer(context.get(), data, size);

    spng_ihdr header;
    int error = spng_get_ihdr(context.get(), &header);
    if (error != 0) return Damaged(error);
    DecodeResult result = CheckPixelLimit(header.width, header.height, options);
    if (!result.ok()) return result;
    // Reading tRNS reads every chunk before the image data, and their
    // checksums, IHDR's among them.
    spng_trns transparency;
    error = spng_get_trns(context.get(), &transparency);
    if (error != 0 && error != SPNG_ECHUNKAVAIL) return Damaged(error);
    const bool hasTransparency = error == 0;
    // Deflate inflates a byte to 1032 at most: fewer bytes of image data
    // than that allows can never fill the picture.
    const std::uint64_t raw = PngRawImageBytes(header.width, header.height, header.bit_depth, header.color_type,
                                               header.interlace_method != 0);
    const DecodeForm form = FormOf(header, hasTransparency);
    if (!DeflateCanHold(chunks.imageDataBytes, raw)) {
        if (!lenient) {
            return DecodeFailure(DecodeStatus::Damaged, "too little image data for " + std::to_string(header.width) +
                                                            " x " + std::to_string(header.height) + " pixels");
        }
        // The rows that never arrive are made only as far as the file pays.
        result = CheckDataPaysForPicture(header.width, header.height, form.channels * (header.bit_depth == 16 ? 2 : 1),
                                         size, "PNG data", options);
        if (!result.ok()) return result;
    }
    std::uint32_t rowsRead = 0;
    error = DecodeRows(context.get(), header, form, lenient, picture, &rowsRead, &result);
    if (!result.ok()) return Refuse(picture, result);
    // Everything up to IEND is read and checked.
    if (error == 0) error = spng_decode_chunks(context.get());
    if (error != 0 && !lenient) return Refuse(picture, Damaged(error));
    if (!lenient) *dropped = DroppedPngChunks(context.get(), data, size);
    if (rowsRead < header.height) {
        // Rows that never arrived are made only as far as the file pays.
        result =
            CheckDataPaysForPicture(header.width, header.height, picture.BytesPerPixel(), size, "PNG data", options);
        if (!result.ok()) return Refuse(picture, result);
        result = picture.ReserveRows(header.height);
        if (!result.ok()) return Refuse(picture, result);
        if (header.interlace_method == 0) {
            std::memset(picture.Row(rowsRead), 0, picture.Stride() * (header.height - rowsRead));
        }
    }

    PictureInfo& info = picture.info;
    info.sourceFormat = FileFormat::Png;
    info.layout = form.layout;
    info.bitDepth = header.bit_depth;
    if (form.layout == PixelLayout::Palette) ReadPalette(context.get(), hasTransparency, transparency, info);
    ReadMetadata(context.get(), info);
    if (options.reduceSixteenBit) ReduceToEightBits(picture);
    return DecodeResult();
}

}  // namespace

DecodeResult DecodePng(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    if (size < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) {
        return DecodeFailure(DecodeStatus::NotAnImage);
    }
    const PngChunks chunks = WalkPngChunks(data, size);
    std::vector<std::string> dropped;
    DecodeResult result = DecodeOnce(data, size, chunks, options, false, picture, &dropped);
    if (result.ok() && !dropped.empty()) {
        if (!options.acceptDamaged) return Refuse(picture, DecodeFailure(DecodeStatus::Damaged, dropped.front()));
        picture.info.damage = std::move(dropped);
    }
    if (result.ok() || result.status != DecodeStatus::Damaged) return result;
    if (!options.acceptDamaged) return Refuse(picture, result);
    const std::string damage = result.detail;

    // What the file holds, read with its checksums ignored and a chunk it
    // cuts short closed where it ends.
    const std::vector<std::uint8_t> closed = ClosedPngCopy(data, size, chunks);
    result = DecodeOnce(closed.data(), closed.size(), WalkPngChunks(closed.data(), closed.size()), options, true,
                        picture, nullptr);
    if (!result.ok()) return Refuse(picture, result);
    picture.info.damage.push_back(damage);
    return result;
}

EncodeStatus EncodePng(const Picture& picture, const PngSettings& settings, std::vector<std::uint8_t>& png,
                       std::string& error) {
    png.clear();
    error.clear();
    if (settings.compressionLevel < -1 || settings.compressionLevel > 9) return EncodeStatus::BadOption;
    if (picture.Empty()) return EncodeStatus::NoImage;

    OutputPlan plan;
    std::vector<std::uint8_t> exif;
    try {
        exif = ExifForOutput(picture);
        plan = PlanOutput(picture, FormatCapabilities());
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }
    PlannedRows rows(picture, plan);
    if (!rows.Prepare()) return EncodeStatus::OutOfMemory;

    Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) return EncodeStatus::OutOfMemory;
    int failure = spng_set_png_stream(context.get(), AppendEncoded, &png);
    if (failure == 0 && settings.compressionLevel >= 0) {
        failure = spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, settings.compressionLevel);
    }

    spng_ihdr header;
    std::memset(&header, 0, sizeof header);
    header.width = picture.Width();
    header.height = picture.Height();
    header.bit_depth = plan.bitDepth;
    header.color_type = ColourType(plan.layout);
    if (failure == 0) failure = spng_set_ihdr(context.get(), &header);
    if (failure == 0 && plan.layout == PixelLayout::Palette) failure = SetPalette(context.get(), plan);
    const bool grey = plan.layout == PixelLayout::Grey || plan.layout == PixelLayout::GreyAlpha;
    if (failure == 0) failure = SetMetadata(context.get(), picture.info, exif, grey);
    if (failure == 0) {
        failure =
            spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }

    for (std::uint32_t y = 0; y < picture.Height() && failure == 0; ++y) {
        failure = spng_encode_row(context.get(), rows.Row(y), rows.RowBytes());
    }
    if (failure == SPNG_EOI) failure = 0;
    if (failure != 0) {
        png.clear();
        error = spng_strerror(failure);
        return failure == SPNG_EMEM || failure == SPNG_IO_ERROR ? EncodeStatus::OutOfMemory : EncodeStatus::Failed;
    }
    return EncodeStatus::Ok;
}

}  // namespace zuzuviz::codecs
