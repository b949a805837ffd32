#include "tests/support/c_pictures.h"

#include <string.h>

DWORD RowStride24(LONG width) { return ((24u * (DWORD)width + 31u) / 32u) * 4u; }

HGLOBAL NewPicture24(LONG width, LONG height, ShadePixel shade) {
    const LONG rows = height < 0 ? -height : height;
    const DWORD stride = RowStride24(width);
    const SIZE_T size = sizeof(BITMAPINFOHEADER) + (SIZE_T)stride * (SIZE_T)rows;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    BITMAPINFOHEADER* header;
    BYTE* bits;
    int x, y;
    if (block == NULL) return NULL;
    header = (BITMAPINFOHEADER*)GlobalLock(block);
    memset(header, 0, size);
    header->biSize = sizeof *header;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = stride * (DWORD)rows;
    bits = (BYTE*)(header + 1);
    for (y = 0; y < rows; ++y)
        for (x = 0; x < width; ++x) shade(x, y, bits + (SIZE_T)y * stride + 3 * (SIZE_T)x);
    GlobalUnlock(block);
    return block;
}
