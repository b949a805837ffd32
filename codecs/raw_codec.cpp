#include "codecs/raw_codec.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <memory>
#include <new>

#include "codecs/exif_shot.h"
#include "codecs/picture_depth.h"

namespace zuzuviz::codecs {
namespace {

constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
// LibRaw's raw buffers hold up to four 16-bit samples a sensor pixel, and
// its own default limit is 2 GiB.
constexpr std::uint64_t kRawBytesPerPixel = 8;
constexpr std::uint64_t kLibRawDefaultMegabytes = 2048;

struct DataErrors {
    unsigned count = 0;
    int firstOffset = -1;
};

void NoteDataError(void* data, const char*, const int offset) {
    auto* errors = static_cast<DataErrors*>(data);
    if (errors->count++ == 0) errors->firstOffset = offset;
}

DecodeResult FromLibRaw(int code) {
    const std::string words = libraw_strerror(code);
    switch (code) {
        case LIBRAW_SUCCESS:
            return DecodeResult();
        case LIBRAW_FILE_UNSUPPORTED:
            return DecodeFailure(DecodeStatus::UnsupportedLayout, "a raw file LibRaw does not know");
        case LIBRAW_UNSUFFICIENT_MEMORY:
        case LIBRAW_MEMPOOL_OVERFLOW:
            return DecodeFailure(DecodeStatus::OutOfMemory, words);
        case LIBRAW_TOO_BIG:
            return DecodeFailure(DecodeStatus::OverPixelLimit, words);
        case LIBRAW_NOT_IMPLEMENTED:
        case LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE:
            return DecodeFailure(DecodeStatus::UnsupportedLayout, words);
        default:
            break;
    }
    return DecodeFailure(DecodeStatus::Damaged, words);
}

std::vector<std::string> WarningNotes(unsigned warnings) {
    static const struct {
        unsigned bit;
        const char* note;
    } kNotes[] = {
        {LIBRAW_WARN_BAD_CAMERA_WB, "the camera's white balance is unusable: LibRaw's daylight balance used"},
        {LIBRAW_WARN_NO_METADATA, "the raw file has no metadata"},
        {LIBRAW_WARN_NO_EMBEDDED_PROFILE, "the raw file's embedded profile is missing"},
        {LIBRAW_WARN_NO_INPUT_PROFILE, "the camera's input profile is missing"},
        {LIBRAW_WARN_FALLBACK_TO_AHD, "demosaiced with AHD instead"},
    };
    std::vector<std::string> notes;
    for (const auto& entry : kNotes) {
        if ((warnings & entry.bit) != 0) notes.emplace_back(entry.note);
    }
    return notes;
}

ShotDescription DescribeShot(const libraw_data_t& data) {
    ShotDescription shot;
    shot.make = data.idata.make;
    shot.model = data.idata.model;
    shot.lens = data.lens.Lens;
    shot.artist = data.other.artist;
    shot.description = data.other.desc;
    shot.isoSpeed = data.other.iso_speed;
    shot.exposureSeconds = data.other.shutter;
    shot.fNumber = data.other.aperture;
    shot.focalLengthMm = data.other.focal_len;
    shot.taken = data.other.timestamp;
    return shot;
}

DecodeResult Render(LibRaw& raw, std::size_t fileBytes, const DecodeOptions& options, DataErrors& errors,
                    Picture& picture) {
    libraw_output_params_t& params = raw.imgdata.params;
    params.use_camera_wb = 1;
    params.output_color = 1;  // sRGB
    params.output_bps = 16;
    if (options.rawGamma == RawGamma::Linear) {
        params.gamm[0] = 1.0;
        params.gamm[1] = 1.0;
        params.no_auto_bright = 1;
    } else {
        params.gamm[0] = 1.0 / 2.4;
        params.gamm[1] = 12.92;
    }
    params.user_flip = options.keepOrientation ? 0 : -1;
    if (options.pixelLimit != 0) {
        const std::uint64_t megabytes = (options.pixelLimit * kRawBytesPerPixel + kMebibyte - 1) / kMebibyte;
        params.max_raw_memory_mb = static_cast<unsigned>(std::min(megabytes, kLibRawDefaultMegabytes));
    }

    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    DecodeResult result = CheckPixelLimit(sizes.raw_width, sizes.raw_height, options);
    if (result.ok()) result = CheckPixelLimit(sizes.width, sizes.height, options);
    // The sensor's own samples take a byte or more a pixel, even losslessly
    // packed: a header that declares more than the file can hold is
    // refused before LibRaw allocates for it.
    if (result.ok()) result = CheckDataPaysForPicture(sizes.width, sizes.height, 6, fileBytes, "raw data", options);
    if (!result.ok()) return result;
    result = FromLibRaw(raw.unpack());
    if (result.ok()) result = FromLibRaw(raw.dcraw_process());
    if (!result.ok()) return result;
    if (errors.count > 0 && !options.acceptDamaged) {
        return DecodeFailure(DecodeStatus::Damaged, "the raw data breaks off or does not decode (at byte " +
                                                        std::to_string(errors.firstOffset) + ")");
    }

    int width = 0, height = 0, colours = 0, bits = 0;
    raw.get_mem_image_format(&width, &height, &colours, &bits);
    if (width <= 0 || height <= 0 || (colours != 1 && colours != 3) || bits != 16) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, "a raw rendering of " + std::to_string(colours) +
                                                                  " colours at " + std::to_string(bits) + " bits");
    }
    result = picture.Allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                              static_cast<unsigned>(colours), 16);
    if (!result.ok()) return result;
    if (picture.Stride() > INT32_MAX) return DecodeFailure(DecodeStatus::TooLarge, "rows too long for LibRaw");
    result = FromLibRaw(raw.copy_mem_image(picture.Data(), static_cast<int>(picture.Stride()), 0));
    if (!result.ok()) return result;

    PictureInfo& info = picture.info;
    info.sourceFormat = FileFormat::Raw;
    info.layout = colours == 1 ? PixelLayout::Grey : PixelLayout::Rgb;
    info.bitDepth = 16;
    info.exif = ExifOfShot(DescribeShot(raw.imgdata));
    info.notes = WarningNotes(raw.imgdata.process_warnings);
    info.notes.push_back(options.rawGamma == RawGamma::Linear
                             ? "raw rendered by LibRaw: camera white balance, sRGB primaries, linear, 16 bits"
                             : "raw rendered by LibRaw: camera white balance, sRGB, 16 bits");
    if (errors.count > 0) {
        info.damage.push_back("the raw data breaks off or does not decode (" + std::to_string(errors.count) +
                              (errors.count == 1 ? " error)" : " errors)"));
    }
    if (options.reduceSixteenBit) ReduceToEightBits(picture);
    return DecodeResult();
}

}  // namespace

DecodeResult DecodeRaw(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    if (!LooksLikeRaw(data, size)) return DecodeFailure(DecodeStatus::NotAnImage);
    DecodeResult result;
    try {
        // LibRaw's object is large (its tables run to hundreds of
        // kilobytes): on the heap, not on a worker's stack.
        auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
        DataErrors errors;
        raw->set_dataerror_handler(NoteDataError, &errors);
        // LibRaw reads through a buffer it does not write to.
        result = FromLibRaw(raw->open_buffer(const_cast<std::uint8_t*>(data), size));
        if (result.ok()) result = Render(*raw, size, options, errors, picture);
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
