#include "fuzz/decoder_checks.h"

#include <cstdio>
#include <cstring>

#include "codecs/exif_metadata.h"
#include "codecs/exif_orientation.h"
#include "codecs/picture_depth.h"
#include "codecs/png_codec.h"
#include "fuzz/fuzz_support.h"

// Memory is handed out as the last user left it, not filled with one byte:
// a sample a decoder never writes then differs from one decode to the
// next, which the checks below compare.
extern "C" const char* __asan_default_options() { return "max_malloc_fill_size=0:quarantine_size_mb=16"; }

namespace zuzuviz::fuzzing {
namespace {

using codecs::DecodeOptions;
using codecs::DecodeResult;
using codecs::DecodeStatus;
using codecs::Picture;

bool SameSamples(const Picture& a, const Picture& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.Channels() == b.Channels() &&
           a.BitsPerSample() == b.BitsPerSample() && std::memcmp(a.Data(), b.Data(), a.ByteCount()) == 0;
}

bool SameShape(const Picture& a, const Picture& b) {
    return a.Channels() == b.Channels() && a.BitsPerSample() == b.BitsPerSample();
}

void Describe(const char* what, const Picture& picture) {
    std::fprintf(stderr, "%s: %u x %u, %u channels of %u bits\n", what, picture.Width(), picture.Height(),
                 picture.Channels(), picture.BitsPerSample());
}

class Checks {
  public:
    explicit Checks(const FormatUnderTest& format) : format_(format) {}

    [[noreturn]] void Broken(const char* promise) const { fuzzing::Broken(format_.target, promise); }

    void Refused(const Picture& picture) const {
        if (!picture.Empty()) Broken("a refusal leaves the picture without pixels");
    }

    // Every sample read, so that the sanitizers see any that lies outside
    // the buffer.
    void Shape(const Picture& picture, std::uint64_t pixelLimit) const {
        if (picture.Empty()) Broken("a picture read has pixels");
        if (std::uint64_t{picture.Width()} * picture.Height() > pixelLimit) {
            Broken("a picture read lies within the pixel limit");
        }
        if (picture.Channels() < 1 || picture.Channels() > 4 ||
            (picture.BitsPerSample() != 8 && picture.BitsPerSample() != 16) ||
            picture.Stride() != std::size_t{picture.Width()} * picture.BytesPerPixel() ||
            picture.Capacity() < picture.ByteCount()) {
            Broken("a picture read is a raster of 1 to 4 channels at 8 or 16 bits");
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i < picture.ByteCount(); ++i) sum += picture.Data()[i];
        volatile unsigned sink = sum;
        (void)sink;
    }

    // A decoder that leaves a sample unwritten shows it here: the second
    // decode goes into a buffer that holds the complement of every sample
    // the first one gave.
    void EverySampleWritten(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                            const Picture& picture) const {
        Picture again;
        if (!again.Allocate(picture.Width(), picture.Height(), picture.Channels(), picture.BitsPerSample()).ok()) {
            return;  // out of memory only
        }
        for (std::size_t i = 0; i < picture.ByteCount(); ++i) {
            again.Data()[i] = static_cast<std::uint8_t>(~picture.Data()[i]);
        }
        if (!format_.decode(data, size, options, again).ok() || !SameSamples(picture, again)) {
            Describe("first decode", picture);
            Describe("second decode", again);
            Broken("every sample of a picture read is written by its decoder");
        }
        if (again.info.damage != picture.info.damage || again.info.notes != picture.info.notes) {
            Broken("a file reads alike twice");
        }
    }

    // The same file decoded again, after other pictures have gone through
    // the decoder and the heap holds their samples, gives the same bytes:
    // no output byte comes from memory the file did not write.
    void DecodesAlikeAfterOtherPictures(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                                        const Picture& picture) const {
        PassOtherPictures(picture);
        Picture again;
        if (!format_.decode(data, size, options, again).ok() || !SameSamples(picture, again) ||
            again.info.damage != picture.info.damage) {
            Describe("first decode", picture);
            Describe("after other pictures", again);
            Broken("a file decodes to the same samples after other pictures");
        }
    }

    // Pictures of the same size with other samples, written in the format
    // (as PNG for a format only read) and read back, and blocks of memory
    // filled and given back.
    void PassOtherPictures(const Picture& shape) const {
        const bool written = format_.encode != nullptr;
        const Encoder encode = written ? format_.encode : EncodePngFile;
        const Decoder decode = written ? format_.decode : codecs::DecodePng;
        for (unsigned round = 1; round <= 2; ++round) {
            const std::uint8_t seed = static_cast<std::uint8_t>(0x5A * round);
            for (const std::size_t bytes : {shape.ByteCount(), std::size_t{1} << 12, std::size_t{1} << 16}) {
                std::vector<std::uint8_t> block(bytes);
                for (std::size_t i = 0; i < bytes; ++i) block[i] = static_cast<std::uint8_t>(seed + i * 13);
                volatile std::uint8_t sink = block[bytes / 2];
                (void)sink;
            }
            if (std::uint64_t{shape.Width()} * shape.Height() > kWrittenPixelLimit) continue;
            Picture other;
            if (!other.Allocate(shape.Width(), shape.Height(), 3, 8).ok()) return;
            for (std::size_t i = 0; i < other.ByteCount(); ++i) other.Data()[i] = static_cast<std::uint8_t>(seed ^ i);
            std::vector<std::uint8_t> file;
            std::string error;
            if (!encode(other, file, error)) continue;
            Picture back;
            (void)decode(file.data(), file.size(), TargetOptions(), back);
        }
    }

