#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <cstring>
#include <new>

#include "codecs/exif_box.h"
#include "codecs/exif_metadata.h"
#include "codecs/jxl_codec.h"
#include "codecs/picture_depth.h"
#include "codecs/quiet_stderr.h"

namespace zuzuviz::codecs {
namespace {

// Alpha and a few more (depth, a CMYK file's black, spot colours) are what
// files hold; each extra channel is a plane as large as the picture.
constexpr std::uint32_t kLargestExtraChannels = 8;
// EXIF data is a few kilobytes; a box that inflates past this is dropped.
constexpr std::size_t kLargestExifBox = std::size_t{16} << 20;

bool IsSrgb(const JxlColorEncoding& encoding) {
    const bool grey = encoding.color_space == JXL_COLOR_SPACE_GRAY;
    return (grey || encoding.color_space == JXL_COLOR_SPACE_RGB) && encoding.white_point == JXL_WHITE_POINT_D65 &&
           (grey || encoding.primaries == JXL_PRIMARIES_SRGB) &&
           encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// The EXIF box as it arrives, in a buffer that grows while libjxl fills it.
class ExifBoxReader {
  public:
    void Begin(JxlDecoder* decoder) {
        reading_ = true;
        box_.resize(4096);
        JxlDecoderSetBoxBuffer(decoder, box_.data(), box_.size());
    }
    // More room for the same box; false when it grows too large to keep.
    bool Grow(JxlDecoder* decoder) {
        const std::size_t used = box_.size() - JxlDecoderReleaseBoxBuffer(decoder);
        if (box_.size() >= kLargestExifBox) {
            reading_ = false;
            box_.clear();
            return false;
        }
        box_.resize(box_.size() * 2);
        JxlDecoderSetBoxBuffer(decoder, box_.data() + used, box_.size() - used);
        return true;
    }
    // At the event after the box: what it held.
    void End(JxlDecoder* decoder, std::vector<std::uint8_t>& exif) {
        if (!reading_) return;
        reading_ = false;
        box_.resize(box_.size() - JxlDecoderReleaseBoxBuffer(decoder));
        if (exif.empty()) exif = ExifFromBox(box_.data(), box_.size());
        box_.clear();
    }

  private:
    bool reading_ = false;
    std::vector<std::uint8_t> box_;
};

// The frames an animation shows, counted from their headers alone.
std::uint32_t CountFrames(const std::uint8_t* data, std::size_t size) {
    JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_FRAME) != JXL_DEC_SUCCESS) return 0;
    JxlDecoderSetInput(decoder.get(), data, size);
    JxlDecoderCloseInput(decoder.get());
    std::uint32_t frames = 0;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_FRAME) {
            ++frames;
        } else {
            return frames;
        }
    }
}

class JxlReader {
  public:
    JxlReader(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture)
        : data_(data), size_(size), options_(options), picture_(picture) {}

