#include "codecs/tiff_pixel_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

bool PrepareTiffPieces(TIFF* tiff, const TiffLayout& layout) {
    if (layout.compression == COMPRESSION_DEFLATE || layout.compression == COMPRESSION_ADOBE_DEFLATE) {
        return TIFFSetField(tiff, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB) == 1;
    }
    return true;
}

DecodeResult CheckTiffPieces(TIFF* tiff, const TiffLayout& layout) {
    PrepareTiffPieces(tiff, layout);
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

namespace {

// How the page is cut: a band is the pieces of one plane that share rows.
struct PieceGrid {
    bool tiled = false;
    std::uint32_t pieceWidth = 0;
    std::uint32_t pieceHeight = 0;
    tmsize_t rowBytes = 0;
    tmsize_t pieceBytes = 0;
    std::uint32_t bandsPerPlane = 0;
    std::uint64_t bands = 0;
};

// The first piece of a range of bands that failed, and why.
struct BandFailure {
    std::uint64_t band = UINT64_MAX;
    DecodeResult result;
};

// Bands [first, last) through one handle.  A strip is read as a tile as
// wide as the picture, whose last one may hold fewer rows.
void ReadBands(TIFF* tiff, const TiffLayout& layout, const PieceGrid& grid, TiffSampleRows& rows,
               const TiffMessages& messages, std::uint64_t first, std::uint64_t last, BandFailure& failure) {
    Scratch scratch;
    const bool compressed = layout.compression != COMPRESSION_NONE;
    for (std::uint64_t band = first; band < last; ++band) {
        const auto plane = static_cast<std::uint16_t>(band / grid.bandsPerPlane);
        const auto top = static_cast<std::uint32_t>(band % grid.bandsPerPlane * grid.pieceHeight);
        const std::uint32_t height = std::min(grid.pieceHeight, layout.height - top);
        for (std::uint32_t left = 0; left < layout.width; left += std::min(grid.pieceWidth, layout.width - left)) {
            const std::uint32_t width = std::min(grid.pieceWidth, layout.width - left);
            const std::uint32_t piece =
                grid.tiled ? TIFFComputeTile(tiff, left, top, 0, plane) : TIFFComputeStrip(tiff, top, plane);
            const tmsize_t expected = grid.tiled ? grid.pieceBytes : grid.rowBytes * static_cast<tmsize_t>(height);
            std::uint8_t* into = grid.tiled ? nullptr : rows.StoredRow(top, static_cast<std::size_t>(grid.rowBytes));
            if (into == nullptr) {
                if (!scratch) {
                    failure.result = TakeScratch(grid.pieceBytes, scratch);
                    if (!failure.result.ok()) {
                        failure.band = band;
                        return;
                    }
                }
                into = scratch.get();
            }
            // Whatever a codec leaves unwritten reads as zero, never as the
            // bytes of an earlier piece or picture.  An uncompressed strip
            // is read whole or not at all.
            if (compressed || into == scratch.get()) std::memset(into, 0, static_cast<std::size_t>(expected));
            const tmsize_t decoded = grid.tiled ? TIFFReadEncodedTile(tiff, piece, into, expected)
                                                : TIFFReadEncodedStrip(tiff, piece, into, expected);
            if (decoded != expected || messages.Damaged()) {
                failure.band = band;
                failure.result = Damaged(messages, std::string(grid.tiled ? "tile " : "strip ") +
                                                       std::to_string(piece) + " does not hold its pixels");
                return;
            }
            if (into != scratch.get()) continue;
            for (std::uint32_t r = 0; r < height; ++r) {
                rows.Store(into + static_cast<std::size_t>(grid.rowBytes) * r, left, width, top + r, plane);
            }
        }
    }
}

// Pieces worth a thread: waking one and opening the page again cost far
// less than decoding this many bytes.
constexpr std::uint64_t kBytesPerThread = std::uint64_t{2} << 20;

// A handle of its own on the page, read as the first one is.
struct ExtraHandle {
    TiffSource source;
    TiffMessages messages;
    TiffHandle tiff;
};

bool OpenExtraHandle(const TiffPieceThreads& threads, ExtraHandle& extra) {
    extra.source.file = threads.file;
    extra.tiff = OpenTiffForReading(extra.source, extra.messages);
    if (!extra.tiff || extra.messages.Damaged()) return false;
    if (threads.directory != 0 && !TIFFSetDirectory(extra.tiff.get(), threads.directory)) return false;
    TiffLayout again;
    return ReadTiffLayout(extra.tiff.get(), again).ok() && PrepareTiffPieces(extra.tiff.get(), again) &&
           !extra.messages.Damaged();
}

}  // namespace

DecodeResult ReadTiffPieces(TIFF* tiff, const TiffLayout& layout, TiffSampleRows& rows, const TiffMessages& messages,
                            const TiffPieceThreads& threads) {
    PieceGrid grid;
    grid.tiled = layout.tiled;
    grid.pieceWidth = grid.tiled ? layout.tileWidth : layout.width;
    grid.pieceHeight = grid.tiled ? layout.tileHeight : layout.rowsPerStrip;
    grid.rowBytes = grid.tiled ? TIFFTileRowSize(tiff) : TIFFScanlineSize(tiff);
    grid.pieceBytes = grid.tiled ? TIFFTileSize(tiff) : TIFFVStripSize(tiff, grid.pieceHeight);
    if (grid.rowBytes <= 0 || grid.pieceBytes / grid.pieceHeight != grid.rowBytes) {
        return Damaged(messages, "pieces whose rows have no consistent size");
    }
    const std::uint16_t planes = layout.separatePlanes ? layout.samplesPerPixel : 1;
    grid.bandsPerPlane = (layout.height - 1) / grid.pieceHeight + 1;
    grid.bands = std::uint64_t{grid.bandsPerPlane} * planes;

    const std::uint64_t bytes =
        std::uint64_t{layout.width} * layout.height * layout.samplesPerPixel * layout.bitsPerSample / 8;
    std::uint64_t count = threads.file == nullptr ? 1 : std::max(threads.threads, 1u);
    count = std::min({count, grid.bands, std::max<std::uint64_t>(bytes / kBytesPerThread, 1)});
    std::vector<BandFailure> failures(count);
    std::vector<ExtraHandle> extras(count - 1);
    const auto bandsOf = [&](std::uint64_t k) { return grid.bands * k / count; };
    {
        std::vector<std::thread> team;
        team.reserve(count - 1);  // only starting a thread may fail below, never its room
        for (std::uint64_t k = 1; k < count; ++k) {
            try {
                team.emplace_back([&, k] {
                    ExtraHandle& extra = extras[k - 1];
                    if (!OpenExtraHandle(threads, extra)) {
                        failures[k].band = bandsOf(k);
                        failures[k].result = Damaged(extra.messages, "the page cannot be opened again");
                        return;
                    }
                    ReadBands(extra.tiff.get(), layout, grid, rows, extra.messages, bandsOf(k), bandsOf(k + 1),
                              failures[k]);
                });
            } catch (const std::system_error&) {
                // No thread to be had: this one reads those bands too.
                ReadBands(tiff, layout, grid, rows, messages, bandsOf(k), bandsOf(k + 1), failures[k]);
            }
        }
        ReadBands(tiff, layout, grid, rows, messages, 0, bandsOf(1), failures[0]);
        for (std::thread& thread : team) thread.join();
    }
    const auto first = std::min_element(failures.begin(), failures.end(),
                                        [](const BandFailure& a, const BandFailure& b) { return a.band < b.band; });
    return first->band == UINT64_MAX ? DecodeResult() : first->result;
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
