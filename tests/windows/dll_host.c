/*
 * A Windows host in plain C that uses ZUZUVIZ.dll the way a host
 * application does: it loads the DLL with LoadLibraryA, finds each export by
 * name and by ordinal, and calls the exports on blocks from GlobalAlloc,
 * passing every argument in a full 32-bit slot.
 *
 *   dll_host [PATH-OF-ZUZUVIZ.dll]
 *
 * Prints each failed check and a closing "N passed, N failed" line; exits 0
 * only when every check passed.
 */
#include <windows.h>

#include <zuzuviz/version.h>
#include <zuzuviz/zuzuviz.h>

#include <stdio.h>
#include <string.h>

#include "tests/support/c_pictures.h"

/* The exports as a caller sees them: one 32-bit slot per argument, the
 * caller removes them.  The slots are DWORDs so that their upper bits can be
 * set. */
typedef EnhanceResult(__cdecl* LevelExport)(HGLOBAL dib, DWORD level);
typedef EnhanceResult(__cdecl* MidtoneExport)(HGLOBAL dib, DWORD red, DWORD green, DWORD blue);

static int passed;
static int failed;

static void Check(int ok, const char* what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAILED: %s\n", what);
    }
}

static void CheckResult(EnhanceResult got, EnhanceResult want, const char* what) {
    if (got == want) {
        ++passed;
    } else {
        ++failed;
        printf("FAILED: %s: result %d, expected %d\n", what, (int)got, (int)want);
    }
}

static void Gradient(int x, int y, BYTE bgr[3]) {
    int c;
    for (c = 0; c < 3; ++c) bgr[c] = (BYTE)(40 + 7 * x + 3 * y + 11 * c);
}
static void Grey(int x, int y, BYTE bgr[3]) {
    (void)x, (void)y;
    bgr[0] = bgr[1] = bgr[2] = 90;
}
/* Every value 0..255 once along a row, in every channel. */
static void Ramp(int x, int y, BYTE bgr[3]) {
    (void)y;
    bgr[0] = bgr[1] = bgr[2] = (BYTE)x;
}

static unsigned LockCount(HGLOBAL block) { return GlobalFlags(block) & GMEM_LOCKCOUNT; }

/* Drops every lock, so that the block can be compared and freed. */
static void UnlockAll(HGLOBAL block) {
    while (LockCount(block) > 0) GlobalUnlock(block);
}

static int SameBytes(HGLOBAL a, HGLOBAL b) {
    const SIZE_T size = GlobalSize(a);
    int same;
    if (size != GlobalSize(b)) return 0;
    same = memcmp(GlobalLock(a), GlobalLock(b), size) == 0;
    GlobalUnlock(a);
    GlobalUnlock(b);
    return same;
}

/* What a call must keep of the caller's block. */
typedef struct BlockState {
    unsigned locks;
    SIZE_T size;
    void* address;
} BlockState;

static BlockState StateOf(HGLOBAL block) {
    BlockState state;
    state.locks = LockCount(block);
    state.size = GlobalSize(block);
    state.address = GlobalLock(block);
    GlobalUnlock(block);
    return state;
}

/* After a call that got past the lock: one lock more, the same block at the
 * same handle and address, the same size. */
static void CheckBlockKept(HGLOBAL block, BlockState before, const char* what) {
    char label[160];
    void* address;
    snprintf(label, sizeof label, "%s: lock count one higher", what);
    Check(LockCount(block) == before.locks + 1, label);
    address = GlobalLock(block);
    snprintf(label, sizeof label, "%s: the block is still at its handle and address", what);
    Check(address != NULL && address == before.address && GlobalHandle(address) == block, label);
    GlobalUnlock(block);
    snprintf(label, sizeof label, "%s: the block keeps its size", what);
    Check(GlobalSize(block) == before.size, label);
}

/* One stretch export through a level slot: result, lock and block. */
static void CheckLevelCall(LevelExport call, const char* name, ShadePixel shade, DWORD levelSlot, EnhanceResult want) {
    char what[160];
    HGLOBAL block = NewPicture24(16, 8, shade);
    HGLOBAL original = NewPicture24(16, 8, shade);
    const BlockState before = StateOf(block);
    snprintf(what, sizeof what, "%s level slot 0x%lx", name, (unsigned long)levelSlot);
    CheckResult(call(block, levelSlot), want, what);
    CheckBlockKept(block, before, what);
    UnlockAll(block);
    if (want != ZR_Ok) Check(SameBytes(block, original), "a refused call leaves the pixels alone");
    GlobalFree(block);
    GlobalFree(original);
}

/* Two copies of the gradient, one called with `slot`, the other with
 * `plain`: the pixels must agree. */
