// The codecs whose libraries are heavy to load (HEIF and AVIF through
// libheif and its encoders, JPEG XL through libjxl, camera raw through
// LibRaw) live in modules of their own, zuzuviz-codecs-heif.so, -jxl.so and
// -raw.so, so that a program that meets none of those files loads none of
// those libraries.  Each module is loaded the first time one of its files is
// read or written, and kept until the process ends.  Recognising the files
// (heif_codec.h, jxl_codec.h, raw_codec.h) needs no module.
//
// A module is looked for beside the program or shared object that holds
// these codecs (the tool, the Python package's extension), then in the
// installed parts' folder, first as it lies from there, then where this
// build installs it.  A module that is missing, cannot be loaded or comes
// from another build fails each call, saying why: UnsupportedLayout on
// reading, Failed on writing.
#ifndef ZUZUVIZ_CODECS_FORMAT_MODULES_H
#define ZUZUVIZ_CODECS_FORMAT_MODULES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/heif_codec.h"
#include "codecs/jxl_codec.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// The path of the part `name` (a module, or a program such as the levels
// server) where the paragraph above looks for modules, or an empty string
// with `why` naming the places looked in.
std::string FindPart(const char* name, std::string& why);

// DecodeHeif, EncodeHeif, DecodeJxl, EncodeJxl and DecodeRaw, each through
// its module.
DecodeResult DecodeHeifOnDemand(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                                Picture& picture);
EncodeStatus EncodeHeifOnDemand(const Picture& picture, const HeifSettings& settings, std::vector<std::uint8_t>& heif,
                                std::string& error);
DecodeResult DecodeJxlOnDemand(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                               Picture& picture);
EncodeStatus EncodeJxlOnDemand(const Picture& picture, const JxlSettings& settings, std::vector<std::uint8_t>& jxl,
                               std::string& error);
DecodeResult DecodeRawOnDemand(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                               Picture& picture);

}  // namespace zuzuviz::codecs

#endif
