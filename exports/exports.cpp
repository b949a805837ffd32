// The library's outside face: three functions over the caller's block.
#include <zuzuviz/zuzuviz.h>

#include <cstdint>

#include "exports/enhancement_driver.h"

extern "C" {

ZUZUVIZ_API EnhanceResult ZUZUVIZ_CALL ZREnhanceDIB(HGLOBAL dib, WORD level) {
    return zuzuviz::RunEnhancement(dib, zuzuviz::DoEnhance, level);
}

ZUZUVIZ_API EnhanceResult ZUZUVIZ_CALL ZUZuvizEnhanceDIB(HGLOBAL dib, WORD level) {
    return zuzuviz::RunEnhancement(dib, zuzuviz::DoColorEnhance, level);
}

ZUZUVIZ_API EnhanceResult ZUZUVIZ_CALL ZRAdjustMidtonesForDIB(HGLOBAL dib, BYTE red, BYTE green, BYTE blue) {
    const std::uint8_t midtones[3] = {red, green, blue};
    return zuzuviz::RunEnhancement(dib, zuzuviz::DoAdjustMidtones, reinterpret_cast<std::uintptr_t>(midtones));
}

}  // extern "C"