static void CheckSlotReadAs(LevelExport call, DWORD slot, DWORD plain, const char* what) {
    HGLOBAL viaSlot = NewPicture24(16, 8, Gradient);
    HGLOBAL direct = NewPicture24(16, 8, Gradient);
    CheckResult(call(viaSlot, slot), ZR_Ok, what);
    CheckResult(call(direct, plain), ZR_Ok, what);
    UnlockAll(viaSlot);
    UnlockAll(direct);
    Check(SameBytes(viaSlot, direct), what);
    GlobalFree(viaSlot);
    GlobalFree(direct);
}

static void CheckMidtones(MidtoneExport call) {
    HGLOBAL ramp = NewPicture24(256, 1, Ramp);
    HGLOBAL viaSlots = NewPicture24(16, 8, Gradient);
    HGLOBAL direct = NewPicture24(16, 8, Gradient);
    HGLOBAL refused = NewPicture24(16, 8, Gradient);
    HGLOBAL original = NewPicture24(16, 8, Gradient);
    const BlockState rampBefore = StateOf(ramp);
    const BlockState refusedBefore = StateOf(refused);
    const BYTE* bits;
    int x, c, mapped = 1;

    /* 50 % in every channel: 0..126 stay, 127..254 gain one, 255 stays. */
    CheckResult(call(ramp, 50, 50, 50), ZR_Ok, "ZRAdjustMidtonesForDIB (50, 50, 50)");
    CheckBlockKept(ramp, rampBefore, "ZRAdjustMidtonesForDIB (50, 50, 50)");
    bits = (const BYTE*)GlobalLock(ramp) + sizeof(BITMAPINFOHEADER);
    for (x = 0; x < 256; ++x) {
        const int want = x < 127 ? x : x < 255 ? x + 1 : 255;
        for (c = 0; c < 3; ++c) mapped &= bits[3 * x + c] == want;
    }
    GlobalUnlock(ramp);
    Check(mapped, "the 50 % curve maps 0..126 to themselves, 127..254 one up, 255 to 255");

    /* 306 = 0x132: only the low byte, 50, counts. */
    CheckResult(call(viaSlots, 306, 0xFFFFFF32u, 0x100 + 50), ZR_Ok, "midtone slots 306, 0xFFFFFF32, 0x132");
    CheckResult(call(direct, 50, 50, 50), ZR_Ok, "midtone slots 50, 50, 50");
    UnlockAll(viaSlots);
    UnlockAll(direct);
    Check(SameBytes(viaSlots, direct), "a percentage slot of 306 is read as 50");

    CheckResult(call(refused, 50, 101, 50), ZR_CurveFailed, "a percentage of 101");
    CheckBlockKept(refused, refusedBefore, "a percentage of 101");
    UnlockAll(refused);
    Check(SameBytes(refused, original), "a refused midtone call leaves the pixels alone");

    CheckResult(call(NULL, 50, 50, 50), ZR_BadImage, "ZRAdjustMidtonesForDIB with no block");

    UnlockAll(ramp);
    GlobalFree(ramp);
    GlobalFree(viaSlots);
    GlobalFree(direct);
    GlobalFree(refused);
    GlobalFree(original);
}

static void CheckNoHistogram(LevelExport enhance, LevelExport colorEnhance, MidtoneExport midtones) {
    HGLOBAL topDown = NewPicture24(4, -4, Gradient);
    BlockState before = StateOf(topDown);
    CheckResult(enhance(topDown, 5), ZR_NoHistogram, "ZREnhanceDIB on a top-down block");
    CheckBlockKept(topDown, before, "ZREnhanceDIB on a top-down block");
    before = StateOf(topDown);
    CheckResult(colorEnhance(topDown, 5), ZR_NoHistogram, "ZUZuvizEnhanceDIB on a top-down block");
    CheckBlockKept(topDown, before, "ZUZuvizEnhanceDIB on a top-down block");
    before = StateOf(topDown);
    CheckResult(midtones(topDown, 50, 50, 50), ZR_NoHistogram, "ZRAdjustMidtonesForDIB on a top-down block");
    CheckBlockKept(topDown, before, "ZRAdjustMidtonesForDIB on a top-down block");
    UnlockAll(topDown);
    GlobalFree(topDown);
}

/* The DLL's version resource, as the shell's Details page reads it, says
 * the version of the headers built with it. */
