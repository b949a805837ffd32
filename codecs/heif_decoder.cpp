#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "codecs/exif_box.h"
#include "codecs/exif_metadata.h"
#include "codecs/heif_codec.h"
#include "codecs/heif_status.h"
#include "codecs/picture_depth.h"
#include "codecs/picture_premultiplied.h"

namespace zuzuviz::codecs {
namespace {

// Grid tiles are 256 or 512 pixels a side in the files cameras and phones
// write; this leaves room for far larger ones.
constexpr int kLargestTileSide = 4096;

// The image ids in page order: the primary image, then the others as the
// file lists them.
std::vector<heif_item_id> PageOrder(heif_context* context) {
    const int count = heif_context_get_number_of_top_level_images(context);
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0) heif_context_get_list_of_top_level_image_IDs(context, ids.data(), count);
    heif_item_id primary = 0;
    if (heif_context_get_primary_image_ID(context, &primary).code == heif_error_Ok) {
        auto found = std::find(ids.begin(), ids.end(), primary);
        if (found != ids.end()) std::rotate(ids.begin(), found, found + 1);
    }
    return ids;
}

std::vector<std::uint8_t> ReadIccProfile(const heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
    std::vector<std::uint8_t> profile(heif_image_handle_get_raw_color_profile_size(handle));
    if (profile.empty() || heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) {
        return {};
    }
    return profile;
}

std::vector<std::uint8_t> ReadExif(const heif_image_handle* handle) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return {};
    std::vector<std::uint8_t> box(heif_image_handle_get_metadata_size(handle, id));
    if (box.empty() || heif_image_handle_get_metadata(handle, id, box.data()).code != heif_error_Ok) return {};
    return ExifFromBox(box.data(), box.size());
}

// The decoded samples into the picture: 8-bit rows copied, deeper ones
// scaled from their range to 16 bits.
DecodeResult CopySamples(const heif_image* image, bool deep, unsigned channels, Picture& picture) {
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    if (plane == nullptr || width <= 0 || height <= 0 || stride <= 0) {
        return DecodeFailure(DecodeStatus::Damaged, "libheif gave no pixels");
    }
    DecodeResult result = picture.Allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                           channels, deep ? 16 : 8);
    if (!result.ok()) return result;
    if (static_cast<std::size_t>(stride) < picture.Stride()) {
        return DecodeFailure(DecodeStatus::Damaged, "libheif's rows are shorter than the picture's");
    }
    if (!deep) {
        for (std::uint32_t y = 0; y < picture.Height(); ++y) {
            std::memcpy(picture.Row(y), plane + static_cast<std::size_t>(y) * stride, picture.Stride());
        }
        return DecodeResult();
    }
    const int range = heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved);
    const unsigned bits = range > 8 && range <= 16 ? static_cast<unsigned>(range) : 16;
    const std::uint32_t max = (1u << bits) - 1u;
    std::vector<std::uint16_t> scale(std::size_t{1} << bits);
    for (std::uint32_t v = 0; v <= max; ++v) scale[v] = static_cast<std::uint16_t>((v * 65535u + max / 2) / max);
    const std::size_t samples = std::size_t{picture.Width()} * channels;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = plane + static_cast<std::size_t>(y) * stride;
        std::uint16_t* out = picture.Row16(y);
        for (std::size_t i = 0; i < samples; ++i) {
            std::uint16_t value = 0;
            std::memcpy(&value, row + 2 * i, 2);  // host order, as asked for
            out[i] = scale[std::min<std::uint32_t>(value, max)];
        }
    }
    return DecodeResult();
}

std::string Warnings(heif_image* image, std::size_t* count) {
    heif_error first;
    *count = 0;
    if (heif_image_get_decoding_warnings(image, 0, &first, 1) != 1) return std::string();
    std::string text = first.message != nullptr ? first.message : "a decoding warning";
    // The rest are counted one at a time, from the second on.
    *count = 1;
    heif_error next;
    while (heif_image_get_decoding_warnings(image, static_cast<int>(*count), &next, 1) == 1) ++*count;
    if (*count > 1) text += " (and " + std::to_string(*count - 1) + " more)";
    return text;
}

