// TIFF files through libtiff, from and to memory: every page layout the
// tool's picture can hold (grey, grey + alpha, palette, RGB, RGBA at 1 to
// 16 bits, strips or tiles, either plane order, either byte order), CMYK
// converted to RGB, and a Picture back into a TIFF in the layout its plan
// keeps.
#ifndef ZUZUVIZ_CODECS_TIFF_CODEC_H
#define ZUZUVIZ_CODECS_TIFF_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Whether the bytes start with a TIFF or BigTIFF header, in either byte order.
bool LooksLikeTiff(const std::uint8_t* data, std::size_t size);

// A TIFF file read by ranges where it lies, so that its strips can go
// straight into the picture without a copy of the whole file.  ReadAt may
// be called from several threads at once.
class TiffFileReader {
  public:
    virtual ~TiffFileReader() = default;
    virtual std::uint64_t Size() const = 0;
    // Up to `size` bytes from `offset` into `buffer`; how many it read,
    // fewer only at the end of the file or on an error.
    virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const = 0;
};

// Where a TIFF file is written as it is encoded: strip by strip, then the
// directory, then the header's pointer to it again.
class TiffFileWriter {
  public:
    virtual ~TiffFileWriter() = default;
    // Writes all `size` bytes at `offset` (past the end leaves zeros
    // between); false on failure.
    virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
};

// Replaces what `picture` held by the page `options.page` asks for (the
// first for 0, with a note when there are more).  Grey files decode to 1
// channel (2 with alpha), palette files to 3, RGB and CMYK to 3 (4 with
// alpha); 1-, 2- and 4-bit samples are scaled to 8 bits, 16-bit samples
// stay 16 (CMYK is converted at 8); premultiplied alpha is made straight;
// the Orientation tag is applied, so the picture is upright.  Any libtiff
// error, and any warning but those about how tags are written, refuses
// the file as damaged.  On failure the picture is left without pixels.
DecodeResult DecodeTiff(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture);
// The same on a file read by ranges; the strips of the page are read on
// up to `options.threads` threads.
DecodeResult DecodeTiff(const TiffFileReader& file, const DecodeOptions& options, Picture& picture);

enum class TiffCompression {
    Default,  // the source's when it is one of the others, else Deflate
    None,
    Lzw,
    Deflate,
    PackBits,
};

struct TiffSettings {
    TiffCompression compression = TiffCompression::Default;
    // The most threads compressed strips are compressed on; the bytes
    // are the same on any number.
    unsigned threads = 1;
};

// Replaces `tiff` by the encoded file: one page of contiguous strips, 16-bit
// samples host-endian, alpha as unassociated alpha, LZW and Deflate with
// the horizontal predictor for grey and colour samples of 8 and 16 bits.
// The colour profile goes along when it fits the written samples, the
// resolution (in dots per inch) when it is known.  `error` holds libtiff's
// words for Failed.
EncodeStatus EncodeTiff(const Picture& picture, const TiffSettings& settings, std::vector<std::uint8_t>& tiff,
                        std::string& error);
// The same bytes written into `file` as they are encoded, so that no more
// than a strip is held; Failed when a write fails (its cause is the
// writer's to keep).  A failed file is left as far as it got.
EncodeStatus EncodeTiff(const Picture& picture, const TiffSettings& settings, TiffFileWriter& file, std::string& error);

}  // namespace zuzuviz::codecs

#endif
