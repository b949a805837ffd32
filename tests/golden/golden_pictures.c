/*
 * Runs the three exports on fixed pictures and writes what they leave
 * behind, so that two builds of the library (Linux and the Windows DLL) can
 * be compared byte for byte.
 *
 *   golden_pictures OUTPUT-DIRECTORY
 *
 * For every case it writes OUTPUT-DIRECTORY/<case>.bin, the whole block after
 * the call, and one line "<case> <result> <bytes>" to OUTPUT-DIRECTORY/cases.txt
 * and to the standard output.  The directory must exist.  The pictures are chosen so that the double-precision steps
 * matter: clip counts whose product lies just below a whole number, and
 * midtone curves over every percentage pattern that makes uneven ramps.
 */
#include <stdio.h>

#include "tests/support/c_pictures.h"

/* A faded scan: a gradient squeezed into 70..175 with a warm cast. */
static void Haze(int x, int y, BYTE bgr[3]) {
    const int tone = 70 + (y * 80) / 64 + (x * 25) / 96;
    bgr[0] = (BYTE)(tone - 10);
    bgr[1] = (BYTE)tone;
    bgr[2] = (BYTE)(tone + 8);
}

/* 230 x 100 = 23,000 pixels: at level 11 the clip count is 252 only when
 * 11 x 0.001 is taken first in double precision.  Red holds 252 pixels at 0
 * and 253 at 255, so 252 and 253 give different pictures. */
static void ClipEdge(int x, int y, BYTE bgr[3]) {
    const int i = y * 230 + x;
    bgr[0] = (BYTE)((i * 7) % 256);
    bgr[1] = (BYTE)(i % 256);
    bgr[2] = (BYTE)(i < 252 ? 0 : i < 252 + 253 ? 255 : 128);
}

/* Uneven noise over the full range from a fixed linear congruential
 * sequence; 61 pixels make rows with padding. */
static void Noise(int x, int y, BYTE bgr[3]) {
    DWORD state = (DWORD)(y * 61 + x) * 2654435761u + 12345u;
    state = state * 1103515245u + 12345u;
    bgr[2] = (BYTE)(state >> 24);
    state = state * 1103515245u + 12345u;
    bgr[1] = (BYTE)(30 + (state >> 24) % 190);
    state = state * 1103515245u + 12345u;
    bgr[0] = (BYTE)(60 + (state >> 24) % 120);
}

/* Every value once in every channel, in three orders. */
static void Ramp(int x, int y, BYTE bgr[3]) {
    bgr[0] = (BYTE)((x * 7 + y) & 0xFF);
    bgr[1] = (BYTE)(255 - x);
    bgr[2] = (BYTE)x;
}

typedef struct Picture {
    const char* name;
    LONG width, height;
    ShadePixel shade;
} Picture;

static const Picture kPictures[] = {
    {"haze", 96, 64, Haze},
    {"clipedge", 230, 100, ClipEdge},
    {"noise", 61, 37, Noise},
    {"ramp", 256, 3, Ramp},
};

static const WORD kLevels[] = {1, 5, 11, 20};

/* Midtone percentages: the even middle, the edges, and uneven ones. */
static const BYTE kMidtones[][3] = {
    {50, 50, 50}, {0, 100, 13}, {37, 61, 83}, {99, 1, 70}, {23, 77, 45},
};

static int failures;
static FILE* caseList;

static void WriteCase(const char* directory, const char* name, HGLOBAL block, EnhanceResult result) {
    char path[512];
    const SIZE_T size = GlobalSize(block);
    const void* bytes = GlobalLock(block);
    FILE* file;
    snprintf(path, sizeof path, "%s/%s.bin", directory, name);
    file = fopen(path, "wb");
    if (file == NULL || bytes == NULL || fwrite(bytes, 1, size, file) != size) {
        fprintf(stderr, "golden_pictures: cannot write %s\n", path);
        ++failures;
    }
    if (file != NULL && fclose(file) != 0) ++failures;
    GlobalUnlock(block);
    fprintf(caseList, "%s %d %lu\n", name, (int)result, (unsigned long)size);
    printf("%s %d %lu\n", name, (int)result, (unsigned long)size);
}

/* Runs one call on a fresh copy of the picture and records it. */
static void RunCase(const char* directory, const Picture* picture, const char* label, int operation, WORD level,
                    const BYTE* midtones) {
    char name[128];
    HGLOBAL block = NewPicture24(picture->width, picture->height, picture->shade);
    EnhanceResult result;
    if (block == NULL) {
        fprintf(stderr, "golden_pictures: cannot allocate %s\n", picture->name);
        ++failures;
        return;
    }
    switch (operation) {
        case 0:
            result = ZREnhanceDIB(block, level);
            break;
        case 1:
            result = ZUZuvizEnhanceDIB(block, level);
            break;
        default:
            result = ZRAdjustMidtonesForDIB(block, midtones[0], midtones[1], midtones[2]);
            break;
    }
    snprintf(name, sizeof name, "%s-%s", picture->name, label);
    WriteCase(directory, name, block, result);
    GlobalUnlock(block); /* the lock the call left */
    GlobalFree(block);
}

int main(int argc, char** argv) {
    char listPath[512];
    size_t p, i;
    if (argc != 2) {
        fprintf(stderr, "usage: golden_pictures OUTPUT-DIRECTORY\n");
        return 2;
    }
    snprintf(listPath, sizeof listPath, "%s/cases.txt", argv[1]);
    caseList = fopen(listPath, "w");
    if (caseList == NULL) {
        fprintf(stderr, "golden_pictures: cannot write %s\n", listPath);
        return 1;
    }
    for (p = 0; p < sizeof kPictures / sizeof kPictures[0]; ++p) {
        const Picture* picture = &kPictures[p];
        for (i = 0; i < sizeof kLevels / sizeof kLevels[0]; ++i) {
            char label[32];
            snprintf(label, sizeof label, "combined%u", (unsigned)kLevels[i]);
            RunCase(argv[1], picture, label, 0, kLevels[i], NULL);
            snprintf(label, sizeof label, "channels%u", (unsigned)kLevels[i]);
            RunCase(argv[1], picture, label, 1, kLevels[i], NULL);
        }
        for (i = 0; i < sizeof kMidtones / sizeof kMidtones[0]; ++i) {
            char label[32];
            snprintf(label, sizeof label, "midtones%u-%u-%u", (unsigned)kMidtones[i][0], (unsigned)kMidtones[i][1],
                     (unsigned)kMidtones[i][2]);
            RunCase(argv[1], picture, label, 2, 0, kMidtones[i]);
        }
    }
    if (fclose(caseList) != 0) ++failures;
    return failures == 0 ? 0 : 1;
}
