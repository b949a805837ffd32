"""Pictures for the package's tests, and the library's exports and the tool as references."""

import ctypes
import os
import re
import shutil
import struct
import subprocess

import numpy as np
import pytest


def photo(height, width, channels=3, *, seed=0, low=30, high=210, cast=(12, 0, -14), dtype=np.uint8):
    """A faded, tinted picture: a smooth scene with noise between low and high (a cast per channel)."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    scene = 0.5 + 0.25 * np.sin(x / max(width, 1) * 5.0) * np.cos(y / max(height, 1) * 3.0)
    scene = scene + rng.normal(0.0, 0.06, (height, width))
    planes = [np.clip(low + (high - low) * scene + shift, 0, 255) for shift in cast[:3]]
    if channels == 1:
        picture = planes[1]
    else:
        picture = np.dstack(planes)
        if channels == 4:
            picture = np.dstack([picture, rng.integers(1, 256, (height, width))])
    picture = np.rint(picture).astype(np.uint8)
    return picture.astype(np.uint16) * 257 if dtype == np.uint16 else picture


class Exports:
    """ZREnhanceDIB, ZUZuvizEnhanceDIB and ZRAdjustMidtonesForDIB on a packed DIB of an array's pixels."""

    GMEM_MOVEABLE = 0x0002

    def __init__(self, path):
        self.library = ctypes.CDLL(path)
        for name, arguments in (("GlobalAlloc", [ctypes.c_uint, ctypes.c_size_t]),
                                ("GlobalLock", [ctypes.c_void_p]), ("GlobalUnlock", [ctypes.c_void_p]),
                                ("GlobalFree", [ctypes.c_void_p])):
            getattr(self.library, name).argtypes = arguments
        self.library.GlobalAlloc.restype = ctypes.c_void_p
        self.library.GlobalLock.restype = ctypes.c_void_p
        self.library.GlobalFree.restype = ctypes.c_void_p
        self.library.ZREnhanceDIB.argtypes = [ctypes.c_void_p, ctypes.c_uint16]
        self.library.ZUZuvizEnhanceDIB.argtypes = [ctypes.c_void_p, ctypes.c_uint16]
        self.library.ZRAdjustMidtonesForDIB.argtypes = [ctypes.c_void_p] + [ctypes.c_uint8] * 3

    def _run(self, rgb, call):
        """The array's pixels through call(handle) in a 24-bit bottom-up DIB; the result code and pixels."""
        height, width = rgb.shape[:2]
        stride = (width * 3 + 3) & ~3
        rows = np.zeros((height, stride), np.uint8)
        rows[:, :width * 3] = rgb[::-1, :, ::-1].reshape(height, width * 3)
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, rows.size, 0, 0, 0, 0)
        block = header + rows.tobytes()
        handle = self.library.GlobalAlloc(self.GMEM_MOVEABLE, len(block))
        assert handle
        try:
            ctypes.memmove(self.library.GlobalLock(handle), block, len(block))
            self.library.GlobalUnlock(handle)
            result = call(handle)
            # Every result but BadImage leaves a lock of the library's own.
            address = self.library.GlobalLock(handle)
            data = ctypes.string_at(address + 40, rows.size)
            self.library.GlobalUnlock(handle)
            self.library.GlobalUnlock(handle)
        finally:
            self.library.GlobalFree(handle)
        out = np.frombuffer(data, np.uint8).reshape(height, stride)[:, :width * 3]
        return result, out.reshape(height, width, 3)[::-1, :, ::-1].copy()

    def enhance(self, rgb, level, per_channel=False):
        call = self.library.ZUZuvizEnhanceDIB if per_channel else self.library.ZREnhanceDIB
        return self._run(rgb, lambda handle: call(handle, level))

    def midtones(self, rgb, red, green, blue):
        return self._run(rgb, lambda handle: self.library.ZRAdjustMidtonesForDIB(handle, red, green, blue))


@pytest.fixture(scope="session")
def exports():
    path = os.environ.get("ZUZUVIZ_EXPORTS_LIBRARY")
    if not path:
        pytest.skip("ZUZUVIZ_EXPORTS_LIBRARY (libzuzuviz.so of the build) is not set; make test sets it")
    return Exports(path)


@pytest.fixture(scope="session")
def tool():
    path = os.environ.get("ZUZUVIZ_TOOL") or shutil.which("zuzuviz")
    if not path:
        pytest.skip("ZUZUVIZ_TOOL (the zuzuviz tool of the build) is not set; make test sets it")
    return path


# What the module may link: the codecs' libraries (codecs/CMakeLists.txt;
# add a new codec's here), the C and C++ runtimes and the loader, and the
# sanitizers' runtimes in a sanitizer build.  Nothing of the tool's sheets
# or server (cairo, pango, fontconfig), nor of the codecs in modules of
# their own (below), and not libpython: the interpreter
# provides it.
CODEC_LIBRARIES = ["spng", "turbojpeg", "jpeg", "tiff", "webp", "webpmux", "webpdemux", "lcms2", "exif", "gif"]
# What HEIF and AVIF, JPEG XL and camera raw load, from their modules only.
HEIF_LIBRARIES = re.compile(r"lib(heif|aom|dav1d|de265|x265|numa)[-.]")
JXL_LIBRARIES = re.compile(r"lib(jxl|jxl_threads|hwy|brotli\w+)[-.]")
RAW_LIBRARIES = re.compile(r"lib(raw_r|gomp)[-.]")
RUNTIME_LIBRARIES = [r"stdc\+\+", "m", "gcc_s", "c", "pthread", "dl", "asan", "ubsan"]
_ALLOWED = re.compile(r"(lib(%s)|ld-linux[-\w]*)\.so(\.[0-9]+)*" % "|".join(CODEC_LIBRARIES + RUNTIME_LIBRARIES))


def needed_libraries(path):
    """The shared libraries an ELF file names as NEEDED."""
    dynamic = subprocess.run(["readelf", "-d", str(path)], check=True, capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dynamic)


def unwanted_libraries(names):
    return [name for name in names if not _ALLOWED.fullmatch(name)]
