// Raster operations and PatBlt.
#include "platform/posix/gdi_raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zuzuviz::gdi {

RasterOp::RasterOp(DWORD rop, const Brush& brush)
    : paintsNothing_(brush.hollow && RopUsesPattern(rop)), copiesSource_((rop >> 16) == 0xCC) {
    const std::uint8_t table = RopTable(rop);
    const std::uint8_t pattern[3] = {BlueOf(brush.color), GreenOf(brush.color), RedOf(brush.color)};
    for (int channel = 0; channel < 3; ++channel) {
        const unsigned p = pattern[channel];
        for (int sd = 0; sd < 4; ++sd) {
            // Where the pattern bit is 0 the low half of the table decides,
            // where it is 1 the high half.
            const unsigned whenClear = (table >> sd) & 1u ? 0xFFu : 0u;
            const unsigned whenSet = (table >> (4 + sd)) & 1u ? 0xFFu : 0u;
            terms_[channel][sd] = static_cast<std::uint8_t>((whenClear & ~p) | (whenSet & p));
        }
    }
}

void CombineRow(const RasterOp& op, const std::uint8_t* source, std::uint8_t* dest, std::int32_t pixels) {
    if (op.CopiesSource()) {
        std::memcpy(dest, source, static_cast<std::size_t>(pixels) * 3);
        return;
    }
    for (std::int32_t x = 0; x < pixels; ++x) op.Apply(source + 3 * x, dest + 3 * x);
}

}  // namespace zuzuviz::gdi

using zuzuviz::gdi::DeviceContext;
using zuzuviz::gdi::LockedTable;
using zuzuviz::gdi::RasterOp;
using zuzuviz::gdi::Surface;

extern "C" {

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
    if (zuzuviz::gdi::RopUsesSource(rop)) return FALSE;
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr) return FALSE;
    const RasterOp op(rop, table->BrushOf(*dc));
    if (op.PaintsNothing()) return TRUE;

    // A negative size extends the rectangle to the left of or above the point.
    Surface& surface = table->TargetOf(*dc);
    const std::int64_t left = std::max<std::int64_t>(0, width < 0 ? std::int64_t{x} + width : x);
    const std::int64_t right = std::min<std::int64_t>(surface.width, width < 0 ? x : std::int64_t{x} + width);
    const std::int64_t top = std::max<std::int64_t>(0, height < 0 ? std::int64_t{y} + height : y);
    const std::int64_t bottom = std::min<std::int64_t>(surface.height, height < 0 ? y : std::int64_t{y} + height);
    if (left >= right || top >= bottom) return TRUE;

    // The operation takes no source: any row does, here the destination.
    const auto count = static_cast<std::int32_t>(right - left);
    std::vector<std::uint8_t> unused(static_cast<std::size_t>(count) * 3);
    for (auto row = static_cast<std::int32_t>(top); row < bottom; ++row) {
        std::uint8_t* dest = surface.Row(row) + 3 * left;
        zuzuviz::gdi::CombineRow(op, unused.data(), dest, count);
    }
    return TRUE;
}

}  // extern "C"
