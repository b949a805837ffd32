#include <cstring>
#include <new>

#include "codecs/exif_metadata.h"
#include "codecs/heif_codec.h"
#include "codecs/heif_status.h"
#include "codecs/icc_profile.h"
#include "codecs/jpeg_codec.h"
#include "codecs/picture_channels.h"

namespace zuzuviz::codecs {
namespace {

struct EncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct EncodingOptionsFree {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

heif_error WriteToVector(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(userdata);
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
    }
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "written"};
}

// The picture's samples in a libheif image of `bits` (8, 10 or 12) per sample.
bool FillImage(const Picture& picture, unsigned bits, heif_image* image) {
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    if (plane == nullptr) return false;
    const std::size_t samples = std::size_t{picture.Width()} * picture.Channels();
    const std::uint32_t max = (1u << bits) - 1u;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        std::uint8_t* out = plane + static_cast<std::size_t>(y) * stride;
        if (bits == 8 && picture.BitsPerSample() == 8) {
            std::memcpy(out, picture.Row(y), samples);
            continue;
        }
        for (std::size_t i = 0; i < samples; ++i) {
            const std::uint32_t value = picture.BitsPerSample() == 16 ? picture.Row16(y)[i] : picture.Row(y)[i];
            const std::uint32_t from = picture.MaxSample();
            const auto scaled = static_cast<std::uint16_t>((value * max + from / 2) / from);
            if (bits == 8) {
                out[i] = static_cast<std::uint8_t>(scaled);
            } else {
                std::memcpy(out + 2 * i, &scaled, 2);  // host order, as the chroma says
            }
        }
    }
    return true;
}

// Lossless samples go in as the planes of the identity matrix (Y from
// green, Cb from blue, Cr from red), so that libheif has nothing to
// convert and nothing to round.
bool FillIdentityPlanes(const Picture& picture, unsigned bits, heif_image* image) {
    const int width = static_cast<int>(picture.Width());
    const int height = static_cast<int>(picture.Height());
    static const heif_channel kPlanes[4] = {heif_channel_Cr, heif_channel_Y, heif_channel_Cb, heif_channel_Alpha};
    const unsigned channels = picture.Channels();
    const std::uint32_t max = (1u << bits) - 1u;
    const std::uint32_t from = picture.MaxSample();
    for (unsigned c = 0; c < channels; ++c) {
        if (heif_image_add_plane(image, kPlanes[c], width, height, static_cast<int>(bits)).code != heif_error_Ok) {
            return false;
        }
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, kPlanes[c], &stride);
        if (plane == nullptr) return false;
        for (std::uint32_t y = 0; y < picture.Height(); ++y) {
            std::uint8_t* out = plane + static_cast<std::size_t>(y) * stride;
            for (std::uint32_t x = 0; x < picture.Width(); ++x) {
                const std::size_t i = std::size_t{x} * channels + c;
                const std::uint32_t value = picture.BitsPerSample() == 16 ? picture.Row16(y)[i] : picture.Row(y)[i];
                const auto scaled =
                    static_cast<std::uint16_t>(bits == 8 && from == 255 ? value : (value * max + from / 2) / from);
                if (bits == 8) {
                    out[x] = static_cast<std::uint8_t>(scaled);
                } else {
                    std::memcpy(out + 2 * x, &scaled, 2);
                }
            }
        }
    }
    return true;
}

heif_chroma ChromaOf(bool alpha, unsigned bits) {
    const bool little = HostIsLittleEndian();
    if (bits == 8) return alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    if (alpha) return little ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBBAA_BE;
    return little ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RRGGBB_BE;
}

EncodeStatus Refused(const heif_error& failure, std::string& error) {
    if (failure.code == heif_error_Memory_allocation_error) return EncodeStatus::OutOfMemory;
    error = failure.message != nullptr ? failure.message : "libheif failed";
    return EncodeStatus::Failed;
}

}  // namespace

