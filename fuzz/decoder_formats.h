// The tool's five decoders as their fuzz targets drive them, each with the
// encoder the tool writes its format with (default settings).
#ifndef ZUZUVIZ_FUZZ_DECODER_FORMATS_H
#define ZUZUVIZ_FUZZ_DECODER_FORMATS_H

#include "codecs/codec_status.h"
#include "fuzz/decoder_checks.h"

namespace zuzuviz::fuzzing {

// BMP is written through the library's writer, into a file of this
// process's own; JPEG samples are never compared, WebP ones only when the
// file written was lossless.  TIFF has no damage to accept: any libtiff
// complaint refuses it; a WebP's damage is its container's.
extern const FormatUnderTest kBmpFormat;
extern const FormatUnderTest kPngFormat;
extern const FormatUnderTest kJpegFormat;
extern const FormatUnderTest kTiffFormat;
extern const FormatUnderTest kWebpFormat;

// The tool's decode options, within kDecoderPixelLimit.
codecs::DecodeOptions TargetDecodeOptions();

}  // namespace zuzuviz::fuzzing

#endif
