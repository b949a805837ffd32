/* The smallest host: one grey ramp, one stretch. */
#include <zuzuviz/zuzuviz.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    const LONG width = 16;
    const SIZE_T size = sizeof(BITMAPINFOHEADER) + 48;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    BITMAPINFOHEADER* header = (BITMAPINFOHEADER*)GlobalLock(dib);
    BYTE* bits = (BYTE*)(header + 1);
    EnhanceResult result;
    LONG x;
    header->biSize = sizeof *header;
    header->biWidth = width;
    header->biHeight = 1;
    header->biPlanes = 1;
    header->biBitCount = 24;
    for (x = 0; x < width; ++x) memset(bits + 3 * x, 100 + (int)x, 3);
    GlobalUnlock(dib);

    result = ZREnhanceDIB(dib, 1);
    bits = (BYTE*)GlobalLock(dib) + sizeof(BITMAPINFOHEADER);
    printf("result %d, first %d, last %d\n", (int)result, bits[0], bits[3 * (width - 1)]);
    GlobalUnlock(dib); /* ours */
    GlobalUnlock(dib); /* the library's */
    GlobalFree(dib);
    return result == ZR_Ok && bits != NULL ? 0 : 1;
}
