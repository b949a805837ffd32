#!/usr/bin/python3
"""Writes the seed corpora of the tool's decoder fuzz targets.

  fuzz/make_decoder_seeds.py [FUZZ_DIR]     (default: the folder of this script)

Run it with Debian's Python (Pillow, tifffile, numpy); LittleCMS and
TurboJPEG, which the build needs anyway, are called through ctypes for the
CMYK profile and the YCCK and oddly subsampled JPEGs that Pillow cannot
write, and jpegtran (libjpeg-turbo-progs) adds restart markers and
arithmetic coding.  One folder a target, under FUZZ_DIR/corpus/:

  bmp_layouts_fuzz  every header form and layout of fuzz/make_seeds.py, and
                    run-length escapes, masks of every header size, OS/2
                    headers, a 32-bit alpha byte, JPEG and PNG inside, and
                    files cut short
  png_fuzz          every colour type and depth, transparency, interlacing,
                    every row filter, profile, EXIF, resolution and text
                    chunks, a bad checksum and a file cut short
  jpeg_fuzz         baseline, progressive, optimised, arithmetic-coded,
                    restart markers, grey, every chroma subsampling, CMYK
                    and YCCK with and without a CMYK profile, EXIF
                    orientations, JFIF density, an RGB profile, damaged
                    and cut-short files
  webp_fuzz         lossy with alpha, lossless with alpha, EXIF, XMP and an
                    animation (the suite's files are kept there too)
  tiff_fuzz         byte orders, BigTIFF, pages, tiles, planes, palette,
                    profile and resolution (the suite's files are kept
                    there too)

Each target also gets small files from the peers' own writers, at every
compression and option they offer for it: tiffcp (Deflate at several
levels and with the predictor, LZW, PackBits, JPEG, tiles, separate
planes), cwebp (lossless at -z 0 and 9, lossy, alpha), jpegtran
(progressive, arithmetic, restarts), ImageMagick and Pillow.

Every seed is named by its contents, so running this again changes
nothing unless the pictures here change (or a peer's writer does).
"""
import ctypes
import ctypes.util
import hashlib
import io
import os
import struct
import subprocess
import sys
import zlib

import numpy
import tifffile
from PIL import Image
from PIL.TiffImagePlugin import IFDRational

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_seeds  # noqa: E402  (the library's BMP pictures)


def saved(image, form, **options):
    out = io.BytesIO()
    image.save(out, form, **options)
    return out.getvalue()


def gradient(width, height, mode="RGB"):
    rgb = Image.new("RGB", (width, height))
    rgb.putdata([(x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1), (x * y * 7) & 0xFF)
                 for y in range(height) for x in range(width)])
    return rgb.convert(mode)


def exif_bytes(orientation=None, dpi=None):
    """EXIF data as Pillow gives it to JPEG and WebP, behind Exif and two 0s."""
    exif = Image.Exif()
    if orientation is not None:
        exif[0x0112] = orientation
    if dpi is not None:
        exif[0x011A] = IFDRational(dpi, 1)
        exif[0x011B] = IFDRational(dpi, 1)
        exif[0x0128] = 2
    return exif.tobytes()


def tiff_headed_exif(orientation=None, dpi=None):
    """The same from its TIFF header on, as PNG's eXIf chunk holds it."""
    return exif_bytes(orientation, dpi)[6:]


# LittleCMS through ctypes: an sRGB profile, and a small CMYK one (a 3 x 3
# x 3 x 3 table into Lab) that the CMYK conversion can use.
def lcms():
    library = ctypes.CDLL(ctypes.util.find_library("lcms2") or "liblcms2.so.2")
    for name in ("cmsCreate_sRGBProfile", "cmsCreateProfilePlaceholder", "cmsMLUalloc", "cmsD50_XYZ",
                 "cmsPipelineAlloc", "cmsStageAllocCLut16bit"):
        getattr(library, name).restype = ctypes.c_void_p
    library.cmsCreateProfilePlaceholder.argtypes = [ctypes.c_void_p]
    library.cmsSetProfileVersion.argtypes = [ctypes.c_void_p, ctypes.c_double]
    for name in ("cmsSetDeviceClass", "cmsSetColorSpace", "cmsSetPCS"):
        getattr(library, name).argtypes = [ctypes.c_void_p, ctypes.c_uint32]
    library.cmsMLUalloc.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
    library.cmsMLUsetASCII.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]
    library.cmsWriteTag.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_void_p]
    library.cmsPipelineAlloc.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32]
    library.cmsStageAllocCLut16bit.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32,
                                               ctypes.c_uint32, ctypes.c_void_p]
    library.cmsPipelineInsertStage.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
    library.cmsSaveProfileToMem.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint32)]
    library.cmsCloseProfile.argtypes = [ctypes.c_void_p]
    library.cmsPipelineFree.argtypes = [ctypes.c_void_p]
    library.cmsMLUfree.argtypes = [ctypes.c_void_p]
    return library