static void CheckVersionResource(HMODULE module) {
    static char info[4096];
    char path[MAX_PATH];
    DWORD unused = 0;
    DWORD size = 0;
    VS_FIXEDFILEINFO* fixed = NULL;
    char* text = NULL;
    UINT length = 0;
    if (GetModuleFileNameA(module, path, sizeof path) == 0) path[0] = 0;
    size = GetFileVersionInfoSizeA(path, &unused);
    Check(size > 0 && size <= sizeof info && GetFileVersionInfoA(path, 0, size, info),
          "the DLL has version information");
    if (size == 0 || size > sizeof info) return;
    Check(VerQueryValueA(info, "\\", (void**)&fixed, &length) && length >= sizeof *fixed &&
              fixed->dwFileVersionMS == (DWORD)MAKELONG(ZUZUVIZ_VERSION_MINOR, ZUZUVIZ_VERSION_MAJOR) &&
              fixed->dwFileVersionLS == (DWORD)MAKELONG(0, ZUZUVIZ_VERSION_PATCH),
          "the fixed file version is the headers' version");
    Check(VerQueryValueA(info, "\\StringFileInfo\\040904B0\\FileVersion", (void**)&text, &length) &&
              strcmp(text, ZUZUVIZ_VERSION_STRING) == 0,
          "the FileVersion text is the headers' version");
}

/* FARPROC to the export's own type, through the one function pointer type
 * that every other converts to without a warning. */
static LevelExport AsLevelExport(FARPROC proc) { return (LevelExport)(void (*)(void))proc; }
static MidtoneExport AsMidtoneExport(FARPROC proc) { return (MidtoneExport)(void (*)(void))proc; }

int main(int argc, char** argv) {
    static const char* const kNames[3] = {"ZREnhanceDIB", "ZUZuvizEnhanceDIB", "ZRAdjustMidtonesForDIB"};
    const char* path = argc > 1 ? argv[1] : "ZUZUVIZ.dll";
    FARPROC byName[3];
    HMODULE module = LoadLibraryA(path);
    LevelExport enhance, colorEnhance;
    MidtoneExport midtones;
    int i;
    if (module == NULL) {
        printf("FAILED: LoadLibraryA(\"%s\"): error %lu\n", path, (unsigned long)GetLastError());
        return 1;
    }

    for (i = 0; i < 3; ++i) {
        char what[160];
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(i + 1));
        byName[i] = GetProcAddress(module, kNames[i]);
        snprintf(what, sizeof what, "%s is exported by name", kNames[i]);
        Check(byName[i] != NULL, what);
        snprintf(what, sizeof what, "ordinal %d is %s", i + 1, kNames[i]);
        Check(byOrdinal != NULL && byOrdinal == byName[i], what);
    }
    Check(GetProcAddress(module, MAKEINTRESOURCEA(4)) == NULL, "there is no ordinal 4");
    Check(GetProcAddress(module, "_ZREnhanceDIB") == NULL && GetProcAddress(module, "ZREnhanceDIB@8") == NULL,
          "no decorated name is exported");
    if (byName[0] == NULL || byName[1] == NULL || byName[2] == NULL) {
        printf("%d passed, %d failed\n", passed, failed);
        return 1;
    }
    enhance = AsLevelExport(byName[0]);
    colorEnhance = AsLevelExport(byName[1]);
    midtones = AsMidtoneExport(byName[2]);

    CheckResult(enhance(NULL, 0), ZR_BadImage, "ZREnhanceDIB with no block and level 0");
    CheckResult(colorEnhance(NULL, 5), ZR_BadImage, "ZUZuvizEnhanceDIB with no block");

    CheckLevelCall(enhance, "ZREnhanceDIB", Gradient, 5, ZR_Ok);
    CheckLevelCall(colorEnhance, "ZUZuvizEnhanceDIB", Gradient, 20, ZR_Ok);
    CheckLevelCall(enhance, "ZREnhanceDIB", Gradient, 0, ZR_BadLevel);
    CheckLevelCall(colorEnhance, "ZUZuvizEnhanceDIB", Gradient, 21, ZR_BadLevel);
    /* Only the low 16 bits of a level slot count. */
    CheckLevelCall(enhance, "ZREnhanceDIB", Gradient, 0x10001, ZR_Ok);
    CheckLevelCall(colorEnhance, "ZUZuvizEnhanceDIB", Gradient, 0xFFFF0014u, ZR_Ok);
    CheckLevelCall(enhance, "ZREnhanceDIB", Gradient, 0x10000, ZR_BadLevel);
    CheckLevelCall(colorEnhance, "ZUZuvizEnhanceDIB", Gradient, 0x70000, ZR_BadLevel);
    CheckSlotReadAs(enhance, 0x10001, 1, "a level slot of 0x10001 is level 1");
    CheckSlotReadAs(colorEnhance, 0xABCD0007u, 7, "a level slot of 0xABCD0007 is level 7");
    /* One grey: no range to stretch, counted together or per channel. */
    CheckLevelCall(enhance, "ZREnhanceDIB on one grey", Grey, 5, ZR_CurveFailed);
    CheckLevelCall(colorEnhance, "ZUZuvizEnhanceDIB on one grey", Grey, 5, ZR_CurveFailed);

    CheckMidtones(midtones);
    CheckNoHistogram(enhance, colorEnhance, midtones);
    CheckVersionResource(module);

    Check(FreeLibrary(module) != 0, "FreeLibrary");
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
