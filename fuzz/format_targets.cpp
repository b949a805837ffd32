#include "fuzz/format_targets.h"

#include "codecs/gif_codec.h"
#include "codecs/heif_codec.h"
#include "codecs/jxl_codec.h"
#include "codecs/raw_codec.h"

namespace zuzuviz::fuzzing {
namespace {

using codecs::EncodeStatus;
using codecs::Picture;

bool EncodeGifFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    const EncodeStatus status = codecs::EncodeGif(picture, file, error);
    if (status == EncodeStatus::Failed) file.clear();  // more colours than GIF holds: not written
    return status == EncodeStatus::Ok || status == EncodeStatus::Failed;
}

bool EncodeHeifFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    codecs::HeifSettings settings;
    settings.container = picture.info.sourceFormat;
    settings.lossless = true;
    return codecs::EncodeHeif(picture, settings, file, error) == EncodeStatus::Ok;
}

bool EncodeJxlFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    return codecs::EncodeJxl(picture, {}, file, error) == EncodeStatus::Ok;
}

bool AlwaysLossless(const Picture&) { return true; }
bool WrittenLossless(const Picture& readBack) { return readBack.info.jxlLossless; }

}  // namespace

const FormatUnderTest kGifFormat = {"gif_fuzz", codecs::DecodeGif, true, EncodeGifFile, AlwaysLossless};
const FormatUnderTest kHeifFormat = {"heif_fuzz", codecs::DecodeHeif, false, EncodeHeifFile, AlwaysLossless};
const FormatUnderTest kJxlFormat = {"jxl_fuzz", codecs::DecodeJxl, true, EncodeJxlFile, WrittenLossless};
const FormatUnderTest kRawFormat = {"raw_fuzz", codecs::DecodeRaw, true, nullptr, AlwaysLossless};

}  // namespace zuzuviz::fuzzing