DecodeResult DecodeImage(heif_context* context, FileFormat format, std::size_t fileBytes, const DecodeOptions& options,
                         Picture& picture) {
    const std::vector<heif_item_id> pages = PageOrder(context);
    if (pages.empty()) return DecodeFailure(DecodeStatus::Damaged, "no image");
    const std::size_t page = options.page == 0 ? 1 : options.page;
    if (page > pages.size()) {
        return DecodeFailure(DecodeStatus::NoSuchPage, "asked for image " + std::to_string(page) + ", the file has " +
                                                           std::to_string(pages.size()));
    }
    heif_image_handle* rawHandle = nullptr;
    DecodeResult result = FromHeifError(heif_context_get_image_handle(context, pages[page - 1], &rawHandle));
    HeifHandle handle(rawHandle);
    if (!result.ok()) return result;
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width < 0 || height < 0) return DecodeFailure(DecodeStatus::Damaged, "a negative size");
    result = CheckPixelLimit(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), options);
    if (!result.ok()) return result;
    // Coded blocks of one colour cost next to nothing: the file pays for
    // the picture.
    result = CheckDataPaysForPicture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 4,
                                     fileBytes, "HEIF data", options);
    if (!result.ok()) return result;
    // The stored size, before the file's turns and crop, is checked too.
    const int storedWidth = std::max(heif_image_handle_get_ispe_width(handle.get()), 0);
    const int storedHeight = std::max(heif_image_handle_get_ispe_height(handle.get()), 0);
    result = CheckPixelLimit(static_cast<std::uint32_t>(std::max(storedWidth, 1)),
                             static_cast<std::uint32_t>(std::max(storedHeight, 1)), options);
    if (!result.ok()) return result;
    // A grid is composed at the size its own descriptor gives, which a file
    // may set past the size it declares, and a coded frame or a tile passes
    // the declared size by its padding.  So libheif refuses, before it
    // allocates, any side longer than the longest declared or a tile's,
    // whichever is longer; what it gives is checked again below.  libheif
    // 1.15 limits sides, not their product: a file declaring one long thin
    // side can still have a square of that side composed.
    const int longest = std::max({width, height, storedWidth, storedHeight, kLargestTileSide});
    if (options.pixelLimit == 0 || static_cast<std::uint64_t>(longest) < options.pixelLimit) {
        heif_context_set_maximum_image_size_limit(context, longest + 1);
    }

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    const bool little = HostIsLittleEndian();
    heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    if (deep && alpha) chroma = little ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBBAA_BE;
    if (deep && !alpha) chroma = little ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RRGGBB_BE;
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> decoding(heif_decoding_options_alloc(),
                                                                                      heif_decoding_options_free);
    if (!decoding) return DecodeFailure(DecodeStatus::OutOfMemory);
    decoding->ignore_transformations = options.keepOrientation ? 1 : 0;
    decoding->convert_hdr_to_8bit = 0;
    heif_image* rawImage = nullptr;
    const heif_error decoded = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, decoding.get());
    HeifImage image(rawImage);
    if (decoded.subcode == heif_suberror_Security_limit_exceeded) {
        // The limit is the file's own declared size now.
        return DecodeFailure(DecodeStatus::Damaged, std::string("larger than the size it declares: ") +
                                                        (decoded.message != nullptr ? decoded.message : ""));
    }
    result = FromHeifError(decoded);
    if (!result.ok()) return result;

    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (decodedWidth > 0 && decodedHeight > 0) {
        result = CheckPixelLimit(static_cast<std::uint32_t>(decodedWidth), static_cast<std::uint32_t>(decodedHeight),
                                 options);
        if (!result.ok()) return result;
    }

    std::size_t warnings = 0;
    const std::string warning = Warnings(image.get(), &warnings);
    if (warnings > 0 && !options.acceptDamaged) return DecodeFailure(DecodeStatus::Damaged, warning);
    const unsigned channels = alpha ? 4 : 3;
    result = CopySamples(image.get(), deep, channels, picture);
    if (!result.ok()) return result;
    if (heif_image_is_premultiplied_alpha(image.get())) UndoPremultipliedAlpha(picture);

    PictureInfo& info = picture.info;
    info.sourceFormat = format;
    info.layout = alpha ? PixelLayout::Rgba : PixelLayout::Rgb;
    info.bitDepth = static_cast<std::uint8_t>(picture.BitsPerSample());
    info.iccProfile = ReadIccProfile(handle.get());
    info.exif = ReadExif(handle.get());
    if (!info.exif.empty() && !options.keepOrientation) {
        ExifEdits edits;
        edits.upright = true;
        EditExif(info.exif, edits);
    }
    if (warnings > 0) info.damage.push_back(warning);
    if (options.page == 0 && pages.size() > 1) {
        info.notes.push_back("the primary image read, of " + std::to_string(pages.size()) +
                             " in the file; --page N for another");
    }
    if (options.reduceSixteenBit) ReduceToEightBits(picture);
    return DecodeResult();
}

}  // namespace

DecodeResult DecodeHeif(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    const std::optional<FileFormat> format = HeifFormatOf(data, size);
    if (!format) return DecodeFailure(DecodeStatus::NotAnImage);
    DecodeResult result;
    try {
        HeifContext context(heif_context_alloc());
        if (!context) return DecodeFailure(DecodeStatus::OutOfMemory);
        // libheif's own limit is on a side; no side of a picture within
        // the pixel limit passes it.
        if (options.pixelLimit != 0) {
            const std::uint64_t side = std::min<std::uint64_t>(options.pixelLimit, INT_MAX - 1);
            heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(side) + 1);
        }
        result = FromHeifError(heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr));
        if (result.ok()) result = DecodeImage(context.get(), *format, size, options, picture);
    } catch (const std::bad_alloc&) {
        result = DecodeFailure(DecodeStatus::OutOfMemory);
    }
    if (!result.ok()) {
        picture.Clear();
        picture.info = PictureInfo();
    }
    return result;
}

}  // namespace zuzuviz::codecs
