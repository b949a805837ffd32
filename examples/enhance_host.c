/*
 * A host in plain C: it builds a dull, low-contrast picture in a global
 * memory block, hands it to each of the library's operations and shows what
 * changed.  Only the public header is used.
 */
#include <zuzuviz/zuzuviz.h>

#include <stdio.h>
#include <string.h>

enum { kWidth = 96, kHeight = 64 };

static DWORD RowStride24(LONG width) { return ((24u * (DWORD)width + 31u) / 32u) * 4u; }

/* A hazy landscape: a sky-to-ground gradient squeezed into 70..175 with a
 * warm cast, the way a faded print scans. */
static HGLOBAL NewHazyPicture(void) {
    const DWORD stride = RowStride24(kWidth);
    const SIZE_T size = sizeof(BITMAPINFOHEADER) + (SIZE_T)stride * kHeight;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    BITMAPINFOHEADER* header;
    BYTE* bits;
    int x, y;
    if (block == NULL) return NULL;
    header = (BITMAPINFOHEADER*)GlobalLock(block);
    memset(header, 0, sizeof *header);
    header->biSize = sizeof *header;
    header->biWidth = kWidth;
    header->biHeight = kHeight;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = stride * kHeight;
    bits = (BYTE*)(header + 1);
    for (y = 0; y < kHeight; ++y) {
        for (x = 0; x < kWidth; ++x) {
            BYTE* p = bits + (SIZE_T)y * stride + 3 * (SIZE_T)x;
            int tone = 70 + (y * 80) / kHeight + (x * 25) / kWidth;
            p[0] = (BYTE)(tone - 10); /* blue */
            p[1] = (BYTE)tone;        /* green */
            p[2] = (BYTE)(tone + 8);  /* red */
        }
    }
    GlobalUnlock(block);
    return block;
}

static HGLOBAL CopyBlock(HGLOBAL source) {
    const SIZE_T size = GlobalSize(source);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy == NULL) return NULL;
    memcpy(GlobalLock(copy), GlobalLock(source), size);
    GlobalUnlock(copy);
    GlobalUnlock(source);
    return copy;
}

/* Lowest and highest value of each channel (0 blue, 1 green, 2 red). */
static void ChannelRanges(HGLOBAL block, int low[3], int high[3]) {
    const BITMAPINFOHEADER* header = (const BITMAPINFOHEADER*)GlobalLock(block);
    const BYTE* bits = (const BYTE*)(header + 1);
    const DWORD stride = RowStride24(header->biWidth);
    int c, x, y;
    for (c = 0; c < 3; ++c) {
        low[c] = 255;
        high[c] = 0;
    }
    for (y = 0; y < header->biHeight; ++y) {
        for (x = 0; x < header->biWidth; ++x) {
            const BYTE* p = bits + (SIZE_T)y * stride + 3 * (SIZE_T)x;
            for (c = 0; c < 3; ++c) {
                if (p[c] < low[c]) low[c] = p[c];
                if (p[c] > high[c]) high[c] = p[c];
            }
        }
    }
    GlobalUnlock(block);
}

static void PrintPixel(const char* label, HGLOBAL block, int x, int y) {
    const BITMAPINFOHEADER* header = (const BITMAPINFOHEADER*)GlobalLock(block);
    const BYTE* p = (const BYTE*)(header + 1) + (SIZE_T)y * RowStride24(header->biWidth) + 3 * (SIZE_T)x;
    printf("    %s pixel (%2d,%2d): red %3d green %3d blue %3d\n", label, x, y, p[2], p[1], p[0]);
    GlobalUnlock(block);
}

static const char* ResultName(EnhanceResult result) {
    switch (result) {
        case ZR_Ok:
            return "Ok";
        case ZR_BadLevel:
            return "BadLevel";
        case ZR_BadImage:
            return "BadImage";
        case ZR_NoHistogram:
            return "NoHistogram";
        case ZR_CurveFailed:
            return "CurveFailed";
    }
    return "unknown";
}

static void Report(const char* name, HGLOBAL before, HGLOBAL after, EnhanceResult result) {
    static const char* const kChannels[3] = {"blue", "green", "red"};
    int lowBefore[3], highBefore[3], lowAfter[3], highAfter[3], c;
    /* The library leaves one lock of its own on the block: give it back. */
    UINT locks = GlobalFlags(after) & GMEM_LOCKCOUNT;
    printf("%s: %s (locks left on the block: %u)\n", name, ResultName(result), locks);
    while (locks-- > 0) GlobalUnlock(after);
    ChannelRanges(before, lowBefore, highBefore);
    ChannelRanges(after, lowAfter, highAfter);
    for (c = 2; c >= 0; --c) {
        printf("    %-5s %3d..%3d -> %3d..%3d\n", kChannels[c], lowBefore[c], highBefore[c], lowAfter[c], highAfter[c]);
    }
    PrintPixel("before", before, 10, 10);
    PrintPixel("after ", after, 10, 10);
    PrintPixel("before", before, 80, 50);
    PrintPixel("after ", after, 80, 50);
}

int main(void) {
    HGLOBAL original = NewHazyPicture();
    HGLOBAL combined, perChannel, midtones;
    EnhanceResult result;
    int failures = 0;
    if (original == NULL) {
        fprintf(stderr, "enhance_host: cannot allocate the sample picture\n");
        return 1;
    }
    combined = CopyBlock(original);
    perChannel = CopyBlock(original);
    midtones = CopyBlock(original);
    if (combined == NULL || perChannel == NULL || midtones == NULL) {
        fprintf(stderr, "enhance_host: cannot copy the sample picture\n");
        return 1;
    }

    printf("A hazy %dx%d picture, stretched three ways.\n\n", kWidth, kHeight);
    result = ZREnhanceDIB(combined, 5);
    failures += result != ZR_Ok;
    Report("ZREnhanceDIB", original, combined, result);
    result = ZUZuvizEnhanceDIB(perChannel, 5);
    failures += result != ZR_Ok;
    Report("ZUZuvizEnhanceDIB", original, perChannel, result);
    result = ZRAdjustMidtonesForDIB(midtones, 60, 50, 40);
    failures += result != ZR_Ok;
    Report("ZRAdjustMidtonesForDIB (60, 50, 40)", original, midtones, result);

    printf("\nZREnhanceDIB with level 0: %s\n", ResultName(ZREnhanceDIB(original, 0)));
    printf("ZREnhanceDIB with no picture: %s\n", ResultName(ZREnhanceDIB(NULL, 5)));

    GlobalFree(original);
    GlobalFree(combined);
    GlobalFree(perChannel);
    GlobalFree(midtones);
    return failures == 0 ? 0 : 1;
}