def profile_bytes(library, profile):
    """The saved profile, dated 2024-01-01 so that every run writes the same
    bytes, its MD5 ID (where it has one) made again for that date."""
    size = ctypes.c_uint32(0)
    library.cmsSaveProfileToMem(profile, None, ctypes.byref(size))
    buffer = ctypes.create_string_buffer(size.value)
    library.cmsSaveProfileToMem(profile, buffer, ctypes.byref(size))
    library.cmsCloseProfile(profile)
    saved_profile = bytearray(buffer.raw[:size.value])
    saved_profile[24:36] = struct.pack(">6H", 2024, 1, 1, 0, 0, 0)
    if any(saved_profile[84:100]):
        hashed = bytearray(saved_profile)
        hashed[44:48] = bytes(4)
        hashed[64:68] = bytes(4)
        hashed[84:100] = bytes(16)
        saved_profile[84:100] = hashlib.md5(hashed).digest()
    return bytes(saved_profile)


def signature(text):
    return struct.unpack(">I", text.encode())[0]


def cmyk_profile(library):
    grid = 3
    table = []
    for c in range(grid):
        for m in range(grid):
            for y in range(grid):
                for k in range(grid):
                    c_, m_, y_, k_ = (v / (grid - 1) for v in (c, m, y, k))
                    lightness = 100 * (1 - 0.3 * c_ - 0.35 * m_ - 0.1 * y_) * (1 - 0.9 * k_)
                    a = 60 * m_ - 40 * c_
                    b = 70 * y_ - 50 * c_ - 20 * m_
                    table += [round(lightness * 65535 / 100), round((a + 128) * 257), round((b + 128) * 257)]
    values = (ctypes.c_uint16 * len(table))(*table)
    profile = library.cmsCreateProfilePlaceholder(None)
    library.cmsSetProfileVersion(profile, 2.1)
    library.cmsSetDeviceClass(profile, signature("prtr"))
    library.cmsSetColorSpace(profile, signature("CMYK"))
    library.cmsSetPCS(profile, signature("Lab "))
    description = library.cmsMLUalloc(None, 1)
    library.cmsMLUsetASCII(description, b"en", b"US", b"zuzuviz seed CMYK")
    library.cmsWriteTag(profile, signature("desc"), description)
    library.cmsWriteTag(profile, signature("wtpt"), library.cmsD50_XYZ())
    pipeline = library.cmsPipelineAlloc(None, 4, 3)
    library.cmsPipelineInsertStage(pipeline, 0, library.cmsStageAllocCLut16bit(None, grid, 4, 3, values))
    library.cmsWriteTag(profile, signature("A2B0"), pipeline)
    saved_profile = profile_bytes(library, profile)
    library.cmsPipelineFree(pipeline)
    library.cmsMLUfree(description)
    return saved_profile


# ---------------------------------------------------------------- BMP


def bmp_file(width, height, bits, compression, data, table=b"", header_size=40, masks=b"", clr_used=None):
    """A BMP file with a Windows header of header_size bytes (masks inside
    it from 52 bytes on, after a 40-byte one), a table of RGBQUADs and
    `data` as the bits."""
    entries = len(table) // 4 if clr_used is None else clr_used
    header = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression,
                         len(data), 2835, 2835, entries, 0)
    if header_size > 40:
        header = (header + masks + bytes(header_size))[:header_size]
        extra = b""
    else:
        extra = masks
    offset = 14 + len(header) + len(extra) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + extra + table + data


def os2_file(header_size, width, height, bits, data, table, compression=0):
    """An OS/2 2.x file: a header of 16 to 64 bytes, RGBQUAD table."""
    header = struct.pack("<IIIHH", header_size, width, height, 1, bits)
    if header_size >= 20:
        header += struct.pack("<I", compression)
    header = (header + bytes(64))[:header_size]
    offset = 14 + header_size + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + table + data


