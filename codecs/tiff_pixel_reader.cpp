#include "codecs/tiff_pixel_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace zuzuviz::codecs {
namespace {

struct FreeDeleter {
    void operator()(std::uint8_t* buffer) const { std::free(buffer); }
};
using Scratch = std::unique_ptr<std::uint8_t, FreeDeleter>;

DecodeResult Damaged(const TiffMessages& messages, const std::string& fallback) {
    return DecodeFailure(DecodeStatus::Damaged, messages.FirstProblem(fallback));
}

// How many bytes a stored byte decodes to at most; 0 where no bound is
// known.
std::uint64_t LargestExpansion(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 64;  // two bytes repeat one 128 times
        case COMPRESSION_LZW:
            return 4096;  // a code of 9 bits or more gives at most 4096 bytes
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return 1032;  // a 258-byte match in two bits
        default:
            return 0;
    }
}

// One piece's worth of decoded bytes.
DecodeResult TakeScratch(tmsize_t bytes, Scratch& scratch) {
    if (bytes <= 0) return DecodeFailure(DecodeStatus::Damaged, "pieces of no size");
    if (static_cast<std::uint64_t>(bytes) > SIZE_MAX)
        return DecodeFailure(DecodeStatus::TooLarge, "a strip or tile too large");
    scratch.reset(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes))));
    if (!scratch) return DecodeFailure(DecodeStatus::OutOfMemory);
    return DecodeResult();
}

}  // namespace

DecodeResult CheckTiffPieces(TIFF* tiff, const TiffLayout& layout) {
    if (layout.compression == COMPRESSION_DEFLATE || layout.compression == COMPRESSION_ADOBE_DEFLATE) {
        TIFFSetField(tiff, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
    }
    const std::uint64_t expansion = LargestExpansion(layout.compression);
    if (expansion == 0) return DecodeResult();
    const bool tiled = layout.tiled;
    const std::uint64_t planes = layout.separatePlanes ? layout.samplesPerPixel : 1;
    const std::uint64_t perPlane = tiled
                                       ? TIFFNumberOfTiles(tiff) / planes
                                       : (std::uint64_t{layout.height} + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
    for (std::uint64_t piece = 0; piece < perPlane * planes; ++piece) {
        // Every tile is whole; a last strip may hold fewer rows.
        std::uint64_t needed = 0;
        if (tiled) {
            needed = TIFFTileSize64(tiff);
        } else {
            const std::uint64_t top = piece % perPlane * layout.rowsPerStrip;
            const std::uint64_t rows = std::min<std::uint64_t>(layout.rowsPerStrip, layout.height - top);
            needed = TIFFVStripSize64(tiff, static_cast<std::uint32_t>(rows));
        }
        const std::uint64_t stored = TIFFGetStrileByteCount(tiff, static_cast<std::uint32_t>(piece));
        if (stored < needed / expansion + (needed % expansion != 0 ? 1 : 0)) {
            return DecodeFailure(DecodeStatus::Damaged, std::string(tiled ? "tile " : "strip ") +
                                                            std::to_string(piece) + " stores " +
                                                            std::to_string(stored) + " bytes, too few for the " +
                                                            std::to_string(needed) + " of its pixels");
        }
    }
    return DecodeResult();
}

// A strip is read as a tile as wide as the picture, whose last one may
// hold fewer rows.
DecodeResult ReadTiffPieces(TIFF* tiff, const TiffLayout& layout, TiffSampleRows& rows, const TiffMessages& messages) {
    const bool tiled = layout.tiled;
    const std::uint32_t pieceWidth = tiled ? layout.tileWidth : layout.width;
    const std::uint32_t pieceHeight = tiled ? layout.tileHeight : layout.rowsPerStrip;
    const tmsize_t rowBytes = tiled ? TIFFTileRowSize(tiff) : TIFFScanlineSize(tiff);
    const tmsize_t pieceBytes = tiled ? TIFFTileSize(tiff) : TIFFVStripSize(tiff, pieceHeight);
    if (rowBytes <= 0 || pieceBytes / pieceHeight != rowBytes) {
        return Damaged(messages, "pieces whose rows have no consistent size");
    }
    Scratch scratch;
    DecodeResult result = TakeScratch(pieceBytes, scratch);
    if (!result.ok()) return result;
    const std::uint16_t planes = layout.separatePlanes ? layout.samplesPerPixel : 1;
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t top = 0; top < layout.height; top += std::min(pieceHeight, layout.height - top)) {
            const std::uint32_t height = std::min(pieceHeight, layout.height - top);
            for (std::uint32_t left = 0; left < layout.width; left += std::min(pieceWidth, layout.width - left)) {
                const std::uint32_t width = std::min(pieceWidth, layout.width - left);
                const std::uint32_t piece =
                    tiled ? TIFFComputeTile(tiff, left, top, 0, plane) : TIFFComputeStrip(tiff, top, plane);
                const tmsize_t expected = tiled ? pieceBytes : rowBytes * static_cast<tmsize_t>(height);
                // Whatever a codec leaves unwritten reads as zero, never as
                // the bytes of an earlier piece or picture.
                std::memset(scratch.get(), 0, static_cast<std::size_t>(expected));
                const tmsize_t decoded = tiled ? TIFFReadEncodedTile(tiff, piece, scratch.get(), expected)
                                               : TIFFReadEncodedStrip(tiff, piece, scratch.get(), expected);
                if (decoded != expected || messages.Damaged()) {
                    return Damaged(messages, std::string(tiled ? "tile " : "strip ") + std::to_string(piece) +
                                                 " does not hold its pixels");
                }
                for (std::uint32_t r = 0; r < height; ++r) {
                    rows.Store(scratch.get() + static_cast<std::size_t>(rowBytes) * r, left, width, top + r, plane);
                }
            }
        }
    }
    return DecodeResult();
}

DecodeResult ReadTiffThroughRgba(TIFF* tiff, const TiffLayout& layout, Picture& picture, const TiffMessages& messages) {
    char problem[1024] = "";
    if (!TIFFRGBAImageOK(tiff, problem)) return DecodeFailure(DecodeStatus::UnsupportedLayout, problem);
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tiff, 1, problem)) return DecodeFailure(DecodeStatus::Damaged, problem);
    // Rows as stored: the orientation is applied afterwards, with every
    // other road's.
    image.orientation = ORIENTATION_TOPLEFT;
    image.req_orientation = ORIENTATION_TOPLEFT;
    // The raster is the picture's own buffer, as four bytes a pixel.
    DecodeResult result = picture.Allocate(layout.width, layout.height, 4, 8);
    if (!result.ok()) {
        TIFFRGBAImageEnd(&image);
        return result;
    }
    const int read =
        TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(picture.Data()), layout.width, layout.height);
    TIFFRGBAImageEnd(&image);
    if (!read || messages.Damaged()) {
        picture.Clear();
        return Damaged(messages, "libtiff's RGBA reader failed");
    }
    // Packed ABGR words, whatever the host's byte order, to RGB bytes; each
    // pixel's three bytes land at or before its four.
    std::uint8_t* bytes = picture.Data();
    const std::size_t pixels = std::size_t{layout.width} * layout.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t word;
        std::memcpy(&word, bytes + 4 * i, sizeof word);
        bytes[3 * i] = static_cast<std::uint8_t>(TIFFGetR(word));
        bytes[3 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(word));
        bytes[3 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(word));
    }
    return picture.Allocate(layout.width, layout.height, 3, 8);
}

}  // namespace zuzuviz::codecs
