#!/usr/bin/env python3
"""Writes the seed corpora of the library's fuzz targets.

  fuzz/make_seeds.py [FUZZ_DIR]     (default: the folder of this script)

fuzz/corpus/bmp_reader_fuzz/ gets small BMP files of every header form and
layout the reader knows; fuzz/corpus/dib_image_fuzz/ gets the same pictures
as packed DIBs (the files without their file header), each behind a few
operation records and with a block length that fits, falls short or runs
over.  Every seed is named by its contents, so running this again changes
nothing unless the pictures here change.
"""
import hashlib
import os
import struct
import sys

BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_ALPHABITFIELDS = 0, 1, 2, 3, 6


def stride(bits, width):
    return (bits * width + 31) // 32 * 4


def info_header(width, height, bits, compression=BI_RGB, clr_used=0, size_image=None,
                header_size=40):
    if size_image is None:
        size_image = stride(bits, max(width, 0)) * abs(height) if compression == BI_RGB else 0
    header = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression,
                         size_image, 2835, 2835, clr_used, 0)
    return header + bytes(header_size - 40)


def core_header(width, height, bits):
    return struct.pack("<IHHHH", 12, width, height, 1, bits)


def table(entries, entry_bytes=4):
    out = bytearray()
    for i in range(entries):
        out += bytes([i * 37 % 256, 255 - i * 11 % 256, i * 5 % 256])
        if entry_bytes == 4:
            out.append(0)
    return bytes(out)


def masks(*values):
    return b"".join(struct.pack("<I", v) for v in values)


def pattern(count, seed=1):
    return bytes((seed + 7 * i) % 256 for i in range(count))


def bmp(bitmap, with_file_header=True, gap=0):
    """A file: optional file header (bfOffBits past `gap` bytes), then the rest."""
    header, rest_before_bits, bits = bitmap
    if not with_file_header:
        return header + rest_before_bits + bits
    off_bits = 14 + len(header) + len(rest_before_bits) + gap
    file_header = struct.pack("<HIHHI", 0x4D42, off_bits + len(bits), 0, 0, off_bits)
    return file_header + header + rest_before_bits + bytes(gap) + bits


def pictures():
    """(name, (header, masks and table, bits)) of the pictures to seed with."""
    rle8 = bytes([2, 1, 2, 2, 0, 0, 0, 2, 1, 0, 3, 3, 0, 1])  # runs, a delta, end of bitmap
    rle4 = bytes([4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 4, 0x21, 0, 1])
    yield "24-bit-3x2", (info_header(3, 2, 24), b"", pattern(stride(24, 3) * 2))
    yield "24-bit-top-down", (info_header(2, -3, 24), b"", pattern(stride(24, 2) * 3, 9))
    yield "24-bit-no-size-image", (info_header(4, 2, 24, size_image=0), b"", pattern(24, 3))
    yield "8-bit-256", (info_header(4, 3, 8), table(256), pattern(12, 5))
    yield "8-bit-16", (info_header(5, 3, 8, clr_used=16), table(16), bytes(i % 16 for i in range(24)))
    yield "4-bit", (info_header(5, 2, 4, clr_used=16), table(16), pattern(8, 2))
    yield "1-bit", (info_header(9, 3, 1, clr_used=2), table(2), pattern(12, 0x5A))
    yield "16-bit-rgb", (info_header(3, 2, 16), b"", pattern(16, 4))
    yield "32-bit-rgb", (info_header(2, 2, 32), b"", pattern(16, 6))
    yield "16-bit-565", (info_header(3, 2, 16, BI_BITFIELDS, size_image=16),
                         masks(0xF800, 0x07E0, 0x001F), pattern(16, 8))
    yield "16-bit-555-palette", (info_header(3, 2, 16, BI_BITFIELDS, clr_used=4, size_image=16),
                                 masks(0x7C00, 0x03E0, 0x001F) + table(4), pattern(16, 10))
    yield "32-bit-masks", (info_header(2, 2, 32, BI_BITFIELDS, size_image=16),
                           masks(0xFF0000, 0xFF00, 0xFF), pattern(16, 12))
    yield "32-bit-alpha-masks", (info_header(2, 2, 32, BI_ALPHABITFIELDS, size_image=16),
                                 masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000), pattern(16, 14))
    v5 = info_header(2, 2, 32, BI_BITFIELDS, size_image=16, header_size=124)
    v5 = v5[:40] + masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000) + v5[56:]
    yield "124-byte-header", (v5, b"", pattern(16, 16))
    yield "rle8", (info_header(4, 2, 8, BI_RLE8, clr_used=4, size_image=len(rle8)), table(4), rle8)
    yield "rle4", (info_header(6, 2, 4, BI_RLE4, clr_used=16, size_image=len(rle4)), table(16), rle4)
    yield "core-8-bit", (core_header(4, 2, 8), table(256, 3), pattern(8, 20))
    yield "core-24-bit", (core_header(3, 2, 24) + bytes(28), b"", pattern(24, 22))
    yield "no-columns", (info_header(0, 0x7FFFFFFF, 24), b"", b"")
    yield "large-clr-used", (info_header(2, 2, 24, clr_used=65537), table(1), pattern(16, 24))


# Operation records of the image target: a code byte and 15 argument bytes.
def record(code, *args):
    body = bytes(args)[:15]
    return bytes([code]) + body + bytes(15 - len(body))


OPERATION_LISTS = [
    [record(0), record(1), record(2), record(9)],              # walk, invert, flip, accessors
    [record(3, 1, 1), record(3, 0, 0x2C, 0x01)],               # a quarter turn, then an odd angle
    [record(4, 13, 10, 1), record(5, 10, 12, 0)],              # resample, copy with a size
    [record(5, 0, 0, 2), record(6, 2, 0, 3, 0, 40, 0, 30, 0, 2, 7)],  # whole copy, draw framed
    [record(7), record(8, 0, 5, 0), record(8, 1, 3, 0)],       # save and reload, both stretches
    [record(8, 2, 0, 0, 40, 60, 80), record(0)],               # midtones, then walk
]


def image_seeds(picture):
    header, before_bits, bits = picture
    block = header + before_bits + bits
    for number, operations in enumerate(OPERATION_LISTS):
        slack = [0, -1, 8, -len(block) + 20][number % 4]
        control = struct.pack("<hB", max(slack, -32768), len(operations) - 1)
        yield control + b"".join(operations) + block


def write(folder, contents, suffix):
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(contents).hexdigest()[:16] + suffix
    with open(os.path.join(folder, name), "wb") as out:
        out.write(contents)


def main(argv):
    fuzz_dir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    reader = os.path.join(fuzz_dir, "corpus", "bmp_reader_fuzz")
    image = os.path.join(fuzz_dir, "corpus", "dib_image_fuzz")
    for name, picture in pictures():
        write(reader, bmp(picture), ".bmp")
        if name in ("24-bit-3x2", "8-bit-16"):
            write(reader, bmp(picture, with_file_header=False), ".bmp")
            write(reader, bmp(picture, gap=6), ".bmp")
        for seed in image_seeds(picture):
            write(image, seed, ".bin")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
