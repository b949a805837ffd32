// What a format module offers the program that loads it (see
// format_modules.h): one exported function, kFormatModuleEntry, answering a
// table of the module's codecs.  The module and the program are checked to
// come from the same build before any codec is called, so they agree on
// every type the table names.
#ifndef ZUZUVIZ_CODECS_FORMAT_MODULE_H
#define ZUZUVIZ_CODECS_FORMAT_MODULE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/heif_codec.h"
#include "codecs/jxl_codec.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Raised, with the entry's name, whenever the table changes; the first two
// fields keep their places in every version, so that a module of another
// version is refused in words instead of called.
constexpr std::uint32_t kFormatModuleAbi = 1;
constexpr char kFormatModuleEntry[] = "zuzuviz_format_module_v1";

using DecodeFunction = DecodeResult (*)(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                                        Picture& picture);
using HeifEncodeFunction = EncodeStatus (*)(const Picture& picture, const HeifSettings& settings,
                                            std::vector<std::uint8_t>& heif, std::string& error);
using JxlEncodeFunction = EncodeStatus (*)(const Picture& picture, const JxlSettings& settings,
                                           std::vector<std::uint8_t>& jxl, std::string& error);

// A module fills in the codecs it holds and leaves the others null.
struct FormatModule {
    std::uint32_t abi;  // kFormatModuleAbi
    const char* build;  // kFormatModuleBuild of the build that made it
    DecodeFunction decodeHeif;
    HeifEncodeFunction encodeHeif;
    DecodeFunction decodeJxl;
    JxlEncodeFunction encodeJxl;
    DecodeFunction decodeRaw;
};

}  // namespace zuzuviz::codecs

// The entry every module defines, with default visibility (its only
// exported symbol).
extern "C" const zuzuviz::codecs::FormatModule* zuzuviz_format_module_v1();

#endif