def bmp_seeds():
    for _name, picture in make_seeds.pictures():
        yield make_seeds.bmp(picture)
    table = bytes([0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0])
    masks565 = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    masks8888 = struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    masks1010 = struct.pack("<III", 0x3FF00000, 0xFFC00, 0x3FF)
    # RLE8: runs, an end of line, a move, absolute runs of odd and even length.
    yield bmp_file(4, 3, 8, 1, bytes([2, 1, 0, 0, 0, 2, 1, 1, 1, 2, 0, 3, 1, 2, 3, 0, 0, 1]), table)
    yield bmp_file(6, 2, 8, 1, bytes([0, 3, 1, 2, 3, 0, 3, 2, 0, 0, 0, 4, 3, 2, 1, 0, 0, 1]), table)
    # RLE4: runs of two colours, absolute nibbles, an early end of picture.
    yield bmp_file(4, 2, 4, 2, bytes([4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1]), table)
    yield bmp_file(7, 2, 4, 2, bytes([0, 5, 0x12, 0x31, 0x20, 0, 7, 0x21, 0, 0, 3, 0x33, 0, 1]), table)
    # Bit fields after 40, 52, 56 and 108-byte headers, alpha too, and fields
    # wider than 8 bits (a 16-bit picture).
    yield bmp_file(3, 1, 16, 3, struct.pack("<HHH", 0x0020, 0xF81F, 0) + bytes(2), masks=masks565)
    yield bmp_file(3, 1, 16, 3, struct.pack("<HHH", 0x7C00, 0x03E0, 0x001F) + bytes(2), header_size=52,
                   masks=struct.pack("<III", 0x7C00, 0x03E0, 0x001F))
    yield bmp_file(2, 1, 32, 3, struct.pack("<II", 0x80102030, 0x7FFFFFFF), header_size=56, masks=masks8888)
    yield bmp_file(2, 1, 32, 3, struct.pack("<II", 0x80102030, 0), header_size=108, masks=masks8888)
    yield bmp_file(2, 1, 32, 6, struct.pack("<II", 0x80102030, 0), masks=masks8888)
    yield bmp_file(2, 1, 32, 3, struct.pack("<I", (1023 << 20) | 7) * 2, masks=masks1010)
    # 32 bits without masks, the fourth byte alpha; 2-bit colours; top-down.
    yield bmp_file(2, 2, 32, 0, struct.pack("<IIII", 0x80102030, 0xFF405060, 0x00708090, 0x10A0B0C0))
    yield bmp_file(5, 2, 2, 0, bytes([0x1B, 0xC0, 0, 0, 0xE4, 0x40, 0, 0]), table)
    yield bmp_file(3, -2, 8, 0, bytes([0, 1, 2, 0, 3, 2, 1, 0]), table)
    # OS/2 2.x headers of 16 and 64 bytes, and a 64-byte one with 24 bits.
    yield os2_file(16, 2, 1, 8, bytes([1, 2, 0, 0]), table)
    yield os2_file(64, 2, 2, 8, bytes([1, 2, 0, 0, 3, 0, 0, 0]), table)
    yield os2_file(64, 2, 1, 24, bytes([10, 20, 30, 40, 50, 60, 0, 0]), b"")
    # PNG and JPEG as the bits, the PNG with an EXIF orientation.
    yield bmp_file(3, 2, 0, 5, saved(gradient(3, 2), "PNG"))
    yield bmp_file(3, 2, 0, 5, saved(gradient(3, 2, "RGBA"), "PNG", exif=exif_bytes(6)))
    yield bmp_file(5, 4, 0, 4, saved(gradient(5, 4), "JPEG", quality=70))
    # Cut short: rows missing, run-length data stopping mid-line.
    yield bmp_file(4, 4, 24, 0, bytes(range(40)))[:-20]
    yield bmp_file(8, 2, 8, 1, bytes([4, 1, 0, 0, 4, 2, 3, 3]), table)


