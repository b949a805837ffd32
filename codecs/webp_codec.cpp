#include "codecs/webp_codec.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "codecs/exif_metadata.h"
#include "codecs/icc_profile.h"
#include "codecs/jpeg_codec.h"
#include "codecs/picture_channels.h"
#include "codecs/picture_depth.h"
#include "codecs/webp_chunks.h"
#include "codecs/webp_container.h"

namespace zuzuviz::codecs {
namespace {

// The lossless effort: libwebp's presets run 0 (fastest) to 9 (smallest).
constexpr int kLosslessLevel = 6;

const char* DecodeStatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OK:
            return "decoded";
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_INVALID_PARAM:
            return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "unsupported feature";
        case VP8_STATUS_SUSPENDED:
            return "decoding suspended";
        case VP8_STATUS_USER_ABORT:
            return "decoding aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "the data ends early";
    }
    return "unknown decoder status";
}

const char* EncodeErrorText(WebPEncodingError error) {
    switch (error) {
        case VP8_ENC_OK:
            return "encoded";
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_ENC_ERROR_NULL_PARAMETER:
            return "a missing parameter";
        case VP8_ENC_ERROR_INVALID_CONFIGURATION:
            return "an invalid configuration";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "a size WebP cannot hold";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
            return "the first partition passes 512 KiB: lower --quality";
        case VP8_ENC_ERROR_PARTITION_OVERFLOW:
            return "a partition passes 16 MiB: lower --quality";
        case VP8_ENC_ERROR_BAD_WRITE:
            return "the output could not be written";
        case VP8_ENC_ERROR_FILE_TOO_BIG:
            return "the file would pass 4 GiB";
        case VP8_ENC_ERROR_USER_ABORT:
            return "encoding aborted";
        case VP8_ENC_ERROR_LAST:
            break;
    }
    return "unknown encoder error";
}

struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct WriterClear {
    void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};

// The picture in the only form WebP holds: 8-bit RGB or RGBA, in
// `scratch` where it is not so already.
DecodeResult EightBitColour(const Picture& picture, Picture& scratch, const Picture*& source) {
    source = &picture;
    if (picture.BitsPerSample() == 16) {
        DecodeResult result = ReducedCopy(picture, scratch);
        if (!result.ok()) return result;
        source = &scratch;
    }
    if (source->ColourChannels() == 1) {
        Picture colour;
        DecodeResult result = ConvertChannels(*source, source->HasAlpha() ? 4 : 3, colour);
        if (!result.ok()) return result;
        scratch = std::move(colour);
        source = &scratch;
    }
    return DecodeResult();
}

}  // namespace

bool LooksLikeWebp(const std::uint8_t* data, std::size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

DecodeResult DecodeWebp(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    if (data == nullptr || !LooksLikeWebp(data, size)) return DecodeFailure(DecodeStatus::NotAnImage);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return DecodeFailure(DecodeStatus::OutOfMemory, "libwebp's version differs");
    VP8StatusCode status = WebPGetFeatures(data, size, &config.input);
    if (status != VP8_STATUS_OK) return DecodeFailure(DecodeStatus::Damaged, DecodeStatusText(status));
    const WebPBitstreamFeatures& features = config.input;
    if (features.has_animation) return DecodeFailure(DecodeStatus::UnsupportedLayout, "animated WebP");
    if (features.width <= 0 || features.height <= 0) return DecodeFailure(DecodeStatus::Damaged, "no pixels");
    const WebpContainer container = CheckWebpContainer(data, size);
    if (!container.faults.empty() && !options.acceptDamaged) {
        return DecodeFailure(DecodeStatus::Damaged, container.faults.front());
    }
    const auto width = static_cast<std::uint32_t>(features.width);
    const auto height = static_cast<std::uint32_t>(features.height);
    DecodeResult result = CheckPixelLimit(width, height, options);
    if (!result.ok()) return result;
    const bool alpha = features.has_alpha != 0;
    const bool lossless = features.format == 2;  // 0 mixed, 1 lossy, 2 lossless
    // A lossless file of one colour takes no bits a pixel: its size alone
    // says what it may cost.
    result =
        CheckDataPaysForPicture(width, height, alpha ? 4 : 3, size, lossless ? "lossless data" : "WebP data", options);
    if (!result.ok()) return result;
    // The rows' pages are taken as libwebp writes them, so a file that
    // fails part way costs the rows it held.
    result = picture.Allocate(width, height, alpha ? 4 : 3, 8);
    if (!result.ok()) return result;

    // Straight into the picture's rows; a side of at most 16383 pixels
    // keeps the stride well inside an int.
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = picture.Data();
    config.output.u.RGBA.stride = static_cast<int>(picture.Stride());
    config.output.u.RGBA.size = picture.ByteCount();
    status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        picture.Clear();
        return DecodeFailure(status == VP8_STATUS_OUT_OF_MEMORY ? DecodeStatus::OutOfMemory : DecodeStatus::Damaged,
                             DecodeStatusText(status));
    }

    PictureInfo& info = picture.info;
    info.sourceFormat = FileFormat::Webp;
    info.layout = alpha ? PixelLayout::Rgba : PixelLayout::Rgb;
    info.bitDepth = 8;
    info.webpLossless = lossless;
    WebpMetadata metadata = ReadWebpMetadata(data, size);
    info.iccProfile = std::move(metadata.iccProfile);
    info.exif = std::move(metadata.exif);
    info.damage = container.faults;
    if (!container.faults.empty() && container.holdsProfile && info.iccProfile.empty()) {
        info.damage.emplace_back("its ICC profile is dropped");
    }
    if (!container.faults.empty() && container.holdsExif && info.exif.empty()) {
        info.damage.emplace_back("its EXIF data is dropped");
    }
    return DecodeResult();
}

