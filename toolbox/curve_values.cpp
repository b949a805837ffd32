#include "toolbox/curve_values.h"

#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {

const std::uint16_t* CurveValues(const zuzuviz_curves* curves, int channel, std::size_t* length) {
    if (length != nullptr) *length = 0;
    if (curves == nullptr || length == nullptr || channel < 0 || channel >= kTableCount) return nullptr;
    const std::vector<std::uint16_t>& values = curves->values[static_cast<std::size_t>(channel)];
    if (values.empty()) return nullptr;
    *length = values.size();
    return values.data();
}

}  // namespace zuzuviz::toolbox_impl