# ---------------------------------------------------------------- PNG


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def pack_row(values, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    if depth == 8:
        return bytes(values)
    out = bytearray()
    per_byte = 8 // depth
    for start in range(0, len(values), per_byte):
        byte = 0
        for i, value in enumerate(values[start:start + per_byte]):
            byte |= value << (8 - depth * (i + 1))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filtered(rows, bytes_per_pixel, first_filter):
    """Each row behind its filter byte, the filters taken in turn."""
    out = bytearray()
    previous = bytes(len(rows[0])) if rows else b""
    for number, row in enumerate(rows):
        kind = (first_filter + number) % 5
        line = bytearray()
        for i, value in enumerate(row):
            left = row[i - bytes_per_pixel] if i >= bytes_per_pixel else 0
            up = previous[i]
            corner = previous[i - bytes_per_pixel] if i >= bytes_per_pixel else 0
            predictor = [0, left, up, (left + up) // 2, paeth(left, up, corner)][kind]
            line.append((value - predictor) & 0xFF)
        out.append(kind)
        out += line
        previous = row
    return bytes(out)


def png_file(width, height, depth, colour_type, interlace=False, before=(), after=(), pieces=1, first_filter=0):
    channels = CHANNELS[colour_type]
    top = (1 << depth) - 1
    bytes_per_pixel = max(1, channels * depth // 8)

    def sample(x, y, s):
        return (x * 5 + y * 3 + s * 7) % (top + 1) if colour_type != 3 else (x + y) % min(top + 1, 4)

    raw = b""
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        columns = list(range(x0, width, dx))
        if not columns:
            continue
        rows = [pack_row([sample(x, y, s) for x in columns for s in range(channels)], depth)
                for y in range(y0, height, dy)]
        raw += filtered(rows, bytes_per_pixel, first_filter)
    data = zlib.compress(raw, 9)
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlace else 0)
    step = -(-len(data) // pieces)
    idat = b"".join(png_chunk(b"IDAT", data[i:i + step]) for i in range(0, len(data), step))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + b"".join(before) + idat + b"".join(after) +
            png_chunk(b"IEND", b""))


def png_seeds(srgb):
    palette = png_chunk(b"PLTE", bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255]))
    for depth in (1, 2, 4, 8, 16):
        yield png_file(5, 3, depth, 0, first_filter=depth)
    for depth in (1, 2, 4, 8):
        yield png_file(6, 2, depth, 3, before=[palette])
    yield png_file(4, 3, 8, 3, before=[palette, png_chunk(b"tRNS", bytes([0, 128]))])
    yield png_file(4, 3, 8, 0, before=[png_chunk(b"tRNS", struct.pack(">H", 7))])
    yield png_file(4, 3, 16, 0, before=[png_chunk(b"tRNS", struct.pack(">H", 7))])
    yield png_file(4, 3, 8, 2, before=[png_chunk(b"tRNS", struct.pack(">HHH", 5, 10, 15))])
    for colour_type in (2, 4, 6):
        for depth in (8, 16):
            yield png_file(4, 3, depth, colour_type, first_filter=colour_type + depth)
    yield png_file(9, 7, 8, 0, interlace=True)
    yield png_file(9, 9, 16, 6, interlace=True, first_filter=2)
    yield png_file(7, 5, 2, 3, interlace=True, before=[palette])
    yield png_file(1, 1, 8, 2, interlace=True)
    yield png_file(12, 6, 8, 2, pieces=3, first_filter=4)
    # Profile, EXIF turning the picture, resolution, text and other chunks.
    yield png_file(4, 2, 8, 2, before=[png_chunk(b"iCCP", b"sRGB\0\0" + zlib.compress(srgb)),
                                       png_chunk(b"pHYs", struct.pack(">IIB", 11811, 11811, 1))])
    yield png_file(3, 2, 8, 6, before=[png_chunk(b"eXIf", tiff_headed_exif(6, 300))])
    yield png_file(3, 2, 8, 0, before=[png_chunk(b"gAMA", struct.pack(">I", 45455)),
                                       png_chunk(b"sBIT", bytes([5])), png_chunk(b"bKGD", struct.pack(">H", 3)),
                                       png_chunk(b"tEXt", b"Title\0seed")],
                   after=[png_chunk(b"zTXt", b"Comment\0\0" + zlib.compress(b"a comment")),
                          png_chunk(b"iTXt", b"Author\0\0\0\0\0zuzuviz"),
                          png_chunk(b"tIME", struct.pack(">HBBBBB", 2024, 1, 2, 3, 4, 5)),
                          png_chunk(b"zzZz", b"private")])
    # Damage: a checksum off by one, the image data cut short.
    good = png_file(6, 4, 8, 2)
    yield good[:33 + 20] + bytes([good[33 + 20] ^ 1]) + good[33 + 21:]
    yield good[:-30]


