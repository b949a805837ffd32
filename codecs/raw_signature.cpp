#include <cstring>

#include "codecs/raw_codec.h"
#include "codecs/tiff_codec.h"

namespace zuzuviz::codecs {
namespace {

constexpr std::uint16_t kTagPhotometric = 262;
constexpr std::uint16_t kTagSubIfds = 330;
constexpr std::uint16_t kTagDngVersion = 50706;
constexpr std::uint16_t kPhotometricCfa = 32803;
constexpr std::uint16_t kPhotometricLinearRaw = 34892;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeIfd = 13;
// A camera's first directory has a few dozen entries and a few
// sub-directories; a walk never looks further.
constexpr std::uint32_t kLargestEntryCount = 1024;
constexpr std::uint32_t kLargestSubIfds = 8;

class TiffWalk {
  public:
    TiffWalk(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), little_(data[0] == 'I') {}

    std::uint16_t Short(std::size_t at) const {
        if (at + 2 > size_) return 0;
        return little_ ? static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8)
                       : static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1]);
    }
    std::uint32_t Long(std::size_t at) const {
        if (at + 4 > size_) return 0;
        const std::uint32_t b0 = data_[at], b1 = data_[at + 1], b2 = data_[at + 2], b3 = data_[at + 3];
        return little_ ? b0 | b1 << 8 | b2 << 16 | b3 << 24 : b0 << 24 | b1 << 16 | b2 << 8 | b3;
    }

    // Whether the directory at `offset` holds sensor data; its
    // sub-directories are looked at while `depth` allows.
    bool HoldsSensorData(std::uint32_t offset, int depth) const {
        if (offset < 8 || offset >= size_) return false;
        const std::uint32_t entries = Short(offset);
        if (entries > kLargestEntryCount) return false;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::size_t entry = offset + 2 + std::size_t{i} * 12;
            if (entry + 12 > size_) return false;
            const std::uint16_t tag = Short(entry);
            const std::uint16_t type = Short(entry + 2);
            const std::uint32_t count = Long(entry + 4);
            if (tag == kTagDngVersion) return true;
            if (tag == kTagPhotometric && type == kTypeShort) {
                const std::uint16_t photometric = Short(entry + 8);
                if (photometric == kPhotometricCfa || photometric == kPhotometricLinearRaw) return true;
            }
            if (tag == kTagSubIfds && depth > 0 && (type == kTypeLong || type == kTypeIfd) && count > 0) {
                const std::uint32_t subIfds = count < kLargestSubIfds ? count : kLargestSubIfds;
                const std::uint32_t list = count == 1 ? static_cast<std::uint32_t>(entry + 8) : Long(entry + 8);
                for (std::uint32_t s = 0; s < subIfds; ++s) {
                    if (HoldsSensorData(Long(std::size_t{list} + 4 * s), depth - 1)) return true;
                }
            }
        }
        return false;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool little_;
};

bool StartsWith(const std::uint8_t* data, std::size_t size, std::size_t at, const char* text, std::size_t length) {
    return size >= at + length && std::memcmp(data + at, text, length) == 0;
}

}  // namespace

bool LooksLikeRaw(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 16) return false;
    if (StartsWith(data, size, 0, "IIRO", 4) || StartsWith(data, size, 0, "IIRS", 4) ||
        StartsWith(data, size, 0, "MMOR", 4) || StartsWith(data, size, 0, "IIU\0", 4) ||
        StartsWith(data, size, 0, "FUJIFILMCCD-RAW", 15) || StartsWith(data, size, 0, "\0MRM", 4) ||
        StartsWith(data, size, 0, "FOVb", 4) || StartsWith(data, size, 4, "ftypcrx ", 8) ||
        StartsWith(data, size, 6, "HEAPCCDR", 8)) {
        return true;
    }
    if (!LooksLikeTiff(data, size)) return false;
    if (StartsWith(data, size, 8, "CR\x02", 3)) return true;
    const TiffWalk walk(data, size);
    if (walk.Short(2) != 42) return false;  // BigTIFF holds no camera's files
    return walk.HoldsSensorData(walk.Long(4), 1);
}

}  // namespace zuzuviz::codecs
