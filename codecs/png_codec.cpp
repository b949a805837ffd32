#include "codecs/png_codec.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "codecs/icc_profile.h"
#include "codecs/output_plan.h"

namespace zuzuviz::codecs {
namespace {

// Ancillary chunks (profiles, text) are inflated up to these sizes at most,
// so that a small file cannot ask for gigabytes.
constexpr std::size_t kChunkLimit = 64u << 20;
constexpr std::size_t kChunkCacheLimit = 64u << 20;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// The encoder's buffer comes from these, so that the encoded save can
// release it with free().
void* HeapMalloc(std::size_t size) { return std::malloc(size); }
void* HeapRealloc(void* pointer, std::size_t size) { return std::realloc(pointer, size); }
void* HeapCalloc(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void HeapFree(void* pointer) { std::free(pointer); }

PixelLayout SourceLayout(std::uint8_t colourType, bool hasTransparency) {
    switch (colourType) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
            return hasTransparency ? PixelLayout::GreyAlpha : PixelLayout::Grey;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return PixelLayout::GreyAlpha;
        case SPNG_COLOR_TYPE_INDEXED: return PixelLayout::Palette;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            return hasTransparency ? PixelLayout::Rgba : PixelLayout::Rgb;
        default: return PixelLayout::Rgba;
    }
}

bool LayoutHasAlpha(PixelLayout layout, bool paletteHasTransparency) {
    return layout == PixelLayout::GreyAlpha || layout == PixelLayout::Rgba ||
           (layout == PixelLayout::Palette && paletteHasTransparency);
}

void ReadMetadata(spng_ctx* context, PictureExtras& extras) {
    spng_iccp iccp;
    if (spng_get_iccp(context, &iccp) == 0 && iccp.profile != nullptr) {
        const auto* profile = reinterpret_cast<const std::uint8_t*>(iccp.profile);
        extras.iccProfile.assign(profile, profile + iccp.profile_len);
        extras.iccName = iccp.profile_name;
    }
    spng_exif exif;
    if (spng_get_exif(context, &exif) == 0 && exif.data != nullptr) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(exif.data);
        extras.exif.assign(data, data + exif.length);
    }
}

std::uint8_t ColourType(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Grey: return SPNG_COLOR_TYPE_GRAYSCALE;
        case PixelLayout::GreyAlpha: return SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
        case PixelLayout::Palette: return SPNG_COLOR_TYPE_INDEXED;
        case PixelLayout::Rgb: return SPNG_COLOR_TYPE_TRUECOLOR;
        case PixelLayout::Rgba: return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    }
    return SPNG_COLOR_TYPE_TRUECOLOR;
}

std::size_t SamplesPerPixel(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Grey:
        case PixelLayout::Palette: return 1;
        case PixelLayout::GreyAlpha: return 2;
        case PixelLayout::Rgb: return 3;
        case PixelLayout::Rgba: return 4;
    }
    return 3;
}

// One PNG row (top-down row `pngRow`) in the plan's layout and depth.
void FillRow(Picture& picture, const OutputPlan& plan, std::int32_t pngRow,
             std::vector<std::uint8_t>& row) {
    const std::int32_t width = picture.GetWidth();
    const std::int32_t dibRow = picture.GetHeight() - 1 - pngRow;
    const std::size_t rowStart = static_cast<std::size_t>(dibRow) * static_cast<std::size_t>(width);
    const std::uint8_t* pixel = picture.GetRow(dibRow);
    const std::uint8_t* alpha = picture.extras.alpha.empty() ? nullptr
                                                             : picture.extras.alpha.data() + rowStart;
    std::uint8_t* out = row.data();
    if (plan.bitDepth < 8) {
        // Packed samples, most significant bits first.
        std::memset(out, 0, row.size());
        const unsigned depth = plan.bitDepth;
        const unsigned perByte = 8 / depth;
        const std::uint8_t* indices =
            plan.layout == PixelLayout::Palette ? plan.indices.data() + rowStart : nullptr;
        const unsigned greyShift = 8 - depth;
        for (std::int32_t x = 0; x < width; ++x) {
            const unsigned value = indices != nullptr ? indices[x] : pixel[3 * x] >> greyShift;
            const unsigned shift = 8 - depth * (1 + static_cast<unsigned>(x) % perByte);
            out[static_cast<unsigned>(x) / perByte] |= static_cast<std::uint8_t>(value << shift);
        }
        return;
    }
    switch (plan.layout) {
        case PixelLayout::Grey:
            for (std::int32_t x = 0; x < width; ++x, pixel += 3) *out++ = pixel[0];
            break;
        case PixelLayout::GreyAlpha:
            for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
                *out++ = pixel[0];
                *out++ = alpha[x];
            }
            break;
        case PixelLayout::Palette:
            std::memcpy(out, plan.indices.data() + rowStart, static_cast<std::size_t>(width));
            break;
        case PixelLayout::Rgb:
            for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
                *out++ = pixel[2];
                *out++ = pixel[1];
                *out++ = pixel[0];
            }
            break;
        case PixelLayout::Rgba:
            for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
                *out++ = pixel[2];
                *out++ = pixel[1];
                *out++ = pixel[0];
                *out++ = alpha[x];
            }
            break;
    }
}

}  // namespace