# ---------------------------------------------------------------- JPEG

TJPF_RGB, TJPF_CMYK = 0, 11
TJSAMP = {"444": 0, "422": 1, "420": 2, "440": 4, "411": 5}
TJFLAG_PROGRESSIVE = 16384


def turbojpeg_encode(pixels, width, height, pixel_format, subsampling, quality=75, flags=0):
    library = ctypes.CDLL(ctypes.util.find_library("turbojpeg") or "libturbojpeg.so.0")
    library.tjInitCompress.restype = ctypes.c_void_p
    library.tjCompress2.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_int, ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.c_int, ctypes.c_int, ctypes.c_int]
    library.tjFree.argtypes = [ctypes.c_void_p]
    library.tjDestroy.argtypes = [ctypes.c_void_p]
    handle = library.tjInitCompress()
    buffer = ctypes.c_void_p()
    size = ctypes.c_ulong(0)
    channels = 4 if pixel_format == TJPF_CMYK else 3
    if library.tjCompress2(handle, pixels, width, width * channels, height, pixel_format, ctypes.byref(buffer),
                           ctypes.byref(size), subsampling, quality, flags) != 0:
        raise RuntimeError("TurboJPEG could not encode")
    jpeg = ctypes.string_at(buffer, size.value)
    library.tjFree(buffer)
    library.tjDestroy(handle)
    return jpeg


def with_icc(jpeg, profile):
    """The JPEG with the profile in one APP2 segment after SOI."""
    body = b"ICC_PROFILE\0" + bytes([1, 1]) + profile
    return jpeg[:2] + b"\xff\xe2" + struct.pack(">H", len(body) + 2) + body + jpeg[2:]


def jpegtran(jpeg, *options):
    return subprocess.run(["jpegtran", *options], input=jpeg, stdout=subprocess.PIPE, check=True).stdout


