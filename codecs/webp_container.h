// A WebP file's RIFF container checked chunk by chunk before its picture is
// decoded: sizes that agree with each other and with the file, padding,
// one image, and for the extended form the header's flags against the
// chunks it announces and the profile ahead of the image.  libwebp reads
// past most of these faults; the tool names them as damage.
#ifndef ZUZUVIZ_CODECS_WEBP_CONTAINER_H
#define ZUZUVIZ_CODECS_WEBP_CONTAINER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuzuviz::codecs {

struct WebpContainer {
    // One entry a fault, in the order found; empty for a sound container.
    std::vector<std::string> faults;
    // Whether the file holds an ICCP or EXIF chunk at all, sound or not.
    bool holdsProfile = false;
    bool holdsExif = false;
};

// `data` starts with "RIFF" and has "WEBP" at byte 8.
WebpContainer CheckWebpContainer(const std::uint8_t* data, std::size_t size);

}  // namespace zuzuviz::codecs

#endif
