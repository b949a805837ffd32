// The chunks that carry an ICC profile ("ICCP") and EXIF data ("EXIF") in a
// WebP file: read from an input through libwebp's demuxer, added to an
// output through its muxer.
#ifndef ZUZUVIZ_CODECS_WEBP_CHUNKS_H
#define ZUZUVIZ_CODECS_WEBP_CHUNKS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuzuviz::codecs {

struct WebpMetadata {
    std::vector<std::uint8_t> iccProfile;
    std::vector<std::uint8_t> exif;  // from its TIFF header on
};

// Nothing for files the demuxer cannot parse.  EXIF data that some writers
// start with JPEG's "Exif\0\0" has it taken off.
WebpMetadata ReadWebpMetadata(const std::uint8_t* data, std::size_t size);

// Replaces `webp` by the file with the metadata's chunks added (an empty
// part is left out).  False when the muxer refuses or memory runs out;
// `webp` is then unchanged.
bool AddWebpMetadata(std::vector<std::uint8_t>& webp, const WebpMetadata& metadata);

}  // namespace zuzuviz::codecs

#endif