DecodeResult DecodePng(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                       Picture& picture) {
    picture.Free();
    picture.extras = PictureExtras();
    if (size < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) {
        return DecodeFailure(DecodeStatus::NotAnImage);
    }
    Context context(spng_ctx_new(0));
    if (!context) return DecodeFailure(DecodeStatus::OutOfMemory);
    spng_set_chunk_limits(context.get(), kChunkLimit, kChunkCacheLimit);
    spng_set_png_buffer(context.get(), data, size);

    spng_ihdr header;
    int error = spng_get_ihdr(context.get(), &header);
    if (error != 0) return DecodeFailure(DecodeStatus::Damaged, spng_strerror(error));
    if (header.bit_depth == 16 && !options.reduceSixteenBit) {
        return DecodeFailure(DecodeStatus::SixteenBit);
    }

    DecodeResult result = AllocatePixels(picture, header.width, header.height);
    if (!result.ok()) return result;

    std::size_t decodedBytes = 0;
    error = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &decodedBytes);
    std::vector<std::uint8_t> rgba;
    if (error == 0) {
        try {
            rgba.resize(decodedBytes);
        } catch (const std::bad_alloc&) {
            picture.Free();
            return DecodeFailure(DecodeStatus::OutOfMemory);
        }
        error = spng_decode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8,
                                  SPNG_DECODE_TRNS);
    }
    if (error != 0) {
        picture.Free();
        return DecodeFailure(DecodeStatus::Damaged, spng_strerror(error));
    }

    PictureExtras& extras = picture.extras;
    extras.sourceFormat = FileFormat::Png;
    spng_trns transparency;
    const bool hasTransparency = spng_get_trns(context.get(), &transparency) == 0;
    extras.layout = SourceLayout(header.color_type, hasTransparency);
    extras.bitDepth = header.bit_depth == 16 ? 8 : header.bit_depth;
    if (extras.layout == PixelLayout::Palette) {
        spng_plte palette;
        if (spng_get_plte(context.get(), &palette) == 0) {
            extras.palette.resize(palette.n_entries);
            for (std::uint32_t i = 0; i < palette.n_entries; ++i) {
                extras.palette[i].red = palette.entries[i].red;
                extras.palette[i].green = palette.entries[i].green;
                extras.palette[i].blue = palette.entries[i].blue;
                if (hasTransparency && i < transparency.n_type3_entries) {
                    extras.palette[i].alpha = transparency.type3_alpha[i];
                }
            }
        }
    }
    ReadMetadata(context.get(), extras);

    const std::size_t width = header.width;
    const std::size_t height = header.height;
    const bool keepAlpha = LayoutHasAlpha(extras.layout, hasTransparency);
    if (keepAlpha) extras.alpha.resize(width * height);
    const std::uint8_t* source = rgba.data();
    for (std::size_t pngRow = 0; pngRow < height; ++pngRow) {
        const std::size_t dibRow = height - 1 - pngRow;
        std::uint8_t* pixel = picture.GetRow(static_cast<std::int32_t>(dibRow));
        std::uint8_t* alpha = keepAlpha ? extras.alpha.data() + dibRow * width : nullptr;
        for (std::size_t x = 0; x < width; ++x, source += 4, pixel += 3) {
            pixel[0] = source[2];
            pixel[1] = source[1];
            pixel[2] = source[0];
            if (alpha != nullptr) alpha[x] = source[3];
        }
    }
    return DecodeResult();
}

