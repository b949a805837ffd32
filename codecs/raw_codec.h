// Camera raw files (DNG and the makers' formats LibRaw knows) through
// LibRaw: demosaiced into a 16-bit RGB Picture (grey for monochrome
// sensors) with the camera's white balance in sRGB, and what the file says
// of the shot as EXIF data.  Raw files are only read.  The signature is
// read without LibRaw; the decoder is the raw module's, which the tool's
// file layer reaches through format_modules.h.
#ifndef ZUZUVIZ_CODECS_RAW_CODEC_H
#define ZUZUVIZ_CODECS_RAW_CODEC_H

#include <cstddef>
#include <cstdint>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Whether the bytes are a camera raw file: a TIFF whose first directory
// or one of its sub-directories holds sensor data (a DNG, a colour filter
// array or linear raw image), a Canon CR2, or one of the makers' own
// signatures (ORF, RW2, RAF, CR3, CRW, MRW, X3F).
bool LooksLikeRaw(const std::uint8_t* data, std::size_t size);

// Replaces what `picture` held by the rendered image: LibRaw's defaults
// (AHD demosaicing, highlights clipped) with the camera's white balance,
// sRGB primaries, 16 bits, the tone curve options.rawGamma says, turned
// upright unless options.keepOrientation.  The sensor's size is checked
// against the pixel limit before LibRaw unpacks it, and LibRaw's own limit
// on the raw data's memory is set from it.  Data errors LibRaw reports
// are damage (refused unless options.acceptDamaged); its warnings are
// notes.  On failure the picture is left without pixels.
DecodeResult DecodeRaw(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture);

}  // namespace zuzuviz::codecs

#endif
