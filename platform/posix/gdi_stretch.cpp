// StretchDIBits: a rectangle of a caller's packed picture stretched onto a
// rectangle of a context's surface.
//
// The source rectangle is mapped linearly onto the destination rectangle,
// corner to corner, so that a size of the opposite sign mirrors.  Each
// destination pixel takes either the source pixel under its centre
// (COLORONCOLOR, and the two AND/OR modes, which have no scans to merge on
// a 24-bit surface) or the area-weighted average of the source area it
// covers (HALFTONE).  Destination pixels outside the surface, or whose
// source lies outside the picture, are left alone.
//
// The header is trusted to describe the caller's buffers, as the platform
// call does, but no size taken from it can wrap: rows and colours are read
// only where the header places them.  BI_BITFIELDS pictures of 16 and 32
// bits take their channels from the three masks after the header's first
// 40 bytes; each mask is one run of bits, widened to 8 by repeating its top
// bits or narrowed to its top 8.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/dib_arithmetic.h"
#include "platform/posix/gdi_object_table.h"
#include "platform/posix/gdi_raster.h"

namespace zuzuviz::gdi {
namespace {

using Colours = std::array<std::array<std::uint8_t, 3>, 256>;  // blue, green, red

// Where one channel lies in a masked pixel, and what its values become.
struct ChannelField {
    unsigned shift = 0;  // of the mask's lowest bit
    unsigned width = 0;  // bits, 1 to 32
    // Fields of up to 8 bits: each value widened by repeating its bits
    // downwards until 8 are filled (5 bits of 31 give 255, 16 give 132).
    std::array<std::uint8_t, 256> widened{};

    ChannelField() = default;
    ChannelField(unsigned lowestBit, unsigned bits) : shift(lowestBit), width(bits) {
        if (width > 8) return;
        for (std::uint32_t value = 0; value < (1u << width); ++value) {
            std::uint32_t wide = 0;
            for (int filled = 8 - static_cast<int>(width); filled > -static_cast<int>(width);
                 filled -= static_cast<int>(width)) {
                wide |= filled >= 0 ? value << filled : value >> -filled;
            }
            widened[value] = static_cast<std::uint8_t>(wide);
        }
    }

    std::uint8_t Expand(std::uint32_t pixel) const {
        const std::uint32_t value = width == 32 ? pixel >> shift : (pixel >> shift) & ((1u << width) - 1);
        return width <= 8 ? widened[value] : static_cast<std::uint8_t>(value >> (width - 8));
    }
};

// What the pixels name: colours of a table, or fields of masks.
struct PixelSource {
    Colours colours;
    ChannelField blue, green, red;
};

// Where the picture's rows lie; row 0 is the top row of the picture.
struct Picture {
    const std::uint8_t* bits = nullptr;
    std::uint32_t stride = 0;
    std::int32_t width = 0;
    std::uint32_t rows = 0;
    bool topDown = false;
    std::uint16_t bitCount = 0;