    static DecodeOptions TargetOptions() {
        DecodeOptions options;
        options.pixelLimit = kDecoderPixelLimit;
        return options;
    }

    void ReducesOnReading(const std::uint8_t* data, std::size_t size, DecodeOptions options,
                          const Picture& picture) const {
        if (picture.BitsPerSample() != 16) return;
        Picture expected;
        if (!codecs::ReducedCopy(picture, expected).ok()) return;  // out of memory only
        options.reduceSixteenBit = true;
        Picture reduced;
        if (!format_.decode(data, size, options, reduced).ok() || !SameSamples(expected, reduced)) {
            Broken("reducing 16 bits on reading gives the 16-bit picture reduced");
        }
    }

    // As the tool stands a picture up once it is read: turned by its EXIF
    // orientation, the EXIF then saying orientation 1, without thumbnail.
    bool StandUpright(Picture& picture) const {
        bool turned = false;
        if (!codecs::TurnUpright(picture, &turned).ok()) return false;  // out of memory only
        if (picture.info.exif.empty()) return true;
        codecs::ExifEdits edits;
        edits.upright = turned;
        edits.dropThumbnail = true;
        codecs::EditExif(picture.info.exif, edits);
        if (turned && codecs::ExifOrientation(picture.info.exif) != 1) {
            Broken("a picture turned upright says orientation 1");
        }
        return true;
    }

    void ReadsBack(Decoder decode, HoldsSamples lossless, const Picture& picture,
                   const std::vector<std::uint8_t>& file) const {
        DecodeOptions options;
        options.pixelLimit = kDecoderPixelLimit;
        Picture back;
        const DecodeResult result = decode(file.data(), file.size(), options, back);
        if (!result.ok()) {
            std::fprintf(stderr, "read back: %s\n", result.detail.c_str());
            Broken("a written picture reads back");
        }
        if (back.Width() != picture.Width() || back.Height() != picture.Height()) {
            Broken("a written picture reads back at its size");
        }
        if (!back.info.damage.empty()) Broken("a written picture reads back undamaged");
        if (lossless(back) && SameShape(picture, back) && !SameSamples(picture, back)) {
            Describe("written", picture);
            Describe("read back", back);
            Broken("a written picture reads back with its samples");
        }
        bool turned = false;
        if (codecs::TurnUpright(back, &turned).ok() && turned) Broken("a written picture reads back upright");
    }

    void WritesAndReadsBack(const Picture& picture) const {
        std::vector<std::uint8_t> file;
        std::string error;
        if (format_.encode != nullptr && !format_.encode(picture, file, error)) {
            std::fprintf(stderr, "encoder: %s\n", error.c_str());
            Broken("a picture read is written in its own format");
        }
        if (!file.empty()) ReadsBack(format_.decode, format_.lossless, picture, file);
        if (!EncodePngFile(picture, file, error)) {
            std::fprintf(stderr, "encoder: %s\n", error.c_str());
            Broken("a picture read is written as PNG");
        }
        ReadsBack(
            codecs::DecodePng, [](const Picture&) { return true; }, picture, file);
    }

  private:
    const FormatUnderTest& format_;
};

}  // namespace

bool EncodePngFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    return codecs::EncodePng(picture, {}, file, error) == codecs::EncodeStatus::Ok;
}

void CheckDecoding(const FormatUnderTest& format, const std::uint8_t* data, std::size_t size, DecodeOptions options) {
    const Checks checks(format);
    Picture picture;
    DecodeResult result = format.decode(data, size, options, picture);
    if (!result.ok()) {
        checks.Refused(picture);
        if (result.status != DecodeStatus::Damaged || !format.readsDamaged || options.acceptDamaged) return;
        options.acceptDamaged = true;
        result = format.decode(data, size, options, picture);
        if (!result.ok()) {
            checks.Refused(picture);
            return;
        }
        if (picture.info.damage.empty()) checks.Broken("a damaged file read all the same says what was wrong");
    } else if (!options.acceptDamaged && !picture.info.damage.empty()) {
        checks.Broken("a file read without complaint has no damage");
    }
    checks.Shape(picture, options.pixelLimit);
    checks.EverySampleWritten(data, size, options, picture);
    checks.DecodesAlikeAfterOtherPictures(data, size, options, picture);
    checks.ReducesOnReading(data, size, options, picture);
    if (!checks.StandUpright(picture)) return;
    if (std::uint64_t{picture.Width()} * picture.Height() <= kWrittenPixelLimit) checks.WritesAndReadsBack(picture);
}

}  // namespace zuzuviz::fuzzing
