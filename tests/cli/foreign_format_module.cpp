// A format module as another build of zuzuviz would make it, for
// check_tool_parts.cmake: the tool must refuse it, never call it.
#include "codecs/format_module.h"

extern "C" __attribute__((visibility("default"))) const zuzuviz::codecs::FormatModule* zuzuviz_format_module_v1() {
    static const zuzuviz::codecs::FormatModule module{
        zuzuviz::codecs::kFormatModuleAbi, "0.9.0 another build", nullptr, nullptr, nullptr, nullptr, nullptr};
    return &module;
}
