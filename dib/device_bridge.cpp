// Device bitmap capture and DIB blitting.
#include "dib/device_bridge.h"

namespace zuzuviz {

HGLOBAL CaptureBitmapAsDIB(HBITMAP, DWORD, WORD, HPALETTE, WORD) { return nullptr; }

int BlitDIB(HDC, std::int32_t, std::int32_t, std::int32_t, std::int32_t, HGLOBAL, HPALETTE,
            std::int32_t, std::int32_t, std::int32_t, std::int32_t, DWORD, WORD) {
    return 0;
}

}  // namespace zuzuviz
