// JPEG decoding through libjpeg's own API, which TurboJPEG's cannot give:
// every warning the decoder emits (a truncated or corrupt file) stops the
// decode, rows arrive one by one into a picture that grows with them, and
// CMYK and YCCK files come out as CMYK to be converted here.
//
// libjpeg reports a fatal error by calling back, and the call must not
// return: the callback longjmps to the one function that calls libjpeg,
// which holds no object with a destructor; everything that has one lives
// in its caller.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <turbojpeg.h>

#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codecs/cmyk_conversion.h"
#include "codecs/exif_metadata.h"
#include "codecs/jpeg_codec.h"
#include "codecs/jpeg_markers.h"
#include "codecs/jpeg_stream.h"
#include "codecs/resolution_units.h"

namespace zuzuviz::codecs {
namespace {

constexpr std::uint8_t kJpegSignature[3] = {0xFF, 0xD8, 0xFF};
// As TurboJPEG's scan limit: a progressive file of more scans is a way to
// make the decoder work for nothing.
constexpr unsigned kLargestScanCount = 500;

struct ErrorManager {
    jpeg_error_mgr standard;  // first, so that libjpeg's pointer is this one's
    std::jmp_buf jump;
    bool stopAtWarning = true;
    unsigned warnings = 0;
    char firstWarning[JMSG_LENGTH_MAX] = {};
    char error[JMSG_LENGTH_MAX] = {};
};

void OnError(j_common_ptr decoder) {
    auto* errors = reinterpret_cast<ErrorManager*>(decoder->err);
    (*decoder->err->format_message)(decoder, errors->error);
    std::longjmp(errors->jump, 1);
}

// Level -1 is a warning; higher levels are traces.
void OnMessage(j_common_ptr decoder, int level) {
    if (level >= 0) return;
    auto* errors = reinterpret_cast<ErrorManager*>(decoder->err);
    if (errors->warnings++ == 0) (*decoder->err->format_message)(decoder, errors->firstWarning);
    if (errors->stopAtWarning) {
        std::memcpy(errors->error, errors->firstWarning, sizeof errors->error);
        std::longjmp(errors->jump, 1);
    }
}

// What the libjpeg pass needs and what it leaves.
struct JpegJob {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const CmykConverter* cmyk = nullptr;  // set for four-component files
    std::uint8_t* cmykRow = nullptr;      // 4 x width bytes
    Picture* picture = nullptr;
    DecodeResult allocation;   // OutOfMemory when the rows could not be had
    unsigned densityUnit = 0;  // 1 per inch, 2 per centimetre
    unsigned xDensity = 0;
    unsigned yDensity = 0;
};

// Runs libjpeg over the file; false when it stopped on an error (or a
// warning it was told to stop at), or when the picture could not grow.
bool RunDecompressor(JpegJob& job, ErrorManager& errors) {
    jpeg_decompress_struct decoder;
    std::memset(&decoder, 0, sizeof decoder);
    decoder.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = OnError;
    errors.standard.emit_message = OnMessage;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, job.data, static_cast<unsigned long>(job.size));
    jpeg_read_header(&decoder, TRUE);
    const bool cmyk = job.cmyk != nullptr;
    decoder.out_color_space = cmyk ? JCS_CMYK : decoder.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&decoder);
    Picture& picture = *job.picture;
    job.allocation = picture.AllocateByRows(decoder.output_width, decoder.output_height,
                                            decoder.out_color_space == JCS_GRAYSCALE ? 1 : 3, 8);
    bool grown = job.allocation.ok();
    while (grown && decoder.output_scanline < decoder.output_height) {
        const std::uint32_t y = decoder.output_scanline;
        job.allocation = picture.ReserveRows(y + 1);
        grown = job.allocation.ok();
        if (!grown) break;
        JSAMPROW row = cmyk ? job.cmykRow : picture.Row(y);
        // A row the decoder does not say it wrote is never kept.
        if (jpeg_read_scanlines(&decoder, &row, 1) != 1) {
            std::snprintf(errors.error, sizeof errors.error, "the decoder gave no row %u", y);
            jpeg_destroy_decompress(&decoder);
            return false;
        }
        if (cmyk) job.cmyk->Convert(job.cmykRow, picture.Width(), picture.Row(y));
    }
    if (grown) jpeg_finish_decompress(&decoder);
    job.densityUnit = decoder.saw_JFIF_marker ? decoder.density_unit : 0;
    job.xDensity = decoder.X_density;
    job.yDensity = decoder.Y_density;
    jpeg_destroy_decompress(&decoder);
    return grown;
}

// TurboJPEG's name for the chroma subsampling, so that the encoder can keep it.
int SubsamplingOf(const JpegFrame& frame) {
    if (frame.components == 1) return TJSAMP_GRAY;
    if (frame.components != 3) return -1;
    for (unsigned c = 1; c < 3; ++c) {
        if (frame.horizontal[c] != 1 || frame.vertical[c] != 1) return -1;
    }
    const unsigned h = frame.horizontal[0];
    const unsigned v = frame.vertical[0];
    if (h == 1 && v == 1) return TJSAMP_444;
    if (h == 2 && v == 1) return TJSAMP_422;
    if (h == 2 && v == 2) return TJSAMP_420;
    if (h == 1 && v == 2) return TJSAMP_440;
    if (h == 4 && v == 1) return TJSAMP_411;
    return -1;
}