int PngImage::EncodeToMemory(std::uint8_t** buffer, std::uint32_t* size, std::int32_t option1,
                             std::int32_t option2, std::int32_t option3) {
    lastError_.clear();
    if (option1 < -1 || option1 > 9 || option2 != 0 || option3 != 0) return kEncodeBadOption;
    if (GetBitCount() != 24 || GetWidth() <= 0 || GetHeight() <= 0) return kEncodeNoImage;
    if (!extras.alpha.empty() &&
        extras.alpha.size() != static_cast<std::size_t>(GetWidth()) * GetHeight()) {
        return kEncodeNoImage;
    }

    OutputPlan plan;
    try {
        plan = PlanOutput(*this, FormatCapabilities());
    } catch (const std::bad_alloc&) {
        return kEncodeOutOfMemory;
    }

    spng_alloc allocator = {HeapMalloc, HeapRealloc, HeapCalloc, HeapFree};
    Context context(spng_ctx_new2(&allocator, SPNG_CTX_ENCODER));
    if (!context) return kEncodeOutOfMemory;
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (option1 >= 0) spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, option1);

    spng_ihdr header;
    std::memset(&header, 0, sizeof header);
    header.width = static_cast<std::uint32_t>(GetWidth());
    header.height = static_cast<std::uint32_t>(GetHeight());
    header.bit_depth = plan.bitDepth;
    header.color_type = ColourType(plan.layout);
    int error = spng_set_ihdr(context.get(), &header);

    if (error == 0 && plan.layout == PixelLayout::Palette) {
        spng_plte palette;
        std::memset(&palette, 0, sizeof palette);
        spng_trns transparency;
        std::memset(&transparency, 0, sizeof transparency);
        palette.n_entries = static_cast<std::uint32_t>(plan.palette.size());
        bool anyTransparent = false;
        for (std::size_t i = 0; i < plan.palette.size(); ++i) {
            palette.entries[i].red = plan.palette[i].red;
            palette.entries[i].green = plan.palette[i].green;
            palette.entries[i].blue = plan.palette[i].blue;
            transparency.type3_alpha[i] = plan.palette[i].alpha;
            if (plan.palette[i].alpha != 255) {
                anyTransparent = true;
                transparency.n_type3_entries = static_cast<std::uint32_t>(i + 1);
            }
        }
        error = spng_set_plte(context.get(), &palette);
        if (error == 0 && anyTransparent) error = spng_set_trns(context.get(), &transparency);
    }

    const bool greyOutput = plan.layout == PixelLayout::Grey || plan.layout == PixelLayout::GreyAlpha;
    if (error == 0 && IccProfileFits(extras.iccProfile, greyOutput)) {
        spng_iccp iccp;
        std::memset(&iccp, 0, sizeof iccp);
        const std::string name = extras.iccName.empty() ? "ICC profile" : extras.iccName;
        std::strncpy(iccp.profile_name, name.c_str(), sizeof iccp.profile_name - 1);
        iccp.profile_len = extras.iccProfile.size();
        iccp.profile = reinterpret_cast<char*>(extras.iccProfile.data());
        error = spng_set_iccp(context.get(), &iccp);
    }
    if (error == 0 && IsTiffHeaded(extras.exif)) {
        spng_exif exif;
        exif.length = extras.exif.size();
        exif.data = reinterpret_cast<char*>(extras.exif.data());
        error = spng_set_exif(context.get(), &exif);
    }

    if (error == 0) {
        error = spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG,
                                  SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }
    if (error == 0) {
        const std::size_t rowBits =
            static_cast<std::size_t>(GetWidth()) * SamplesPerPixel(plan.layout) * plan.bitDepth;
        std::vector<std::uint8_t> row;
        try {
            row.resize((rowBits + 7) / 8);
        } catch (const std::bad_alloc&) {
            return kEncodeOutOfMemory;
        }
        const std::int32_t height = GetHeight();
        for (std::int32_t y = 0; y < height && error == 0; ++y) {
            FillRow(*this, plan, y, row);
            error = spng_encode_row(context.get(), row.data(), row.size());
        }
        if (error == SPNG_EOI) error = 0;
    }

    std::size_t encodedBytes = 0;
    void* encoded = nullptr;
    if (error == 0) encoded = spng_get_png_buffer(context.get(), &encodedBytes, &error);
    if (error != 0 || encoded == nullptr) {
        std::free(encoded);
        lastError_ = spng_strerror(error);
        return error == SPNG_EMEM ? kEncodeOutOfMemory : kEncodeFailed;
    }
    if (encodedBytes > UINT32_MAX) {
        std::free(encoded);
        lastError_ = "encoded file larger than 4 GiB";
        return kEncodeFailed;
    }
    *buffer = static_cast<std::uint8_t*>(encoded);
    *size = static_cast<std::uint32_t>(encodedBytes);
    return kEncodeOk;
}

}  // namespace zuzuviz::codecs