    const std::uint8_t* Row(std::uint32_t row) const {
        const std::uint32_t stored = topDown ? row : rows - 1 - row;
        return bits + static_cast<std::size_t>(stored) * stride;
    }
};

// Pixel formats: Fetch writes pixel x of a row as blue, green, red.
template <int Bits>
struct Indexed {
    static void Fetch(const std::uint8_t* row, std::int32_t x, const PixelSource& source, std::uint8_t* out) {
        const std::size_t bit = static_cast<std::size_t>(x) * Bits;
        const unsigned shift = 8 - Bits - static_cast<unsigned>(bit % 8);
        const unsigned index = (row[bit / 8] >> shift) & ((1u << Bits) - 1);
        std::memcpy(out, source.colours[index].data(), 3);
    }
};

struct Rgb555 {
    static std::uint8_t Widen(unsigned five) { return static_cast<std::uint8_t>(five << 3 | five >> 2); }
    static void Fetch(const std::uint8_t* row, std::int32_t x, const PixelSource&, std::uint8_t* out) {
        const std::uint8_t* p = row + 2 * static_cast<std::size_t>(x);
        const unsigned value = p[0] | static_cast<unsigned>(p[1]) << 8;
        out[0] = Widen(value & 31);
        out[1] = Widen((value >> 5) & 31);
        out[2] = Widen((value >> 10) & 31);
    }
};

template <int Bytes>
struct Direct {
    static void Fetch(const std::uint8_t* row, std::int32_t x, const PixelSource&, std::uint8_t* out) {
        std::memcpy(out, row + Bytes * static_cast<std::size_t>(x), 3);
    }
};

template <int Bytes>
struct Masked {
    static void Fetch(const std::uint8_t* row, std::int32_t x, const PixelSource& source, std::uint8_t* out) {
        const std::uint8_t* p = row + Bytes * static_cast<std::size_t>(x);
        std::uint32_t pixel = 0;
        for (int i = Bytes - 1; i >= 0; --i) pixel = pixel << 8 | p[i];
        out[0] = source.blue.Expand(pixel);
        out[1] = source.green.Expand(pixel);
        out[2] = source.red.Expand(pixel);
    }
};

// Decodes listed columns, or a run of columns, of one row.
using GatherRow = void (*)(const std::uint8_t* row, const std::int32_t* columns, std::int32_t count,
                           const PixelSource& source, std::uint8_t* out);
using DecodeRun = void (*)(const std::uint8_t* row, std::int32_t first, std::int32_t count, const PixelSource& source,
                           std::uint8_t* out);

template <class Format>
void Gather(const std::uint8_t* row, const std::int32_t* columns, std::int32_t count, const PixelSource& source,
            std::uint8_t* out) {
    for (std::int32_t i = 0; i < count; ++i) Format::Fetch(row, columns[i], source, out + 3 * i);
}

template <class Format>
void Decode(const std::uint8_t* row, std::int32_t first, std::int32_t count, const PixelSource& source,
            std::uint8_t* out) {
    for (std::int32_t i = 0; i < count; ++i) Format::Fetch(row, first + i, source, out + 3 * i);
}

struct Decoder {
    GatherRow gather = nullptr;
    DecodeRun decode = nullptr;
};

template <class Format>
Decoder DecoderFor() {
    return Decoder{&Gather<Format>, &Decode<Format>};
}

Decoder DecoderFor(const BITMAPINFOHEADER& header) {
    if (header.biCompression == BI_BITFIELDS) {
        switch (header.biBitCount) {
            case 16:
                return DecoderFor<Masked<2>>();
            case 32:
                return DecoderFor<Masked<4>>();
            default:
                return Decoder{};
        }
    }
    if (header.biCompression != BI_RGB) return Decoder{};
    switch (header.biBitCount) {
        case 1:
            return DecoderFor<Indexed<1>>();
        case 4:
            return DecoderFor<Indexed<4>>();
        case 8:
            return DecoderFor<Indexed<8>>();
        case 16:
            return DecoderFor<Rgb555>();
        case 24:
            return DecoderFor<Direct<3>>();
        case 32:
            return DecoderFor<Direct<4>>();
        default:
            return Decoder{};
    }
}

// Checks the header and lays the picture out; false for what cannot be drawn.
bool DescribePicture(const BITMAPINFOHEADER& header, const void* bits, Picture* picture) {
    if (header.biSize < sizeof(BITMAPINFOHEADER)) return false;
    if (header.biWidth <= 0 || header.biHeight == 0) return false;
    std::uint32_t stride = 0;
    std::uint32_t bytes = 0;
    const std::uint32_t rows = AbsoluteRows(header.biHeight);
    if (!CheckedRowStride(header.biBitCount, header.biWidth, &stride) || !CheckedMultiply(stride, rows, &bytes)) {
        return false;
    }
    picture->bits = static_cast<const std::uint8_t*>(bits);
    picture->stride = stride;
    picture->width = header.biWidth;
    picture->rows = rows;
    picture->topDown = header.biHeight < 0;
    picture->bitCount = header.biBitCount;
    return true;
}

// The colours of an indexed picture: its table of RGBQUADs, or of WORD
// indices into the context's palette.  Indices past the table are black.
bool ReadColours(const BITMAPINFO& info, UINT usage, const Palette& palette, Colours* colours) {
    for (auto& colour : *colours) colour = {0, 0, 0};
    if (info.bmiHeader.biCompression == BI_BITFIELDS) return true;
    const BITMAPINFOHEADER& header = info.bmiHeader;
    if (header.biBitCount > 8) return true;
    const std::uint32_t capacity = 1u << header.biBitCount;
    const std::uint32_t used = header.biClrUsed == 0 ? capacity : std::min(header.biClrUsed, capacity);
    std::uint32_t tableEnd = 0;
    if (!CheckedAdd(header.biSize, used * 4, &tableEnd)) return false;
    const auto* table = reinterpret_cast<const std::uint8_t*>(&info) + header.biSize;
    for (std::uint32_t i = 0; i < used; ++i) {
        auto& colour = (*colours)[i];
        if (usage == DIB_RGB_COLORS) {
            std::memcpy(colour.data(), table + 4 * i, 3);
            continue;
        }
        const unsigned index = table[2 * i] | static_cast<unsigned>(table[2 * i + 1]) << 8;
        if (index < palette.entries.size()) {
            const PALETTEENTRY& entry = palette.entries[index];
            colour = {entry.peBlue, entry.peGreen, entry.peRed};
        }
    }
    return true;
}

// The field of one mask: false for none, or for bits with gaps between them.
bool FieldOf(std::uint32_t mask, ChannelField* field) {
    if (mask == 0) return false;
    unsigned shift = 0;
    while ((mask >> shift & 1u) == 0) ++shift;
    const std::uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0) return false;
    unsigned width = 0;
    while (width < 32 - shift && (run >> width & 1u) != 0) ++width;
    *field = ChannelField(shift, width);
    return true;
}

// The red, green and blue masks that follow the first 40 bytes of the
// header, as they do after a plain header and inside the longer ones.
bool ReadMasks(const BITMAPINFO& info, PixelSource* source) {
    if (info.bmiHeader.biCompression != BI_BITFIELDS) return true;
    const auto* masks = reinterpret_cast<const std::uint8_t*>(&info) + sizeof(BITMAPINFOHEADER);
    std::uint32_t red = 0, green = 0, blue = 0;
    std::memcpy(&red, masks, 4);
    std::memcpy(&green, masks + 4, 4);
    std::memcpy(&blue, masks + 8, 4);
    return FieldOf(red, &source->red) && FieldOf(green, &source->green) && FieldOf(blue, &source->blue);
}

// One axis of the mapping: destination coordinate d shows the source
// coordinate sourceOrigin + (d - destOrigin) x sourceSize / destSize.
struct Axis {
    std::int64_t destOrigin;
    std::int64_t destSize;  // not 0
    std::int64_t sourceOrigin;
    std::int64_t sourceSize;   // not 0
    std::int64_t sourceLimit;  // the picture's pixels along this axis
    std::int64_t clipLow;      // the destination pixels to consider: the rectangle
    std::int64_t clipHigh;     // within the surface

