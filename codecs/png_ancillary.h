// The ancillary chunks of a PNG file that libspng set aside as invalid or
// out of place: it drops them without a word, so the file's own chunks
// are counted and set against what the decoder kept.
#ifndef ZUZUVIZ_CODECS_PNG_ANCILLARY_H
#define ZUZUVIZ_CODECS_PNG_ANCILLARY_H

#include <spng.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuzuviz::codecs {

// One line for each kind of chunk dropped, once `context` has read the
// file `data` through to IEND; empty when it kept them all.
std::vector<std::string> DroppedPngChunks(spng_ctx* context, const std::uint8_t* data, std::size_t size);

}  // namespace zuzuviz::codecs

#endif
