#include "codecs/jpeg_codec.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "codecs/icc_profile.h"
#include "codecs/jpeg_markers.h"
#include "codecs/output_plan.h"

namespace zuzuviz::codecs {
namespace {

struct HandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

struct TurboBufferDeleter {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

constexpr std::uint8_t kJpegSignature[3] = {0xFF, 0xD8, 0xFF};

int TurboSubsampling(std::int32_t setting, int source) {
    switch (setting) {
        case kJpegSubsampling444: return TJSAMP_444;
        case kJpegSubsampling422: return TJSAMP_422;
        case kJpegSubsampling420: return TJSAMP_420;
        default: return source >= 0 && source != TJSAMP_GRAY ? source : TJSAMP_420;
    }
}

// The picture's rows with alpha laid onto white, for a format without alpha.
std::vector<std::uint8_t> FlattenOntoWhite(Picture& picture, std::uint32_t stride) {
    const std::int32_t width = picture.GetWidth();
    const std::int32_t height = picture.GetHeight();
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    const std::uint8_t* alpha = picture.extras.alpha.data();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = picture.GetRow(y);
        std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            const unsigned a = *alpha++;
            for (int c = 0; c < 3; ++c) {
                *out++ = static_cast<std::uint8_t>((*pixel++ * a + 255u * (255u - a) + 127u) / 255u);
            }
        }
    }
    return rows;
}

}  // namespace

DecodeResult DecodeJpeg(const std::uint8_t* data, std::size_t size, Picture& picture) {
    picture.Free();
    picture.extras = PictureExtras();
    if (size < sizeof kJpegSignature || data[0] != kJpegSignature[0] ||
        data[1] != kJpegSignature[1] || data[2] != kJpegSignature[2]) {
        return DecodeFailure(DecodeStatus::NotAnImage);
    }
    Handle handle(tjInitDecompress());
    if (!handle) return DecodeFailure(DecodeStatus::OutOfMemory);
    int width = 0;
    int height = 0;
    int subsampling = -1;
    int colourSpace = -1;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourSpace) != 0) {
        return DecodeFailure(DecodeStatus::Damaged, tjGetErrorStr2(handle.get()));
    }
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, "CMYK JPEG");
    }
    if (width <= 0 || height <= 0) return DecodeFailure(DecodeStatus::Damaged, "no pixels");
    DecodeResult result =
        AllocatePixels(picture, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!result.ok()) return result;

    // Straight into the DIB's rows: blue-green-red, bottom row first.
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), picture.GetBits(),
                      width, static_cast<int>(picture.GetRowStride()), height, TJPF_BGR,
                      TJFLAG_BOTTOMUP) != 0 &&
        tjGetErrorCode(handle.get()) == TJERR_FATAL) {
        picture.Free();
        return DecodeFailure(DecodeStatus::Damaged, tjGetErrorStr2(handle.get()));
    }

    PictureExtras& extras = picture.extras;
    extras.sourceFormat = FileFormat::Jpeg;
    extras.layout = colourSpace == TJCS_GRAY ? PixelLayout::Grey : PixelLayout::Rgb;
    extras.jpegSubsampling = subsampling;
    JpegMetadata metadata = ReadJpegMetadata(data, size);
    extras.exif = std::move(metadata.exif);
    extras.iccProfile = std::move(metadata.iccProfile);
    return DecodeResult();
}

int JpegImage::EncodeToMemory(std::uint8_t** buffer, std::uint32_t* size, std::int32_t option1,
                              std::int32_t option2, std::int32_t option3) {
    lastError_.clear();
    if (option1 < 0 || option1 > 100 || option2 < kJpegSubsamplingDefault ||
        option2 > kJpegSubsampling420 || (option3 & ~kJpegProgressive) != 0) {
        return kEncodeBadOption;
    }
    const std::int32_t width = GetWidth();
    const std::int32_t height = GetHeight();
    if (GetBitCount() != 24 || width <= 0 || height <= 0) return kEncodeNoImage;
    const bool hasAlpha = !extras.alpha.empty();
    if (hasAlpha && extras.alpha.size() != static_cast<std::size_t>(width) * height) {
        return kEncodeNoImage;
    }

    FormatCapabilities capabilities;
    capabilities.alpha = false;
    capabilities.palette = false;
    capabilities.paletteAlpha = false;
    capabilities.lowBitDepths = false;
    const OutputPlan plan = PlanOutput(*this, capabilities);
    // Equal red, green and blue give back the same value as luminance.
    const bool grey = plan.layout == PixelLayout::Grey;
    const int subsampling = grey ? TJSAMP_GRAY : TurboSubsampling(option2, extras.jpegSubsampling);
    const int quality = option1 == 0 ? kJpegDefaultQuality : option1;
    const int flags = TJFLAG_BOTTOMUP | ((option3 & kJpegProgressive) != 0 ? TJFLAG_PROGRESSIVE : 0);

    std::vector<std::uint8_t> flattened;
    const std::uint8_t* rows = GetBits();
    const std::uint32_t stride = GetRowStride();
    if (hasAlpha) {
        try {
            flattened = FlattenOntoWhite(*this, stride);
        } catch (const std::bad_alloc&) {
            return kEncodeOutOfMemory;
        }
        rows = flattened.data();
    }

    Handle handle(tjInitCompress());
    if (!handle) return kEncodeOutOfMemory;
    unsigned char* compressed = nullptr;
    unsigned long compressedBytes = 0;
    const int failed = tjCompress2(handle.get(), rows, width, static_cast<int>(stride), height,
                                   TJPF_BGR, &compressed, &compressedBytes, subsampling, quality,
                                   flags);
    std::unique_ptr<unsigned char, TurboBufferDeleter> owned(compressed);
    if (failed != 0) {
        lastError_ = tjGetErrorStr2(handle.get());
        return kEncodeFailed;
    }

    JpegMetadata metadata;
    metadata.exif = extras.exif;
    if (IccProfileFits(extras.iccProfile, grey)) metadata.iccProfile = extras.iccProfile;
    std::size_t outputBytes = 0;
    std::uint8_t* output = WriteJpegWithMetadata(compressed, compressedBytes, metadata, &outputBytes);
    if (output == nullptr) return kEncodeOutOfMemory;
    if (outputBytes > UINT32_MAX) {
        std::free(output);
        lastError_ = "encoded file larger than 4 GiB";
        return kEncodeFailed;
    }
    *buffer = output;
    *size = static_cast<std::uint32_t>(outputBytes);
    return kEncodeOk;
}

}  // namespace zuzuviz::codecs
