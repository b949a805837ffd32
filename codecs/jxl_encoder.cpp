#include <jxl/encode.h>
#include <jxl/encode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <cmath>
#include <new>

#include "codecs/exif_box.h"
#include "codecs/exif_metadata.h"
#include "codecs/icc_profile.h"
#include "codecs/jpeg_codec.h"
#include "codecs/jxl_codec.h"
#include "codecs/quiet_stderr.h"

namespace zuzuviz::codecs {
namespace {

// cjxl's reading of a quality as a Butteraugli distance: 90 is distance 1
// (visually lossless), each step below adds 0.09, and below 30 the
// distance grows faster.
float DistanceOfQuality(int quality) {
    if (quality >= 30) return 0.1f + static_cast<float>(100 - quality) * 0.09f;
    return 6.4f + static_cast<float>(std::pow(2.5, (30 - quality) / 5.0) / 6.25);
}

const char* EncoderErrorText(JxlEncoderError error) {
    switch (error) {
        case JXL_ENC_ERR_OK:
            return "encoded";
        case JXL_ENC_ERR_GENERIC:
            return "libjxl failed";
        case JXL_ENC_ERR_OOM:
            return "out of memory";
        case JXL_ENC_ERR_JBRD:
            return "JPEG reconstruction data cannot be made";
        case JXL_ENC_ERR_BAD_INPUT:
            return "libjxl refuses the picture";
        case JXL_ENC_ERR_NOT_SUPPORTED:
            return "libjxl does not support this picture";
        case JXL_ENC_ERR_API_USAGE:
            return "libjxl was called wrongly";
    }
    return "unknown encoder error";
}

bool Lossless(const Picture& picture, const JxlSettings& settings) {
    if (settings.kind != JxlKind::Default) return settings.kind == JxlKind::Lossless;
    return settings.quality == 0 && picture.info.sourceFormat == FileFormat::Jxl && picture.info.jxlLossless;
}

}  // namespace

EncodeStatus EncodeJxl(const Picture& picture, const JxlSettings& settings, std::vector<std::uint8_t>& jxl,
                       std::string& error) {
    jxl.clear();
    error.clear();
    if (settings.quality < 0 || settings.quality > 100) return EncodeStatus::BadOption;
    if (picture.Empty()) return EncodeStatus::NoImage;
    const QuietStderr quiet;  // libjxl's traces of a refusal; `error` says it
    JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlThreadParallelRunnerPtr runner =
        JxlThreadParallelRunnerMake(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
    if (!encoder || !runner) return EncodeStatus::OutOfMemory;
    JxlEncoder* enc = encoder.get();
    const bool lossless = Lossless(picture, settings);
    const unsigned bits = picture.BitsPerSample();
    const bool alpha = picture.HasAlpha();
    const bool grey = picture.ColourChannels() == 1;
    const PictureInfo& source = picture.info;

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = picture.Width();
    info.ysize = picture.Height();
    info.bits_per_sample = bits;
    info.num_color_channels = grey ? 1 : 3;
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? bits : 0;
    // Lossless samples stay in their own colour space rather than XYB.
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;

    std::vector<std::uint8_t> exifBox;
    try {
        if (IsTiffHeaded(source.exif)) exifBox = ExifBox(ExifForOutput(picture));
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }
    bool ok = JxlEncoderSetParallelRunner(enc, JxlThreadParallelRunner, runner.get()) == JXL_ENC_SUCCESS &&
              JxlEncoderSetBasicInfo(enc, &info) == JXL_ENC_SUCCESS;
    if (ok && alpha) {
        JxlExtraChannelInfo channel;
        JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &channel);
        channel.bits_per_sample = bits;
        ok = JxlEncoderSetExtraChannelInfo(enc, 0, &channel) == JXL_ENC_SUCCESS;
    }
    if (ok) {
        if (IccProfileFits(source.iccProfile, grey)) {
            ok = JxlEncoderSetICCProfile(enc, source.iccProfile.data(), source.iccProfile.size()) == JXL_ENC_SUCCESS;
        } else {
            JxlColorEncoding srgb;
            JxlColorEncodingSetToSRGB(&srgb, grey ? JXL_TRUE : JXL_FALSE);
            ok = JxlEncoderSetColorEncoding(enc, &srgb) == JXL_ENC_SUCCESS;
        }
    }
    if (ok && !exifBox.empty()) {
        ok = JxlEncoderUseBoxes(enc) == JXL_ENC_SUCCESS &&
             JxlEncoderAddBox(enc, "Exif", exifBox.data(), exifBox.size(), JXL_FALSE) == JXL_ENC_SUCCESS;
        if (ok) JxlEncoderCloseBoxes(enc);
    }
    JxlEncoderFrameSettings* frame = ok ? JxlEncoderFrameSettingsCreate(enc, nullptr) : nullptr;
    ok = frame != nullptr;
    if (ok && lossless) {
        ok = JxlEncoderSetFrameLossless(frame, JXL_TRUE) == JXL_ENC_SUCCESS;
    } else if (ok) {
        const int quality = settings.quality == 0 ? kJpegDefaultQuality : settings.quality;
        ok = JxlEncoderSetFrameDistance(frame, DistanceOfQuality(quality)) == JXL_ENC_SUCCESS;
    }
    const JxlPixelFormat format{picture.Channels(), bits == 16 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN,
                                0};
    ok = ok && JxlEncoderAddImageFrame(frame, &format, picture.Data(), picture.ByteCount()) == JXL_ENC_SUCCESS;
    if (ok) JxlEncoderCloseInput(enc);

    JxlEncoderStatus status = ok ? JXL_ENC_NEED_MORE_OUTPUT : JXL_ENC_ERROR;
    try {
        std::size_t used = 0;
        while (status == JXL_ENC_NEED_MORE_OUTPUT) {
            jxl.resize(used == 0 ? 65536 : jxl.size() * 2);
            std::uint8_t* next = jxl.data() + used;
            std::size_t room = jxl.size() - used;
            status = JxlEncoderProcessOutput(enc, &next, &room);
            used = jxl.size() - room;
        }
        jxl.resize(used);
    } catch (const std::bad_alloc&) {
        jxl.clear();
        return EncodeStatus::OutOfMemory;
    }
    if (status != JXL_ENC_SUCCESS) {
        jxl.clear();
        const JxlEncoderError reason = JxlEncoderGetError(enc);
        if (reason == JXL_ENC_ERR_OOM) return EncodeStatus::OutOfMemory;
        error = EncoderErrorText(reason);
        return EncodeStatus::Failed;
    }
    return EncodeStatus::Ok;
}

}  // namespace zuzuviz::codecs
