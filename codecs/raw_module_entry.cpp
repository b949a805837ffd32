// The entry of the camera raw module: the only symbol it exports.
#include "codecs/raw_codec.h"
#include "codecs/format_module.h"
#include "codecs/format_module_build.h"

extern "C" __attribute__((visibility("default"))) const zuzuviz::codecs::FormatModule* zuzuviz_format_module_v1() {
    namespace codecs = zuzuviz::codecs;
    static const codecs::FormatModule module{
        codecs::kFormatModuleAbi, codecs::kFormatModuleBuild, nullptr, nullptr, nullptr, nullptr, &codecs::DecodeRaw};
    return &module;
}
