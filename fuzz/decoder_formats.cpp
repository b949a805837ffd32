#include "fuzz/decoder_formats.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/bmp_codec.h"
#include "codecs/bmp_layouts.h"
#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"
#include "fuzz/fuzz_support.h"
#include "image/dib_image.h"

namespace zuzuviz::fuzzing {
namespace {

using codecs::EncodeStatus;
using codecs::Picture;

bool EncodeBmpFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    static const Workspace workspace;
    DIBImage bmp;
    if (!codecs::BmpFromPicture(picture, bmp)) {
        error = "no BMP block for this picture";
        return false;
    }
    const std::string path = workspace.Path("written.bmp");
    if (!bmp.SaveToFile(path.c_str()) || !ReadWholeFile(path, file)) {
        error = "the BMP writer failed";
        return false;
    }
    return true;
}

bool EncodeJpegFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    return codecs::EncodeJpeg(picture, {}, file, error) == EncodeStatus::Ok;
}

bool EncodeTiffFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    return codecs::EncodeTiff(picture, {}, file, error) == EncodeStatus::Ok;
}

bool EncodeWebpFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    return codecs::EncodeWebp(picture, {}, file, error) == EncodeStatus::Ok;
}

bool AlwaysLossless(const Picture&) { return true; }
bool NeverLossless(const Picture&) { return false; }
bool WrittenLossless(const Picture& readBack) { return readBack.info.webpLossless; }

}  // namespace

const FormatUnderTest kBmpFormat = {"bmp_layouts_fuzz", codecs::DecodeBmp, true, EncodeBmpFile, AlwaysLossless};
const FormatUnderTest kPngFormat = {"png_fuzz", codecs::DecodePng, true, EncodePngFile, AlwaysLossless};
const FormatUnderTest kJpegFormat = {"jpeg_fuzz", codecs::DecodeJpeg, true, EncodeJpegFile, NeverLossless};
const FormatUnderTest kTiffFormat = {"tiff_fuzz", codecs::DecodeTiff, false, EncodeTiffFile, AlwaysLossless};
const FormatUnderTest kWebpFormat = {"webp_fuzz", codecs::DecodeWebp, true, EncodeWebpFile, WrittenLossless};

codecs::DecodeOptions TargetDecodeOptions() {
    codecs::DecodeOptions options;
    options.pixelLimit = kDecoderPixelLimit;
    return options;
}

}  // namespace zuzuviz::fuzzing
