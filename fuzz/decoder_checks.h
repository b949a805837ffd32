// What every fuzz target of the tool's decoders asks of a file, whatever
// its format: the decode the tool runs (and, when the file is damaged, the
// one --accept-damaged runs), the picture it leaves, and the files written
// from that picture.
#ifndef ZUZUVIZ_FUZZ_DECODER_CHECKS_H
#define ZUZUVIZ_FUZZ_DECODER_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::fuzzing {

// Small enough that the search never waits on a damaged file of a few
// bytes that declares, and so decodes, a large picture; large enough for
// every layout.  A declared size above it takes the road a real run takes
// for a file over --max-pixels.
constexpr std::uint64_t kDecoderPixelLimit = std::uint64_t{1} << 18;
// Pictures up to this many pixels are also written and read back: encoding
// is the slow part, and its rows do not change with the size.
constexpr std::uint64_t kWrittenPixelLimit = std::uint64_t{1} << 16;

using Decoder = codecs::DecodeResult (*)(const std::uint8_t* data, std::size_t size,
                                         const codecs::DecodeOptions& options, codecs::Picture& picture);
// Writes the picture as the tool writes that format with its default
// settings; false, with the reason in `error`, when it cannot.  An empty
// file says the format cannot hold this picture (a GIF of more than 256
// colours); a format the tool only reads has no encoder (null).
using Encoder = bool (*)(const codecs::Picture& picture, std::vector<std::uint8_t>& file, std::string& error);
// Whether a file of the format read back holds the very samples written.
using HoldsSamples = bool (*)(const codecs::Picture& readBack);

struct FormatUnderTest {
    const char* target;  // the fuzz target's name, for broken promises
    Decoder decode;
    bool readsDamaged;  // whether --accept-damaged changes what it reads
    Encoder encode;
    HoldsSamples lossless;
};

// Decodes the file as the tool does with `options` (again with
// acceptDamaged when it is refused as damaged and the format reads damaged
// files), and on success checks the picture, turns it upright, writes it
// in its own format and as PNG and reads both back.  A broken promise
// stops the run.
//
// The promises:
// - a refusal leaves the picture without pixels; a file read strictly
//   has no damage, one read only with acceptDamaged says what was wrong;
// - a picture read lies within the pixel limit, and every one of its
//   samples is written by the decoder (a second decode into a buffer that
//   holds other bytes gives the same samples, and so does a third after
//   other pictures have been written and read and the heap holds their
//   bytes);
// - reducing 16 bits on reading gives the 16-bit picture reduced;
// - once turned upright its EXIF says orientation 1;
// - it is written in its own format and as PNG (up to kWrittenPixelLimit
//   pixels), each of which reads back at its size, upright, with the
//   samples where the format is lossless.
void CheckDecoding(const FormatUnderTest& format, const std::uint8_t* data, std::size_t size,
                   codecs::DecodeOptions options);

// The tool's PNG output of a picture, for the targets' encoders.
bool EncodePngFile(const codecs::Picture& picture, std::vector<std::uint8_t>& file, std::string& error);

}  // namespace zuzuviz::fuzzing

#endif
