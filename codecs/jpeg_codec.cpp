#include "codecs/jpeg_codec.h"

#include <turbojpeg.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "codecs/exif_metadata.h"
#include "codecs/icc_profile.h"
#include "codecs/jpeg_markers.h"
#include "codecs/output_plan.h"
#include "codecs/picture_channels.h"
#include "codecs/picture_compose.h"
#include "codecs/picture_depth.h"

namespace zuzuviz::codecs {
namespace {

struct HandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

struct HeapDeleter {
    void operator()(std::uint8_t* buffer) const { std::free(buffer); }
};

// The most a JPEG frame header can declare.
constexpr std::uint32_t kLargestSide = 65535;

int TurboSubsampling(JpegSubsampling setting, int source) {
    switch (setting) {
        case JpegSubsampling::Yuv444:
            return TJSAMP_444;
        case JpegSubsampling::Yuv422:
            return TJSAMP_422;
        case JpegSubsampling::Yuv420:
            return TJSAMP_420;
        case JpegSubsampling::Default:
            break;
    }
    return source >= 0 && source != TJSAMP_GRAY ? source : TJSAMP_420;
}

}  // namespace

EncodeStatus EncodeJpeg(const Picture& picture, const JpegSettings& settings, std::vector<std::uint8_t>& jpeg,
                        std::string& error) {
    jpeg.clear();
    ByteBuffer stream;
    const EncodeStatus status = EncodeJpeg(picture, settings, stream, error);
    if (status != EncodeStatus::Ok) return status;
    try {
        jpeg.assign(stream.data(), stream.data() + stream.size());
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }
    return EncodeStatus::Ok;
}

EncodeStatus EncodeJpeg(const Picture& picture, const JpegSettings& settings, ByteBuffer& jpeg, std::string& error) {
    jpeg.clear();
    error.clear();
    if (settings.quality < 0 || settings.quality > 100) return EncodeStatus::BadOption;
    if (picture.Empty()) return EncodeStatus::NoImage;
    if (picture.Width() > kLargestSide || picture.Height() > kLargestSide) {
        error = "JPEG files hold at most 65535 x 65535 pixels";
        return EncodeStatus::Failed;
    }

    // Eight bits, then alpha laid onto white: the only form JPEG holds.
    // An alpha that only marks pixels the file skipped is dropped instead,
    // so that they show their colour.
    const Picture* source = &picture;
    Picture reduced;
    Picture flattened;
    if (source->BitsPerSample() == 16) {
        if (!ReducedCopy(*source, reduced).ok()) return EncodeStatus::OutOfMemory;
        source = &reduced;
    }
    if (source->HasAlpha()) {
        const DecodeResult opaque = picture.info.alphaMarksSkippedPixels
                                        ? ConvertChannels(*source, source->ColourChannels(), flattened)
                                        : FlattenOnto(*source, Rgb8{255, 255, 255}, flattened);
        if (!opaque.ok()) return EncodeStatus::OutOfMemory;
        source = &flattened;
    }

    FormatCapabilities capabilities;
    capabilities.alpha = false;
    capabilities.palette = false;
    capabilities.paletteAlpha = false;
    capabilities.lowBitDepths = false;
    capabilities.sixteenBit = false;
    OutputPlan plan;
    try {
        plan = PlanOutput(*source, capabilities);
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }
    // Equal red, green and blue give back the same value as luminance.
    const bool grey = plan.layout == PixelLayout::Grey;
    const int subsampling = grey ? TJSAMP_GRAY : TurboSubsampling(settings.subsampling, picture.info.jpegSubsampling);
    const int quality = settings.quality == 0 ? kJpegDefaultQuality : settings.quality;
    const int flags = settings.progressive ? TJFLAG_PROGRESSIVE : 0;
    const int pixelFormat = source->Channels() == 1 ? TJPF_GRAY : TJPF_RGB;

    Handle handle(tjInitCompress());
    if (!handle) return EncodeStatus::OutOfMemory;
    // Room for the largest stream the picture can give, so that TurboJPEG
    // writes into the buffer instead of a block of its own; only the pages
    // it writes are backed.
    const unsigned long bound =
        tjBufSize(static_cast<int>(source->Width()), static_cast<int>(source->Height()), subsampling);
    if (bound == static_cast<unsigned long>(-1)) {
        error = tjGetErrorStr2(handle.get());
        return EncodeStatus::Failed;
    }
    try {
        jpeg.resize(bound);
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }
    unsigned char* compressed = jpeg.data();
    unsigned long compressedBytes = bound;
    if (tjCompress2(handle.get(), source->Data(), static_cast<int>(source->Width()), static_cast<int>(source->Stride()),
                    static_cast<int>(source->Height()), pixelFormat, &compressed, &compressedBytes, subsampling,
                    quality, flags | TJFLAG_NOREALLOC) != 0) {
        error = tjGetErrorStr2(handle.get());
        jpeg.clear();
        return EncodeStatus::Failed;
    }
    jpeg.resize(compressedBytes);

    JpegMetadata metadata;
    try {
        metadata.exif = ExifForOutput(picture);
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }
    metadata.resolution = picture.info.resolution;
    if (IccProfileFits(picture.info.iccProfile, grey)) metadata.iccProfile = picture.info.iccProfile;
    // Nothing to splice in: the stream as TurboJPEG wrote it.
    if (metadata.exif.empty() && metadata.iccProfile.empty() && !metadata.resolution.known()) {
        return EncodeStatus::Ok;
    }
    std::size_t outputBytes = 0;
    std::unique_ptr<std::uint8_t, HeapDeleter> output(
        WriteJpegWithMetadata(jpeg.data(), jpeg.size(), metadata, &outputBytes));
    if (!output) return EncodeStatus::OutOfMemory;
    try {
        jpeg.assign(output.get(), outputBytes);
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }
    return EncodeStatus::Ok;
}

}  // namespace zuzuviz::codecs
