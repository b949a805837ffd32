#!/usr/bin/env python3
"""Writes the seed corpus of the tool's decoder fuzz target.

  fuzz/make_decoder_seeds.py [FUZZ_DIR]     (default: the folder of this script)

fuzz/corpus/picture_decoder_fuzz/ gets small BMP files of the layouts the
decoder reads (run-length escapes, masks, OS/2 headers, JPEG and PNG
inside), PNG files of every colour type, interlaced and with EXIF, and
JPEG files (baseline, progressive, grey, CMYK, turned by EXIF).  Pillow
writes the PNG and JPEG ones.  Every seed is named by its contents.
"""
import hashlib
import io
import os
import struct
import sys
import zlib

from PIL import Image


def bmp(width, height, bits, compression, data, table=b"", header_size=40, masks=b""):
    header = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression,
                         len(data), 2835, 2835, len(table) // 4, 0)
    header = (header + masks + bytes(header_size))[:header_size] if header_size != 40 else header
    extra = masks if header_size == 40 else b""
    offset = 14 + len(header) + len(extra) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + extra + table + data


def bmp_seeds():
    table = bytes([0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0])
    masks565 = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    masks8888 = struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    yield bmp(4, 3, 8, 1, bytes([2, 1, 0, 0, 0, 2, 1, 1, 1, 2, 0, 3, 1, 2, 3, 0, 0, 1]), table)
    yield bmp(4, 2, 4, 2, bytes([4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1]), table)
    yield bmp(3, 1, 16, 3, struct.pack("<HHH", 0x0020, 0xF81F, 0) + bytes(2), masks=masks565)
    yield bmp(2, 1, 32, 3, struct.pack("<II", 0x80102030, 0), header_size=108, masks=masks8888)
    yield bmp(2, 1, 32, 6, struct.pack("<II", 0x80102030, 0), masks=masks8888)
    yield bmp(2, 1, 32, 3, struct.pack("<I", (1023 << 20) | 7) * 2, masks=struct.pack("<III", 0x3FF00000, 0xFFC00, 0x3FF))
    os2 = struct.pack("<IIIHH", 16, 2, 1, 1, 8)
    yield b"BM" + struct.pack("<IHHI", 14 + 16 + 16 + 4, 0, 0, 14 + 16 + 16) + os2 + table + bytes([1, 2, 0, 0])
    inner = io.BytesIO()
    Image.new("RGB", (3, 2), (200, 100, 50)).save(inner, "PNG")
    yield bmp(3, 2, 0, 5, inner.getvalue())


def saved(image, form, **options):
    out = io.BytesIO()
    image.save(out, form, **options)
    return out.getvalue()


def interlaced_png(width, height):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        if x0 >= width:
            continue
        for y in range(y0, height, dy):
            raw.append(0)
            raw.extend((x + y) & 0xFF for x in range(x0, width, dx))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 1)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")


def png_and_jpeg_seeds():
    rgb = Image.new("RGB", (9, 7))
    rgb.putdata([(x * 28, y * 36, (x * y) & 0xFF) for y in range(7) for x in range(9)])
    exif = Image.Exif()
    exif[0x0112] = 6
    yield saved(rgb, "PNG")
    yield saved(rgb, "PNG", exif=exif.tobytes())
    yield saved(rgb.convert("L").convert("1"), "PNG")
    yield saved(rgb.convert("P"), "PNG", transparency=3)
    yield saved(rgb.convert("RGBA"), "PNG")
    yield saved(Image.new("I;16", (5, 3), 1000), "PNG")
    yield interlaced_png(9, 7)
    yield saved(rgb, "JPEG", quality=80)
    yield saved(rgb, "JPEG", quality=80, progressive=True)
    yield saved(rgb, "JPEG", quality=80, exif=exif.tobytes())
    yield saved(rgb.convert("L"), "JPEG", quality=80)
    yield saved(rgb.convert("CMYK"), "JPEG", quality=80)


def main(argv):
    fuzz_dir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(fuzz_dir, "corpus", "picture_decoder_fuzz")
    os.makedirs(folder, exist_ok=True)
    for seed in list(bmp_seeds()) + list(png_and_jpeg_seeds()):
        name = hashlib.sha256(seed).hexdigest()[:16] + ".bin"
        with open(os.path.join(folder, name), "wb") as out:
            out.write(seed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