    Axis(std::int64_t origin, std::int64_t size, std::int64_t from, std::int64_t span, std::int64_t limit,
         std::int64_t surfaceSize)
        : destOrigin(origin),
          destSize(size),
          sourceOrigin(from),
          sourceSize(span),
          sourceLimit(limit),
          clipLow(std::max<std::int64_t>(0, std::min(origin, origin + size))),
          clipHigh(std::min<std::int64_t>(surfaceSize, std::max(origin, origin + size))) {}

    double SourceAt(double offset) const {
        return static_cast<double>(sourceOrigin) +
               offset * static_cast<double>(sourceSize) / static_cast<double>(destSize);
    }
};

// The source pixel under the centre of each destination pixel, for the run
// of destination pixels whose centre falls inside the picture (the mapping
// is monotonic, so they are consecutive).
std::vector<std::int32_t> NearestSamples(const Axis& axis, std::int64_t* firstDest) {
    std::vector<std::int32_t> samples;
    for (std::int64_t d = axis.clipLow; d < axis.clipHigh; ++d) {
        const double source = std::floor(axis.SourceAt(static_cast<double>(d - axis.destOrigin) + 0.5));
        if (source >= 0 && source < static_cast<double>(axis.sourceLimit)) {
            if (samples.empty()) *firstDest = d;
            samples.push_back(static_cast<std::int32_t>(source));
        } else if (!samples.empty()) {
            break;
        }
    }
    return samples;
}

// The source pixels that one destination pixel covers: first to last, the
// two ends weighted by how much of them is covered, those between fully.
struct Span {
    std::int32_t first;
    std::int32_t last;
    double firstWeight;
    double lastWeight;  // 0 when first == last
    double inverseTotal;
};

std::vector<Span> CoveredSpans(const Axis& axis, std::int64_t* firstDest) {
    std::vector<Span> spans;
    const double limit = static_cast<double>(axis.sourceLimit);
    for (std::int64_t d = axis.clipLow; d < axis.clipHigh; ++d) {
        const double offset = static_cast<double>(d - axis.destOrigin);
        const double a = axis.SourceAt(offset);
        const double b = axis.SourceAt(offset + 1);
        const double low = std::max(std::min(a, b), 0.0);
        const double high = std::min(std::max(a, b), limit);
        if (!(high > low)) {
            if (!spans.empty()) break;
            continue;
        }
        if (spans.empty()) *firstDest = d;
        Span span;
        span.first = static_cast<std::int32_t>(std::floor(low));
        span.last = static_cast<std::int32_t>(std::ceil(high)) - 1;
        if (span.first >= span.last) {
            span.last = span.first;
            span.firstWeight = high - low;
            span.lastWeight = 0;
        } else {
            span.firstWeight = (span.first + 1) - low;
            span.lastWeight = high - span.last;
        }
        span.inverseTotal = 1.0 / (span.firstWeight + span.lastWeight + std::max(0, span.last - span.first - 1));
        spans.push_back(span);
    }
    return spans;
}

// Everything one stretch needs, decided before the first pixel.
struct Stretch {
    Picture picture;
    Decoder decoder;
    PixelSource source;
    Surface* surface = nullptr;
    const RasterOp* op = nullptr;
};

std::int32_t StretchNearest(const Stretch& s, const Axis& across, const Axis& down) {
    std::int64_t firstX = 0;
    std::int64_t firstY = 0;
    const std::vector<std::int32_t> columns = NearestSamples(across, &firstX);
    const std::vector<std::int32_t> rows = NearestSamples(down, &firstY);
    if (columns.empty() || rows.empty()) return 0;
    const auto count = static_cast<std::int32_t>(columns.size());
    std::vector<std::uint8_t> line(columns.size() * 3);
    std::int64_t decodedRow = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Enlarging repeats a source row: decode it once.
        if (rows[i] != decodedRow) {
            s.decoder.gather(s.picture.Row(static_cast<std::uint32_t>(rows[i])), columns.data(), count, s.source,
                             line.data());
            decodedRow = rows[i];
        }
        std::uint8_t* dest = s.surface->Row(static_cast<std::int32_t>(firstY + i)) + 3 * firstX;
        CombineRow(*s.op, line.data(), dest, count);
    }
    return static_cast<std::int32_t>(rows.size());
}

