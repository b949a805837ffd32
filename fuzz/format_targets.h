// The decoders of GIF, HEIF and AVIF, JPEG XL and camera raw as their fuzz
// targets drive them, each with the encoder the tool writes its format with
// (raw files are only read).
#ifndef ZUZUVIZ_FUZZ_FORMAT_TARGETS_H
#define ZUZUVIZ_FUZZ_FORMAT_TARGETS_H

#include "fuzz/decoder_checks.h"

namespace zuzuviz::fuzzing {

// GIF pictures are written when they still fit 256 colours; HEIF ones
// losslessly in their own container (exact, 16 bits through 10); JPEG XL
// ones as the tool does, compared when written losslessly.  Only GIF and
// JPEG XL read damaged files further: libheif and LibRaw read a file whole
// or not at all.
extern const FormatUnderTest kGifFormat;
extern const FormatUnderTest kHeifFormat;
extern const FormatUnderTest kJxlFormat;
extern const FormatUnderTest kRawFormat;

}  // namespace zuzuviz::fuzzing

#endif