// Pixels per metre from a JFIF density given per inch or per centimetre.
Resolution ResolutionOfDensity(unsigned unit, unsigned x, unsigned y) {
    if (unit == 1) return {PixelsPerMetreFromInch(x), PixelsPerMetreFromInch(y)};
    if (unit == 2) return {PixelsPerMetreFromCentimetre(x), PixelsPerMetreFromCentimetre(y)};
    return Resolution();
}

// The frame's layouts that libjpeg (built for 8-bit samples) cannot read.
DecodeResult CheckFrame(const JpegFrame& frame) {
    const auto unsupported = [](std::string what) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, std::move(what));
    };
    if (frame.precision != 8) return unsupported(std::to_string(frame.precision) + "-bit JPEG");
    if (frame.lossless) return unsupported("lossless JPEG");
    if (frame.hierarchical) return unsupported("hierarchical JPEG");
    if (frame.components != 1 && frame.components != 3 && frame.components != 4) {
        return unsupported("JPEG of " + std::to_string(frame.components) + " components");
    }
    if (frame.height == 0) return unsupported("JPEG whose height follows its first scan (DNL)");
    return DecodeResult();
}

DecodeResult Refuse(Picture& picture, DecodeResult result) {
    picture.Clear();
    picture.info = PictureInfo();
    return result;
}

}  // namespace

DecodeResult DecodeJpeg(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    if (size < sizeof kJpegSignature || std::memcmp(data, kJpegSignature, sizeof kJpegSignature) != 0) {
        return DecodeFailure(DecodeStatus::NotAnImage);
    }
    if (size > ULONG_MAX) return DecodeFailure(DecodeStatus::TooLarge, "the file is too long");

    // Everything that can be known before a byte is allocated for pixels.
    const JpegStream stream = WalkJpegStream(data, size);
    const JpegFrame& frame = stream.frame;
    if (!frame.found) {
        return DecodeFailure(DecodeStatus::Damaged, stream.fault.empty() ? "no frame header" : stream.fault);
    }
    DecodeResult result = CheckFrame(frame);
    if (!result.ok()) return result;
    result = CheckPixelLimit(frame.width, frame.height, options);
    if (!result.ok()) return result;
    // Arithmetic coding, or damage read through, can declare gigabytes
    // of blocks that a few bytes never fill.
    result =
        CheckDataPaysForPicture(frame.width, frame.height, frame.components == 1 ? 1 : 3, size, "JPEG data", options);
    if (!result.ok()) return result;
    if (stream.scans > kLargestScanCount) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout,
                             "JPEG of more than " + std::to_string(kLargestScanCount) + " scans");
    }
    std::string damage = stream.fault;
    if (damage.empty() && !stream.reachesEnd) damage = "premature end of data";
    if (!damage.empty() && !options.acceptDamaged) return DecodeFailure(DecodeStatus::Damaged, damage);

    JpegMetadata metadata = ReadJpegMetadata(data, size);
    // Four components are CMYK (or YCCK, which libjpeg turns into CMYK),
    // stored inverted: Pillow and ImageMagick read them so with or
    // without Adobe's marker.
    std::vector<std::uint8_t> cmykRow;
    std::unique_ptr<CmykConverter> cmyk;
    try {
        if (frame.components == 4) {
            cmyk = std::make_unique<CmykConverter>(true, metadata.iccProfile);
            cmykRow.resize(std::size_t{frame.width} * 4);
        }
    } catch (const std::bad_alloc&) {
        return DecodeFailure(DecodeStatus::OutOfMemory);
    }

    JpegJob job;
    job.data = data;
    job.size = size;
    job.cmyk = cmyk.get();
    job.cmykRow = cmykRow.data();
    job.picture = &picture;
    ErrorManager errors;
    errors.stopAtWarning = !options.acceptDamaged;
    if (!RunDecompressor(job, errors)) {
        if (!job.allocation.ok()) return Refuse(picture, job.allocation);
        return Refuse(picture, DecodeFailure(DecodeStatus::Damaged, errors.error));
    }
    if (damage.empty() && errors.warnings > 0) damage = errors.firstWarning;
    if (!damage.empty() && errors.warnings > 1) {
        const unsigned more = errors.warnings - 1;
        damage += " (and " + std::to_string(more) + (more == 1 ? " more warning)" : " more warnings)");
    }

    PictureInfo& info = picture.info;
    info.sourceFormat = FileFormat::Jpeg;
    info.layout = picture.Channels() == 1 ? PixelLayout::Grey : PixelLayout::Rgb;
    info.jpegSubsampling = SubsamplingOf(frame);
    info.exif = std::move(metadata.exif);
    info.iccProfile = std::move(metadata.iccProfile);
    if (cmyk) {
        // The CMYK profile describes none of the written pixels.
        info.iccProfile = cmyk->ThroughProfile() ? SrgbProfile() : std::vector<std::uint8_t>();
        info.notes.push_back(cmyk->Note() + (cmyk->ThroughProfile() ? " (outputs carry an sRGB profile)"
                                                                    : " (outputs carry no profile)"));
    }
    info.resolution = ResolutionOfDensity(job.densityUnit, job.xDensity, job.yDensity);
    if (!info.resolution.known()) info.resolution = ExifResolution(info.exif);
    if (!damage.empty()) info.damage.push_back(damage);
    return DecodeResult();
}

}  // namespace zuzuviz::codecs
