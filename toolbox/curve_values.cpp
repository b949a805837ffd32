// zuzuviz_curves_values: the tables as the values they hold, whatever the
// depth (the curves keep them so; the byte tables are made from them).
#include "toolbox/toolbox_objects.h"

using namespace zuzuviz::toolbox_impl;

extern "C" {

ZUZUVIZ_TOOLBOX_API const uint16_t* zuzuviz_curves_values(const zuzuviz_curves* curves, int channel, size_t* length) {
    if (length != nullptr) *length = 0;
    if (curves == nullptr || length == nullptr || channel < 0 || channel >= kTableCount) return nullptr;
    const std::vector<std::uint16_t>& values = curves->values[static_cast<std::size_t>(channel)];
    if (values.empty()) return nullptr;
    *length = values.size();
    return values.data();
}

}  // extern "C"
