// The HEIF and AVIF signature: the brands of the file type box, read here
// without libheif so that such a file is named by the tool itself.
#include <algorithm>
#include <cstring>

#include "codecs/heif_codec.h"

namespace zuzuviz::codecs {
namespace {

// An ftyp box names a major brand, a version and the compatible brands.
constexpr std::size_t kFtypHeaderBytes = 16;
constexpr std::size_t kLargestFtyp = 4096;

bool IsBrand(const std::uint8_t* brand, const char* const* names) {
    for (; *names != nullptr; ++names) {
        if (std::memcmp(brand, *names, 4) == 0) return true;
    }
    return false;
}

struct FtypBrands {
    bool heif = false;  // a brand of HEVC pictures or of HEIF itself
    bool hevc = false;
    bool avif = false;
};

FtypBrands ReadBrands(const std::uint8_t* data, std::size_t size) {
    static const char* const kHevc[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", nullptr};
    static const char* const kAvif[] = {"avif", "avis", nullptr};
    static const char* const kHeif[] = {"mif1", "msf1", "mif2", nullptr};
    FtypBrands brands;
    if (data == nullptr || size < kFtypHeaderBytes || std::memcmp(data + 4, "ftyp", 4) != 0) return brands;
    const std::size_t box = static_cast<std::size_t>(data[0]) << 24 | static_cast<std::size_t>(data[1]) << 16 |
                            static_cast<std::size_t>(data[2]) << 8 | data[3];
    const std::size_t end = std::min({box, size, kLargestFtyp});
    for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // the version follows the major brand
        const std::uint8_t* brand = data + at;
        brands.hevc = brands.hevc || IsBrand(brand, kHevc);
        brands.avif = brands.avif || IsBrand(brand, kAvif);
        brands.heif = brands.heif || IsBrand(brand, kHeif) || IsBrand(brand, kHevc) || IsBrand(brand, kAvif);
    }
    return brands;
}

}  // namespace

std::optional<FileFormat> HeifFormatOf(const std::uint8_t* data, std::size_t size) {
    const FtypBrands brands = ReadBrands(data, size);
    if (!brands.heif) return std::nullopt;
    return brands.avif && !brands.hevc ? FileFormat::Avif : FileFormat::Heif;
}

}  // namespace zuzuviz::codecs