EncodeStatus EncodeWebp(const Picture& picture, const WebpSettings& settings, std::vector<std::uint8_t>& webp,
                        std::string& error, std::vector<std::string>* notes) {
    webp.clear();
    error.clear();
    if (settings.quality < 0 || settings.quality > 100) return EncodeStatus::BadOption;
    if (picture.Empty()) return EncodeStatus::NoImage;
    if (picture.Width() > kWebpLargestSide || picture.Height() > kWebpLargestSide) {
        error = "WebP files hold at most 16383 x 16383 pixels";
        return EncodeStatus::Failed;
    }
    Picture scratch;
    const Picture* source = nullptr;
    if (!EightBitColour(picture, scratch, source).ok()) return EncodeStatus::OutOfMemory;
    if (picture.BitsPerSample() == 16 && notes != nullptr) {
        notes->push_back("reduced to 8 bits a sample, rounding: WebP holds no more");
    }

    const PictureInfo& info = picture.info;
    const bool lossless =
        settings.kind == WebpKind::Lossless || (settings.kind == WebpKind::Default && settings.quality == 0 &&
                                                info.sourceFormat == FileFormat::Webp && info.webpLossless);
    WebPConfig config;
    if (!WebPConfigInit(&config)) return EncodeStatus::Failed;
    config.quality = static_cast<float>(settings.quality == 0 ? kJpegDefaultQuality : settings.quality);
    if (lossless) {
        WebPConfigLosslessPreset(&config, kLosslessLevel);
        config.exact = 1;
    }

    WebPPicture frame;
    if (!WebPPictureInit(&frame)) return EncodeStatus::Failed;
    std::unique_ptr<WebPPicture, PictureFree> ownedFrame(&frame);
    frame.use_argb = lossless ? 1 : 0;
    frame.width = static_cast<int>(source->Width());
    frame.height = static_cast<int>(source->Height());
    const int stride = static_cast<int>(source->Stride());
    const int imported = source->HasAlpha() ? WebPPictureImportRGBA(&frame, source->Data(), stride)
                                            : WebPPictureImportRGB(&frame, source->Data(), stride);
    if (!imported) return EncodeStatus::OutOfMemory;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    std::unique_ptr<WebPMemoryWriter, WriterClear> ownedWriter(&writer);
    frame.writer = WebPMemoryWrite;
    frame.custom_ptr = &writer;
    if (!WebPEncode(&config, &frame)) {
        if (frame.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ||
            frame.error_code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY) {
            return EncodeStatus::OutOfMemory;
        }
        error = EncodeErrorText(frame.error_code);
        return EncodeStatus::Failed;
    }

    WebpMetadata metadata;
    if (IccProfileFits(info.iccProfile, false)) metadata.iccProfile = info.iccProfile;
    try {
        // The EXIF data says the written picture's own size.
        if (IsTiffHeaded(info.exif)) metadata.exif = ExifForOutput(picture);
        webp.assign(writer.mem, writer.mem + writer.size);
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }
    if (!AddWebpMetadata(webp, metadata)) {
        webp.clear();
        error = "the ICC profile or EXIF data could not be added";
        return EncodeStatus::Failed;
    }
    return EncodeStatus::Ok;
}

}  // namespace zuzuviz::codecs
