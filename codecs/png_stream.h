// A PNG file's chunks walked before it is decoded: whether the file ends
// inside a chunk or before IEND, and whether its image data could ever
// inflate to the rows its header declares.  A few bytes that declare a
// huge picture are refused here, before anything is allocated.
#ifndef ZUZUVIZ_CODECS_PNG_STREAM_H
#define ZUZUVIZ_CODECS_PNG_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuzuviz::codecs {

struct PngChunks {
    std::uint64_t imageDataBytes = 0;  // the IDAT chunks' data, as far as the file holds it
    bool reachesEnd = false;           // an IEND chunk was found
    // Where the chunk that the file cuts short starts; 0 when none is.
    std::size_t cutChunkAt = 0;
};

// Walks the chunks after the 8-byte signature.
PngChunks WalkPngChunks(const std::uint8_t* data, std::size_t size);

// The filtered image data the header's sizes need, every pass of an
// interlaced picture counted (a row is a filter byte and its samples).
std::uint64_t PngRawImageBytes(std::uint32_t width, std::uint32_t height, unsigned bitDepth, unsigned colourType,
                               bool interlaced);

// Whether `compressed` bytes of deflate data can inflate to `raw` bytes:
// deflate gives at most 1032 bytes a byte (a 258-byte match in two bits).
bool DeflateCanHold(std::uint64_t compressed, std::uint64_t raw);

// A copy of a PNG file that ends inside a chunk, that chunk cut to what
// arrived and an IEND chunk added, for a decoder that ignores checksums to
// read what the file holds.  The file itself when no chunk is cut.
std::vector<std::uint8_t> ClosedPngCopy(const std::uint8_t* data, std::size_t size, const PngChunks& chunks);

}  // namespace zuzuviz::codecs

#endif