def jpeg_seeds(srgb, cmyk):
    rgb = gradient(9, 7)
    yield saved(rgb, "JPEG", quality=80)
    yield saved(rgb, "JPEG", quality=80, subsampling=0)
    yield saved(rgb, "JPEG", quality=80, subsampling=1)
    yield saved(rgb, "JPEG", quality=80, progressive=True)
    yield saved(gradient(17, 9), "JPEG", quality=60, optimize=True)
    yield saved(rgb.convert("L"), "JPEG", quality=80)
    yield saved(gradient(1, 1), "JPEG", quality=80)
    for orientation in (3, 6, 5):
        yield saved(gradient(5, 3), "JPEG", quality=70, exif=exif_bytes(orientation, 72 if orientation == 3 else None))
    yield saved(rgb, "JPEG", quality=70, dpi=(300, 300))
    yield saved(rgb, "JPEG", quality=70, icc_profile=srgb)
    sixteen = saved(gradient(16, 16), "JPEG", quality=75)
    yield jpegtran(sixteen, "-restart", "1B")
    yield jpegtran(sixteen, "-arithmetic")
    yield jpegtran(sixteen, "-arithmetic", "-progressive", "-restart", "1")
    packed = bytes(rgb.tobytes())
    for name in ("440", "411"):
        yield turbojpeg_encode(packed, 9, 7, TJPF_RGB, TJSAMP[name])
    # CMYK the Adobe way (Pillow), YCCK (TurboJPEG), each with a CMYK profile too.
    inks = gradient(6, 4, "CMYK")
    yield saved(inks, "JPEG", quality=80)
    yield saved(inks, "JPEG", quality=80, icc_profile=cmyk)
    ycck = turbojpeg_encode(inks.tobytes(), 6, 4, TJPF_CMYK, TJSAMP["420"])
    yield ycck
    yield with_icc(ycck, cmyk)
    yield turbojpeg_encode(inks.tobytes(), 6, 4, TJPF_CMYK, TJSAMP["444"], flags=TJFLAG_PROGRESSIVE)
    # Damage: cut short, and a byte of the entropy-coded data changed.
    whole = saved(gradient(16, 16), "JPEG", quality=90)
    yield whole[:len(whole) * 3 // 4]
    scan = whole.rindex(b"\xff\xda")
    yield whole[:scan + 20] + bytes([whole[scan + 20] ^ 0x5A]) + whole[scan + 21:]


# ---------------------------------------------------------------- WebP and TIFF


def webp_seeds():
    rgba = gradient(8, 6, "RGBA")
    rgba.putalpha(Image.linear_gradient("L").resize((8, 6)))
    yield saved(rgba, "WEBP", quality=60)
    yield saved(rgba, "WEBP", lossless=True)
    yield saved(gradient(6, 4), "WEBP", quality=60, exif=exif_bytes(6))
    yield saved(gradient(6, 4), "WEBP", lossless=True, xmp=b"<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")
    frames = [gradient(4, 4), gradient(4, 4).transpose(Image.Transpose.ROTATE_90)]
    yield saved(frames[0], "WEBP", save_all=True, append_images=frames[1:], duration=100, lossless=True)


def tiff_file(pages, **common):
    out = io.BytesIO()
    with tifffile.TiffWriter(out, **common) as writer:
        for page, options in pages:
            writer.write(page, **options)
    return out.getvalue()


def tiff_seeds(srgb):
    rows, columns = numpy.mgrid[0:6, 0:5]
    grey8 = (rows * 40 + columns * 9).astype(numpy.uint8)
    rgb8 = numpy.dstack([grey8, grey8[::-1], (rows * columns * 11).astype(numpy.uint8)])
    rgb16 = rgb8.astype(numpy.uint16) * 257
    rgba8 = numpy.dstack([rgb8, (columns * 60).astype(numpy.uint8)])
    yield tiff_file([(rgb8, {"photometric": "rgb"})], byteorder=">")
    yield tiff_file([(grey8.astype(numpy.uint16) * 300, {"photometric": "minisblack"})], bigtiff=True)
    yield tiff_file([(grey8, {"photometric": "minisblack"}), (rgb16, {"photometric": "rgb"}),
                     (rgba8, {"photometric": "rgb", "extrasamples": [2]})])
    big = numpy.tile(rgba8, (4, 4, 1))
    yield tiff_file([(big, {"photometric": "rgb", "tile": (16, 16), "compression": "zlib", "predictor": True,
                            "extrasamples": [2]})])
    yield tiff_file([(numpy.moveaxis(rgb8, 2, 0), {"photometric": "rgb", "planarconfig": "separate",
                                                    "rowsperstrip": 1})])
    colours = numpy.zeros((3, 256), numpy.uint16)
    colours[0, :] = numpy.arange(256) * 257
    colours[2, :] = (255 - numpy.arange(256)) * 257
    yield tiff_file([(grey8, {"photometric": "palette", "colormap": colours})])
    yield tiff_file([(grey8, {"photometric": "miniswhite", "resolution": (300, 300), "resolutionunit": 2})])
    yield tiff_file([(rgb8, {"photometric": "rgb", "compression": "zlib",
                             "extratags": [(34675, "B", len(srgb), srgb, True)]})])


# ---------------------------------------------------------------- peer writers


def run_tool(command, data, suffix_in, suffix_out):
    """`command` (with IN and OUT for the file names) on `data`; the bytes it
    writes, or None where the program is missing."""
    import shutil
    import tempfile
    if shutil.which(command[0]) is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in" + suffix_in)
        target = os.path.join(folder, "out" + suffix_out)
        with open(source, "wb") as out:
            out.write(data)
        arguments = [source if part == "IN" else target if part == "OUT" else part for part in command]
        subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(target, "rb") as written:
            return written.read()


def peer_seeds():
    """Small files from the peers' own writers at each compression and
    option, per target: libtiff's tiffcp, cwebp, jpegtran, ImageMagick and
    Pillow.  A writer that is not installed is left out."""
    rgb = gradient(12, 10)
    rgba = gradient(12, 10, "RGBA")
    rgba.putalpha(Image.linear_gradient("L").resize((12, 10)))
    tiff = saved(rgb, "TIFF")
    png = saved(rgba, "PNG")
    jpeg = saved(rgb, "JPEG", quality=85)
    seeds = {"tiff_fuzz": [], "webp_fuzz": [], "jpeg_fuzz": [], "png_fuzz": [], "bmp_layouts_fuzz": []}
    tiffcp = [["-c", "zip:p1"], ["-c", "zip:p6"], ["-c", "zip:p9"], ["-c", "zip:2"], ["-c", "lzw"],
              ["-c", "lzw:2"], ["-c", "packbits"], ["-c", "jpeg"], ["-c", "none", "-r", "3"],
              ["-t", "-w", "16", "-l", "16", "-c", "zip"], ["-t", "-w", "16", "-l", "16", "-c", "lzw"],
              ["-p", "separate", "-c", "zip"], ["-p", "separate", "-c", "lzw", "-r", "2"]]
    for options in tiffcp:
        seeds["tiff_fuzz"].append(run_tool(["tiffcp", *options, "IN", "OUT"], tiff, ".tif", ".tif"))
    cwebp = [["-lossless", "-z", "0"], ["-lossless", "-z", "9"], ["-lossless", "-exact"], ["-q", "10"],
             ["-q", "90", "-m", "6"], ["-q", "50", "-alpha_q", "20"], ["-near_lossless", "40"]]
    for options in cwebp:
        seeds["webp_fuzz"].append(run_tool(["cwebp", "-quiet", *options, "IN", "-o", "OUT"], png, ".png", ".webp"))
    for options in (["-progressive"], ["-arithmetic"], ["-progressive", "-arithmetic"], ["-optimize"],
                    ["-restart", "2"], ["-grayscale"]):
        seeds["jpeg_fuzz"].append(run_tool(["jpegtran", *options, "-outfile", "OUT", "IN"], jpeg, ".jpg", ".jpg"))
    convert = "convert-im6.q16"
    magick = {
        "tiff_fuzz": [(["-compress", "zip"], ".tif"), (["-compress", "lzw"], ".tif"),
                      (["-compress", "rle"], ".tif"), (["-depth", "16", "-compress", "zip"], ".tif")],
        "webp_fuzz": [(["-define", "webp:lossless=true"], ".webp"), (["-quality", "40"], ".webp")],
        "jpeg_fuzz": [(["-interlace", "plane", "-quality", "60"], ".jpg"), (["-sampling-factor", "4:2:2"], ".jpg")],
        "png_fuzz": [(["-interlace", "plane"], ".png"), (["-depth", "16"], ".png"), (["-type", "palette"], ".png")],
        "bmp_layouts_fuzz": [(["-compress", "rle", "-type", "palette"], ".bmp"), (["-type", "palette"], ".bmp"),
                             ([], ".bmp"), (["-define", "bmp:format=bmp3"], ".bmp"),
                             (["-define", "bmp:format=bmp2"], ".bmp")],
    }
    for target, forms in magick.items():
        for options, suffix in forms:
            seeds[target].append(run_tool([convert, "IN", *options, "OUT"], png, ".png", suffix))
    for compression in ("tiff_deflate", "tiff_lzw", "packbits", "jpeg", "tiff_adobe_deflate"):
        seeds["tiff_fuzz"].append(saved(rgb, "TIFF", compression=compression))
    seeds["webp_fuzz"] += [saved(rgba, "WEBP", lossless=True, method=6), saved(rgb, "WEBP", quality=30, method=0)]
    seeds["jpeg_fuzz"] += [saved(rgb, "JPEG", progressive=True, optimize=True), saved(rgb, "JPEG", subsampling=0)]
    seeds["png_fuzz"] += [saved(rgba, "PNG", optimize=True), saved(rgb.convert("P"), "PNG")]
    seeds["bmp_layouts_fuzz"] += [saved(rgb, "BMP"), saved(rgb.convert("P"), "BMP"), saved(rgb.convert("1"), "BMP")]
    return {target: [seed for seed in files if seed] for target, files in seeds.items()}


def main(argv):
    fuzz_dir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    corpus = os.path.join(fuzz_dir, "corpus")
    library = lcms()
    srgb = profile_bytes(library, library.cmsCreate_sRGBProfile())
    cmyk = cmyk_profile(library)
    targets = [("bmp_layouts_fuzz", bmp_seeds(), ".bmp"), ("png_fuzz", png_seeds(srgb), ".png"),
               ("jpeg_fuzz", jpeg_seeds(srgb, cmyk), ".jpg"), ("webp_fuzz", webp_seeds(), ".webp"),
               ("tiff_fuzz", tiff_seeds(srgb), ".tif")]
    for target, seeds, suffix in targets:
        for seed in seeds:
            make_seeds.write(os.path.join(corpus, target), seed, suffix)
    suffixes = {target: suffix for target, _seeds, suffix in targets}
    for target, seeds in peer_seeds().items():
        for seed in seeds:
            make_seeds.write(os.path.join(corpus, target), seed, suffixes[target])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