    DecodeResult Run() {
        JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
        JxlThreadParallelRunnerPtr runner =
            JxlThreadParallelRunnerMake(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
        if (!decoder || !runner) return DecodeFailure(DecodeStatus::OutOfMemory);
        JxlDecoder* dec = decoder.get();
        const int events =
            JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX;
        if (JxlDecoderSubscribeEvents(dec, events) != JXL_DEC_SUCCESS ||
            JxlDecoderSetParallelRunner(dec, JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
            JxlDecoderSetKeepOrientation(dec, options_.keepOrientation ? JXL_TRUE : JXL_FALSE) != JXL_DEC_SUCCESS ||
            JxlDecoderSetUnpremultiplyAlpha(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
            JxlDecoderSetDecompressBoxes(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
            JxlDecoderSetInput(dec, data_, size_) != JXL_DEC_SUCCESS) {
            return DecodeFailure(DecodeStatus::OutOfMemory, "libjxl cannot start");
        }
        JxlDecoderCloseInput(dec);

        for (;;) {
            const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
            if (status != JXL_DEC_BOX_NEED_MORE_OUTPUT) exifBox_.End(dec, exif_);
            DecodeResult result;
            switch (status) {
                case JXL_DEC_BASIC_INFO:
                    result = TakeBasicInfo(dec);
                    break;
                case JXL_DEC_COLOR_ENCODING:
                    TakeColourProfile(dec);
                    break;
                case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                    result = SetOutput(dec);
                    break;
                case JXL_DEC_FULL_IMAGE:
                    haveImage_ = true;
                    // The boxes of a still picture may follow its codestream;
                    // an animation's other frames need not be decoded.
                    if (info_.have_animation) return Finish();
                    break;
                case JXL_DEC_BOX:
                    TakeBox(dec);
                    break;
                case JXL_DEC_BOX_NEED_MORE_OUTPUT:
                    if (!exifBox_.Grow(dec)) notes_.push_back("EXIF data too large to keep");
                    break;
                case JXL_DEC_SUCCESS:
                    if (!haveImage_) return NoFrame();
                    return Finish();
                case JXL_DEC_NEED_MORE_INPUT:
                    return Fault(dec, "the data ends early");
                case JXL_DEC_ERROR:
                    return Fault(dec, "libjxl refuses the data");
                default:
                    break;
            }
            if (!result.ok()) return result;
        }
    }

  private:
    DecodeResult TakeBasicInfo(JxlDecoder* dec) {
        if (JxlDecoderGetBasicInfo(dec, &info_) != JXL_DEC_SUCCESS) {
            return DecodeFailure(DecodeStatus::Damaged, "no basic information");
        }
        DecodeResult result = CheckPixelLimit(info_.xsize, info_.ysize, options_);
        if (!result.ok()) return result;
        // One colour takes next to no bits a pixel: the file pays for them.
        const unsigned bytesPerPixel =
            (info_.num_color_channels + (info_.alpha_bits > 0 ? 1u : 0u)) * (info_.bits_per_sample > 8 ? 2u : 1u);
        result = CheckDataPaysForPicture(info_.xsize, info_.ysize, bytesPerPixel, size_, "JPEG XL data", options_);
        if (!result.ok()) return result;
        if (info_.num_extra_channels > kLargestExtraChannels) {
            return DecodeFailure(DecodeStatus::UnsupportedLayout,
                                 "JPEG XL of " + std::to_string(info_.num_extra_channels) + " extra channels");
        }
        if (info_.num_color_channels != 1 && info_.num_color_channels != 3) {
            return DecodeFailure(DecodeStatus::UnsupportedLayout,
                                 "JPEG XL of " + std::to_string(info_.num_color_channels) + " colour channels");
        }
        const bool alpha = info_.alpha_bits > 0;
        const bool deep = info_.bits_per_sample > 8 || info_.exponent_bits_per_sample > 0;
        format_ = JxlPixelFormat{info_.num_color_channels + (alpha ? 1u : 0u), deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                                 JXL_NATIVE_ENDIAN, 0};
        if (options_.page > 1) {
            if (!info_.have_animation) return NoSuchFrame(1);
            JxlDecoderSkipFrames(dec, options_.page - 1);
        }
        return DecodeResult();
    }

    void TakeColourProfile(JxlDecoder* dec) {
        JxlColorEncoding encoding;
        if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) ==
                JXL_DEC_SUCCESS &&
            IsSrgb(encoding)) {
            return;
        }
        std::size_t bytes = 0;
        if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &bytes) != JXL_DEC_SUCCESS ||
            bytes == 0) {
            return;
        }
        try {
            icc_.resize(bytes);
        } catch (const std::bad_alloc&) {
            return;
        }
        if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc_.data(), bytes) !=
            JXL_DEC_SUCCESS) {
            icc_.clear();
        }
    }

    void TakeBox(JxlDecoder* dec) {
        JxlBoxType type;
        if (JxlDecoderGetBoxType(dec, type, JXL_TRUE) != JXL_DEC_SUCCESS) return;
        if (std::memcmp(type, "Exif", 4) == 0 && exif_.empty()) exifBox_.Begin(dec);
    }

    DecodeResult SetOutput(JxlDecoder* dec) {
        const unsigned bits = format_.data_type == JXL_TYPE_UINT16 ? 16 : 8;
        // libjxl gives the sides of the picture as it writes it, turned
        // by its orientation unless that is kept.
        DecodeResult result = picture_.Allocate(info_.xsize, info_.ysize, format_.num_channels, bits);
        if (!result.ok()) return result;
        // What a file cut short leaves unwritten is black, not old memory.
        if (options_.acceptDamaged) std::memset(picture_.Data(), 0, picture_.ByteCount());
        std::size_t bytes = 0;
        if (JxlDecoderImageOutBufferSize(dec, &format_, &bytes) != JXL_DEC_SUCCESS || bytes != picture_.ByteCount() ||
            JxlDecoderSetImageOutBuffer(dec, &format_, picture_.Data(), bytes) != JXL_DEC_SUCCESS) {
            return DecodeFailure(DecodeStatus::Damaged, "the picture's size does not match its frame");
        }
        haveBuffer_ = true;
        return DecodeResult();
    }

    // A fault in the file: refused, unless damaged files are read and
    // libjxl can show what came before it.
    DecodeResult Fault(JxlDecoder* dec, const std::string& what) {
        if (!options_.acceptDamaged || !haveBuffer_) return DecodeFailure(DecodeStatus::Damaged, what);
        if (!haveImage_) {
            if (JxlDecoderFlushImage(dec) != JXL_DEC_SUCCESS) return DecodeFailure(DecodeStatus::Damaged, what);
            damage_ = what + " (what it held is shown)";
        } else {
            damage_ = what + " after the picture";
        }
        return Finish();
    }

    DecodeResult NoSuchFrame(std::uint32_t frames) {
        return DecodeFailure(DecodeStatus::NoSuchPage, "asked for frame " + std::to_string(options_.page) +
                                                           ", the file has " + std::to_string(frames));
    }

    DecodeResult NoFrame() {
        if (options_.page > 1) return NoSuchFrame(CountFrames(data_, size_));
        return DecodeFailure(DecodeStatus::Damaged, "no frame");
    }

    DecodeResult Finish() {
        PictureInfo& info = picture_.info;
        info.sourceFormat = FileFormat::Jxl;
        const bool alpha = format_.num_channels == 2 || format_.num_channels == 4;
        info.layout = format_.num_channels <= 2 ? (alpha ? PixelLayout::GreyAlpha : PixelLayout::Grey)
                                                : (alpha ? PixelLayout::Rgba : PixelLayout::Rgb);
        info.bitDepth = static_cast<std::uint8_t>(picture_.BitsPerSample());
        info.jxlLossless = info_.uses_original_profile == JXL_TRUE;
        info.iccProfile = std::move(icc_);
        info.exif = std::move(exif_);
        if (!info.exif.empty() && !options_.keepOrientation) {
            // libjxl turned the picture already.
            ExifEdits edits;
            edits.upright = true;
            EditExif(info.exif, edits);
        }
        info.notes = std::move(notes_);
        if (!damage_.empty()) info.damage.push_back(damage_);
        if (info_.have_animation) {
            const std::uint32_t frames = CountFrames(data_, size_);
            const std::uint32_t frame = options_.page == 0 ? 1 : options_.page;
            const std::string of = "frame " + std::to_string(frame) + " of " + std::to_string(frames);
            if (frames > 1)
                info.notes.push_back(options_.page == 0 ? of + " read; --page N for another" : of + " read");
        }
        if (options_.reduceSixteenBit) ReduceToEightBits(picture_);
        return DecodeResult();
    }

    const std::uint8_t* data_;
    std::size_t size_;
    const DecodeOptions& options_;
    Picture& picture_;
    JxlBasicInfo info_{};
    JxlPixelFormat format_{};
    std::vector<std::uint8_t> icc_;
    std::vector<std::uint8_t> exif_;
    ExifBoxReader exifBox_;
    std::vector<std::string> notes_;
    std::string damage_;
    bool haveBuffer_ = false;
    bool haveImage_ = false;
};

}  // namespace

DecodeResult DecodeJxl(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    if (!LooksLikeJxl(data, size)) return DecodeFailure(DecodeStatus::NotAnImage);
    DecodeResult result;
    // libjxl traces each fault of a damaged file on stderr; the result says it.
    const QuietStderr quiet;
    try {
        JxlReader reader(data, size, options, picture);
        result = reader.Run();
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
