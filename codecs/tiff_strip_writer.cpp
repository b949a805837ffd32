#include "codecs/tiff_strip_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "codecs/planned_rows.h"

namespace zuzuviz::codecs {
namespace {

// Strips worth a thread, and what each thread compresses between two
// writes of the page's handle: enough to pay for waking it, little
// enough that the compressed strips waiting to be written stay small.
constexpr std::uint64_t kBytesPerThread = std::uint64_t{2} << 20;
constexpr std::uint64_t kBytesPerTurn = std::uint64_t{1} << 20;

// Strips from the planned rows through one handle.
class StripEncoder {
  public:
    StripEncoder(const Picture& picture, const OutputPlan& plan, std::uint16_t compression)
        : picture_(picture), rows_(picture, plan), compression_(compression) {}

    bool Prepare(std::uint32_t rowsPerStrip) {
        rowsPerStrip_ = rowsPerStrip;
        if (!rows_.Prepare()) return false;
        try {
            strip_.resize(rows_.RowBytes() * rowsPerStrip);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    std::size_t RowBytes() const { return rows_.RowBytes(); }

    // The strip whose first row is `top`.
    bool Write(TIFF* tiff, std::uint32_t top) {
        const std::size_t rowBytes = rows_.RowBytes();
        const std::uint32_t height = std::min(rowsPerStrip_, picture_.Height() - top);
        const auto bytes = static_cast<tmsize_t>(rowBytes * height);
        const std::uint32_t strip = TIFFComputeStrip(tiff, top, 0);
        // Uncompressed strips of the picture's own rows are written from
        // the picture itself: libtiff leaves them as they are (no
        // predictor, no bit or byte order to change).
        const std::uint8_t* own = rows_.Row(top);
        if (compression_ == COMPRESSION_NONE && picture_.Stride() == rowBytes && own == picture_.Row(top)) {
            return TIFFWriteEncodedStrip(tiff, strip, const_cast<std::uint8_t*>(own), bytes) == bytes;
        }
        // Deflate goes row by row: given a whole strip at once, libtiff
        // deflates it through libdeflate, into other bytes than the ones
        // this tool has always written.  The others give the same bytes
        // either way.  libtiff may rewrite what it encodes (the predictor
        // works in place), so every row goes through a buffer of ours.
        const bool byRows = compression_ == COMPRESSION_ADOBE_DEFLATE;
        for (std::uint32_t r = 0; r < height; ++r) {
            std::uint8_t* row = strip_.data() + (byRows ? 0 : rowBytes * r);
            std::memcpy(row, rows_.Row(top + r), rowBytes);
            if (byRows && TIFFWriteScanline(tiff, row, top + r, 0) != 1) return false;
        }
        return byRows || TIFFWriteEncodedStrip(tiff, strip, strip_.data(), bytes) == bytes;
    }

  private:
    const Picture& picture_;
    PlannedRows rows_;
    std::uint16_t compression_;
    std::uint32_t rowsPerStrip_ = 1;
    std::vector<std::uint8_t> strip_;
};

// What a thread's handle writes while a strip is being compressed: that
// strip's bytes.  Its header and directory are nobody's.
class StripCapture final : public TiffFileWriter {
  public:
    bool WriteAt(std::uint64_t, const void* data, std::size_t size) override {
        if (!taking) return true;
        const auto* from = static_cast<const std::uint8_t*>(data);
        try {
            bytes.insert(bytes.end(), from, from + size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    bool taking = false;
    std::vector<std::uint8_t> bytes;
};

// One thread's handle on a page of its own, compressing strips for the
// page being written.
struct StripThread {
    StripCapture capture;
    TiffSink sink;
    TiffMessages messages;
    TiffHandle tiff;
    StripEncoder encoder;
    bool failed = false;

    StripThread(const Picture& picture, const OutputPlan& plan, std::uint16_t compression)
        : encoder(picture, plan, compression) {}

    bool Open(const TiffPageOpener& openPage, std::uint32_t rowsPerStrip) {
        sink.file = &capture;
        tiff = openPage(sink, messages);
        return tiff && encoder.Prepare(rowsPerStrip);
    }

    // Strips [first, last) of the page, the one of row top = strip x
    // rows per strip into compressed[strip - base].
    void Compress(std::uint32_t first, std::uint32_t last, std::uint32_t base, std::uint32_t rowsPerStrip,
                  std::vector<std::vector<std::uint8_t>>& compressed) {
        for (std::uint32_t strip = first; strip < last && !failed; ++strip) {
            capture.bytes.clear();
            capture.taking = true;
            failed = !encoder.Write(tiff.get(), strip * rowsPerStrip) || TIFFFlushData(tiff.get()) != 1;
            capture.taking = false;
            compressed[strip - base] = std::move(capture.bytes);
        }
    }
};

bool WriteInOrder(TIFF* tiff, const Picture& picture, StripEncoder& encoder, std::uint32_t rowsPerStrip) {
    for (std::uint32_t top = 0; top < picture.Height(); top += rowsPerStrip) {
        if (!encoder.Write(tiff, top)) return false;
    }
    return true;
}

}  // namespace

bool WriteTiffStrips(TIFF* tiff, const Picture& picture, const OutputPlan& plan, std::uint16_t compression,
                     unsigned threads, const TiffPageOpener& openPage, std::string& problem) {
    std::uint32_t rowsPerStrip = 0;
    if (TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 1 || rowsPerStrip == 0) return false;
    StripEncoder encoder(picture, plan, compression);
    if (!encoder.Prepare(rowsPerStrip)) {
        problem = "no memory for a strip";
        return false;
    }
    const std::uint64_t stripBytes = std::uint64_t{encoder.RowBytes()} * rowsPerStrip;
    const std::uint64_t pixelBytes = std::uint64_t{encoder.RowBytes()} * picture.Height();
    const std::uint32_t strips = TIFFNumberOfStrips(tiff);
    std::uint64_t count = compression == COMPRESSION_NONE ? 1 : std::max(threads, 1u);
    count = std::min({count, std::max<std::uint64_t>(pixelBytes / kBytesPerThread, 1), std::uint64_t{strips}});
    if (count <= 1) return WriteInOrder(tiff, picture, encoder, rowsPerStrip);

    std::vector<std::unique_ptr<StripThread>> team;
    try {
        for (std::uint64_t k = 0; k < count; ++k)
            team.push_back(std::make_unique<StripThread>(picture, plan, compression));
    } catch (const std::bad_alloc&) {
        problem = "no memory for the threads' strips";
        return false;
    }
    for (const std::unique_ptr<StripThread>& thread : team) {
        if (!thread->Open(openPage, rowsPerStrip)) {
            problem = thread->messages.FirstProblem("a strip cannot be compressed");
            return false;
        }
    }
    const std::uint64_t perThread = std::max<std::uint64_t>(kBytesPerTurn / std::max<std::uint64_t>(stripBytes, 1), 1);
    const std::uint64_t turn = std::min<std::uint64_t>(perThread * count, strips);
    std::vector<std::vector<std::uint8_t>> compressed(turn);
    for (std::uint32_t base = 0; base < strips; base += static_cast<std::uint32_t>(turn)) {
        const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(turn, strips - base));
        const auto from = [&](std::uint64_t k) { return static_cast<std::uint32_t>(base + size * k / count); };
        {
            std::vector<std::thread> running;
            running.reserve(count - 1);  // only starting a thread may fail below, never its room
            for (std::uint64_t k = 1; k < count; ++k) {
                const auto work = [&, k] { team[k]->Compress(from(k), from(k + 1), base, rowsPerStrip, compressed); };
                try {
                    running.emplace_back(work);
                } catch (const std::system_error&) {
                    work();  // no thread to be had: this one compresses those too
                }
            }
            team[0]->Compress(from(0), from(1), base, rowsPerStrip, compressed);
            for (std::thread& thread : running) thread.join();
        }
        for (const std::unique_ptr<StripThread>& thread : team) {
            if (thread->failed) {
                problem = thread->messages.FirstProblem("a strip cannot be compressed");
                return false;
            }
        }
        for (std::uint32_t s = 0; s < size; ++s) {
            std::vector<std::uint8_t>& bytes = compressed[s];
            const auto length = static_cast<tmsize_t>(bytes.size());
            if (TIFFWriteRawStrip(tiff, base + s, bytes.data(), length) != length) return false;
        }
    }
    return true;
}

}  // namespace zuzuviz::codecs