EncodeStatus EncodeHeif(const Picture& picture, const HeifSettings& settings, std::vector<std::uint8_t>& heif,
                        std::string& error) {
    heif.clear();
    error.clear();
    if (settings.quality < 0 || settings.quality > 100) return EncodeStatus::BadOption;
    if (settings.container != FileFormat::Heif && settings.container != FileFormat::Avif)
        return EncodeStatus::BadOption;
    const bool avif = settings.container == FileFormat::Avif;
    if (settings.bitDepth != 0 && settings.bitDepth != 8 && settings.bitDepth != (avif ? 12u : 10u)) {
        // The AV1 encoder of libheif 1.15 with libaom 3.6 aborts the process
        // on 10-bit input (lossy) or crashes (lossless); 12 bits work.
        if (avif && settings.bitDepth == 10) {
            error = "10-bit AVIF is not written: the AV1 encoder fails on it; use --heif-bit-depth 12 or 8";
            return EncodeStatus::Failed;
        }
        return EncodeStatus::BadOption;
    }
    if (picture.Empty()) return EncodeStatus::NoImage;
    if (picture.Width() > INT32_MAX / 8 || picture.Height() > INT32_MAX / 8) {
        error = "the picture is too large for libheif";
        return EncodeStatus::Failed;
    }
    Picture colour;
    const Picture* source = &picture;
    if (picture.ColourChannels() == 1) {
        if (!ConvertChannels(picture, picture.HasAlpha() ? 4 : 3, colour).ok()) return EncodeStatus::OutOfMemory;
        source = &colour;
    }
    const unsigned deep = avif ? 12 : 10;
    const unsigned bits = settings.bitDepth != 0 ? settings.bitDepth : (picture.BitsPerSample() == 16 ? deep : 8);
    const bool alpha = source->HasAlpha();
    const int width = static_cast<int>(source->Width());
    const int height = static_cast<int>(source->Height());

    HeifContext context(heif_context_alloc());
    if (!context) return EncodeStatus::OutOfMemory;
    heif_encoder* rawEncoder = nullptr;
    const heif_compression_format compression = avif ? heif_compression_AV1 : heif_compression_HEVC;
    heif_error failure = heif_context_get_encoder_for_format(context.get(), compression, &rawEncoder);
    std::unique_ptr<heif_encoder, EncoderRelease> encoder(rawEncoder);
    if (failure.code != heif_error_Ok) return Refused(failure, error);

    std::unique_ptr<heif_encoding_options, EncodingOptionsFree> options(heif_encoding_options_alloc());
    std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(heif_nclx_color_profile_alloc());
    if (!options || !nclx) return EncodeStatus::OutOfMemory;
    options->save_alpha_channel = 1;
    if (settings.lossless) {
        // Exact only with the samples as RGB (no YCbCr matrix), full range
        // and every chroma sample kept.
        failure = heif_encoder_set_lossless(encoder.get(), 1);
        if (failure.code == heif_error_Ok) failure = heif_encoder_set_parameter(encoder.get(), "chroma", "444");
        if (failure.code != heif_error_Ok) return Refused(failure, error);
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        nclx->full_range_flag = 1;
        options->output_nclx_profile = nclx.get();
    } else {
        failure = heif_encoder_set_lossy_quality(encoder.get(),
                                                 settings.quality == 0 ? kJpegDefaultQuality : settings.quality);
        if (failure.code != heif_error_Ok) return Refused(failure, error);
    }

    heif_image* rawImage = nullptr;
    if (settings.lossless) {
        failure = heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_444, &rawImage);
    } else {
        failure = heif_image_create(width, height, heif_colorspace_RGB, ChromaOf(alpha, bits), &rawImage);
    }
    HeifImage image(rawImage);
    if (failure.code != heif_error_Ok) return Refused(failure, error);
    if (settings.lossless) {
        if (heif_image_set_nclx_color_profile(image.get(), nclx.get()).code != heif_error_Ok ||
            !FillIdentityPlanes(*source, bits, image.get())) {
            return EncodeStatus::OutOfMemory;
        }
    } else {
        failure = heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, static_cast<int>(bits));
        if (failure.code != heif_error_Ok) return Refused(failure, error);
        if (!FillImage(*source, bits, image.get())) return EncodeStatus::OutOfMemory;
    }
    const PictureInfo& info = picture.info;
    if (IccProfileFits(info.iccProfile, false)) {
        failure = heif_image_set_raw_color_profile(image.get(), "prof", info.iccProfile.data(), info.iccProfile.size());
        if (failure.code != heif_error_Ok) return Refused(failure, error);
    }

    heif_image_handle* rawHandle = nullptr;
    failure = heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle);
    HeifHandle handle(rawHandle);
    if (failure.code != heif_error_Ok) return Refused(failure, error);
    if (IsTiffHeaded(info.exif)) {
        std::vector<std::uint8_t> exif;
        try {
            exif = ExifForOutput(picture);
        } catch (const std::bad_alloc&) {
            return EncodeStatus::OutOfMemory;
        }
        failure =
            heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(), static_cast<int>(exif.size()));
        if (failure.code != heif_error_Ok) return Refused(failure, error);
    }
    heif_writer writer{1, WriteToVector};
    failure = heif_context_write(context.get(), &writer, &heif);
    if (failure.code != heif_error_Ok) {
        heif.clear();
        return Refused(failure, error);
    }
    return EncodeStatus::Ok;
}

}  // namespace zuzuviz::codecs
