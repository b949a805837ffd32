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

// One piece's worth of decoded bytes: malloc'd, so that 16-bit samples are
// aligned for the rows that copy them.
DecodeResult TakeScratch(tmsize_t bytes, Scratch& scratch) {
    if (bytes <= 0) return DecodeFailure(DecodeStatus::Damaged, "pieces of no size");
    if (static_cast<std::uint64_t>(bytes) > SIZE_MAX) return DecodeFailure(DecodeStatus::TooLarge, "a strip or tile too large");
    scratch.reset(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes))));
    if (!scratch) return DecodeFailure(DecodeStatus::OutOfMemory);
    return DecodeResult();
}

DecodeResult ReadStrips(TIFF* tiff, const TiffLayout& layout, TiffSampleRows& rows, const TiffMessages& messages) {
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    const tmsize_t stripBytes = TIFFVStripSize(tiff, layout.rowsPerStrip);
    if (rowBytes <= 0 || stripBytes / layout.rowsPerStrip != rowBytes) {
        return Damaged(messages, "strip rows of no consistent size");
    }
    Scratch scratch;
    DecodeResult result = TakeScratch(stripBytes, scratch);
    if (!result.ok()) return result;
    const std::uint16_t planes = layout.separatePlanes ? layout.samplesPerPixel : 1;
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t top = 0; top < layout.height; top += layout.rowsPerStrip) {
            const std::uint32_t count = std::min(layout.rowsPerStrip, layout.height - top);
            const tmsize_t expected = rowBytes * static_cast<tmsize_t>(count);
            const std::uint32_t strip = TIFFComputeStrip(tiff, top, plane);
            const tmsize_t decoded = TIFFReadEncodedStrip(tiff, strip, scratch.get(), expected);
            if (decoded != expected || messages.Damaged()) {
                return Damaged(messages, "strip " + std::to_string(strip) + " does not hold its rows");
            }
            for (std::uint32_t r = 0; r < count; ++r) {
                rows.Store(scratch.get() + static_cast<std::size_t>(rowBytes) * r, 0, layout.width, top + r, plane);
            }
        }
    }
    return DecodeResult();
}

DecodeResult ReadTiles(TIFF* tiff, const TiffLayout& layout, TiffSampleRows& rows, const TiffMessages& messages) {
    const tmsize_t rowBytes = TIFFTileRowSize(tiff);
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    if (rowBytes <= 0 || tileBytes / layout.tileHeight != rowBytes) {
        return Damaged(messages, "tile rows of no consistent size");
    }
    Scratch scratch;
    DecodeResult result = TakeScratch(tileBytes, scratch);
    if (!result.ok()) return result;
    const std::uint16_t planes = layout.separatePlanes ? layout.samplesPerPixel : 1;
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t top = 0; top < layout.height; top += std::min(layout.tileHeight, layout.height - top)) {
            const std::uint32_t height = std::min(layout.tileHeight, layout.height - top);
            for (std::uint32_t left = 0; left < layout.width; left += std::min(layout.tileWidth, layout.width - left)) {
                const std::uint32_t width = std::min(layout.tileWidth, layout.width - left);
                const std::uint32_t tile = TIFFComputeTile(tiff, left, top, 0, plane);
                const tmsize_t decoded = TIFFReadEncodedTile(tiff, tile, scratch.get(), tileBytes);
                if (decoded != tileBytes || messages.Damaged()) {
                    return Damaged(messages, "tile " + std::to_string(tile) + " does not hold its pixels");
                }
                for (std::uint32_t r = 0; r < height; ++r) {
                    rows.Store(scratch.get() + static_cast<std::size_t>(rowBytes) * r, left, width, top + r, plane);
                }
            }
        }
    }
    return DecodeResult();
}

}  // namespace

DecodeResult ReadTiffPieces(TIFF* tiff, const TiffLayout& layout, TiffSampleRows& rows,
                            const TiffMessages& messages) {
    return layout.tiled ? ReadTiles(tiff, layout, rows, messages) : ReadStrips(tiff, layout, rows, messages);
}

DecodeResult ReadTiffThroughRgba(TIFF* tiff, const TiffLayout& layout, Picture& picture,
                                 const TiffMessages& messages) {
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
    const int read = TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(picture.Data()), layout.width,
                                      layout.height);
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
