// HEIF (HEIC) and AVIF files through libheif: an image of the file, the
// primary one unless another is asked for, into an 8- or 16-bit RGB or
// RGBA Picture with its ICC profile and EXIF data; and a Picture back into
// a HEIC or an AVIF, lossy or lossless, at 8 or 10 bits.  The signature is
// read without libheif; the codec is the HEIF module's, which the tool's
// file layer reaches through format_modules.h.
#ifndef ZUZUVIZ_CODECS_HEIF_CODEC_H
#define ZUZUVIZ_CODECS_HEIF_CODEC_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// FileFormat::Avif or FileFormat::Heif when the bytes start with an ISO
// media file type box of one of their brands, else nothing.
std::optional<FileFormat> HeifFormatOf(const std::uint8_t* data, std::size_t size);

// Replaces what `picture` held by the image `options.page` asks for: the
// primary image for 0 and 1 (with a note when the file holds more), the
// others in the file's order from 2 on.  8-bit images decode to 8 bits, 10-
// and 12-bit ones to 16 (scaled to the full range); 3 channels, 4 with
// alpha (made straight where the file premultiplied it).  The file's own
// turns, mirrors and crop are applied unless options.keepOrientation, and
// its EXIF then says orientation 1 (HEIF's transformations stand in for
// the EXIF orientation).  libheif's refusals are damage, its unsupported
// features "unsupported", its decoding warnings damage unless
// options.acceptDamaged.  On failure the picture is left without pixels.
DecodeResult DecodeHeif(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture);

struct HeifSettings {
    FileFormat container = FileFormat::Heif;  // Heif (HEVC) or Avif (AV1)
    int quality = 0;                          // lossy quality 1..100, 0 for kJpegDefaultQuality
    bool lossless = false;                    // RGB kept exact, 4:4:4 without a colour transform
    unsigned bitDepth = 0;  // HEIC 8 or 10, AVIF 8 or 12; 0: the deeper one for a 16-bit picture, else 8
};

// Replaces `heif` by the encoded file, its ICC profile and EXIF data
// carried; grey is written as colour.  `error` holds libheif's words for
// Failed.
EncodeStatus EncodeHeif(const Picture& picture, const HeifSettings& settings, std::vector<std::uint8_t>& heif,
                        std::string& error);

}  // namespace zuzuviz::codecs

#endif