// The columns of one source row averaged into the destination columns.
struct ReducedRow {
    std::int64_t row = -1;
    std::vector<double> sums;  // blue, green, red per destination column
};

void ReduceRow(const Stretch& s, const std::vector<Span>& columns, std::int32_t firstColumn,
               std::vector<std::uint8_t>& decoded, std::int64_t row, ReducedRow* reduced) {
    const auto count = static_cast<std::int32_t>(decoded.size() / 3);
    s.decoder.decode(s.picture.Row(static_cast<std::uint32_t>(row)), firstColumn, count, s.source, decoded.data());
    reduced->row = row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Span& span = columns[i];
        const std::uint8_t* first = decoded.data() + 3 * static_cast<std::size_t>(span.first - firstColumn);
        const std::uint8_t* last = decoded.data() + 3 * static_cast<std::size_t>(span.last - firstColumn);
        for (int c = 0; c < 3; ++c) {
            double sum = span.firstWeight * first[c] + span.lastWeight * last[c];
            std::uint64_t whole = 0;
            for (const std::uint8_t* p = first + 3; p < last; p += 3) whole += p[c];
            reduced->sums[3 * i + c] = (sum + static_cast<double>(whole)) * span.inverseTotal;
        }
    }
}

std::int32_t StretchAveraging(const Stretch& s, const Axis& across, const Axis& down) {
    std::int64_t firstX = 0;
    std::int64_t firstY = 0;
    const std::vector<Span> columns = CoveredSpans(across, &firstX);
    const std::vector<Span> rows = CoveredSpans(down, &firstY);
    if (columns.empty() || rows.empty()) return 0;

    std::int32_t firstColumn = columns.front().first;
    std::int32_t lastColumn = columns.front().last;
    for (const Span& span : columns) {
        firstColumn = std::min(firstColumn, span.first);
        lastColumn = std::max(lastColumn, span.last);
    }
    std::vector<std::uint8_t> decoded(static_cast<std::size_t>(lastColumn - firstColumn + 1) * 3);
    // Neighbouring destination rows share the source rows at their edges.
    ReducedRow cache[2];
    for (ReducedRow& entry : cache) entry.sums.resize(columns.size() * 3);
    std::size_t older = 0;
    auto reducedFor = [&](std::int64_t row) -> const ReducedRow& {
        for (const ReducedRow& entry : cache) {
            if (entry.row == row) return entry;
        }
        ReducedRow& entry = cache[older];
        older = 1 - older;
        ReduceRow(s, columns, firstColumn, decoded, row, &entry);
        return entry;
    };

    std::vector<double> sums(columns.size() * 3);
    std::vector<std::uint8_t> line(columns.size() * 3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Span& span = rows[i];
        std::fill(sums.begin(), sums.end(), 0.0);
        for (std::int64_t row = span.first; row <= span.last; ++row) {
            const double weight = row == span.first ? span.firstWeight : row == span.last ? span.lastWeight : 1.0;
            const std::vector<double>& reduced = reducedFor(row).sums;
            for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += weight * reduced[k];
        }
        for (std::size_t k = 0; k < sums.size(); ++k) {
            const double value = std::floor(sums[k] * span.inverseTotal + 0.5);
            line[k] = static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, value)));
        }
        std::uint8_t* dest = s.surface->Row(static_cast<std::int32_t>(firstY + i)) + 3 * firstX;
        CombineRow(*s.op, line.data(), dest, static_cast<std::int32_t>(columns.size()));
    }
    return static_cast<std::int32_t>(rows.size());
}

}  // namespace
}  // namespace zuzuviz::gdi

extern "C" int StretchDIBits(HDC handle, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY,
                             int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                             DWORD rop) {
    using namespace zuzuviz::gdi;
    if (bits == nullptr || info == nullptr) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
    if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;

    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr) return 0;

    Stretch stretch;
    stretch.decoder = DecoderFor(info->bmiHeader);
    if (stretch.decoder.gather == nullptr || !DescribePicture(info->bmiHeader, bits, &stretch.picture) ||
        !ReadMasks(*info, &stretch.source) ||
        !ReadColours(*info, usage, table->PaletteOf(*dc), &stretch.source.colours)) {
        return 0;
    }
    const RasterOp op(rop, table->BrushOf(*dc));
    if (op.PaintsNothing()) return 0;
    stretch.op = &op;
    stretch.surface = &table->TargetOf(*dc);

    const Picture& picture = stretch.picture;
    const std::int64_t pictureRows = picture.rows;
    // Picture rows are counted from the top; a bottom-up picture's source
    // rectangle is given from its bottom.
    const std::int64_t top = picture.topDown ? std::int64_t{srcY} : pictureRows - srcY - std::int64_t{srcHeight};
    const Axis across(destX, destWidth, srcX, srcWidth, picture.width, stretch.surface->width);
    const Axis down(destY, destHeight, top, srcHeight, pictureRows, stretch.surface->height);
    try {
        return dc->stretchMode == HALFTONE ? StretchAveraging(stretch, across, down)
                                           : StretchNearest(stretch, across, down);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
