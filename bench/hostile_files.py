#!/usr/bin/env python3
"""Writes small files whose headers declare far larger pictures than their
data can fill, the inputs of bench/hostile_memory.py and the fixtures of the
decoder tests (tests/hostile/).

  hostile_files.py FOLDER [--raised]

Each file is under 1 KB.  The default set declares pictures within the
tool's default pixel limit (2^29); --raised adds the ones meant for a raised
--max-pixels (about 2^31 pixels).  Only the standard library is used, so
that the files are the same on every machine.
"""
import os
import struct
import sys
import zlib


def bmp(width, height, bits, compression, table, data):
    """A BMP file with a 40-byte header; negative heights are top-down."""
    offset = 14 + 40 + len(table)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(data), 2835, 2835,
                         len(table) // 4, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + table + data


GREY_PAIR = bytes([0, 0, 0, 0, 255, 255, 255, 0])


def rle8_end_of_picture(side):
    """RLE8 whose data is the end-of-picture escape alone."""
    return bmp(side, side, 8, 1, GREY_PAIR, b"\x00\x01")


def rle4_moves(side):
    """RLE4 that sets one pixel, then moves 255 rows up at a time to the top."""
    data = bytearray(b"\x01\x10")
    for _ in range(min(side // 255, 60)):
        data += b"\x00\x02\x00\xff"
    return bmp(side, side, 4, 2, GREY_PAIR, bytes(data + b"\x00\x01"))


def rle8_rows(side):
    """RLE8 that ends every row at once: an end-of-line escape a row."""
    return bmp(side, side, 8, 1, GREY_PAIR, b"\x00\x00" * 400 + b"\x00\x01")


class BitWriter:
    """Bits least significant first, as VP8L stores them."""

    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, value, bits):
        self.value |= value << self.count
        self.count += bits

    def bytes(self):
        return self.value.to_bytes((self.count + 7) // 8, "little")


def riff(chunks):
    body = b"WEBP"
    for kind, data in chunks:
        body += kind + struct.pack("<I", len(data)) + data + (b"\x00" if len(data) % 2 else b"")
    return b"RIFF" + struct.pack("<I", len(body)) + body


def vp8l_solid(width, height):
    """A lossless WebP of one colour: five prefix codes of one symbol each,
    so that its pixels take no bits at all."""
    bits = BitWriter()
    bits.put(0x2F, 8)
    bits.put(width - 1, 14)
    bits.put(height - 1, 14)
    bits.put(0, 1)  # no alpha
    bits.put(0, 3)  # version
    bits.put(0, 1)  # no transform
    bits.put(0, 1)  # no colour cache
    bits.put(0, 1)  # no meta prefix codes
    for symbol in (128, 64, 192, 255, 0):  # green, red, blue, alpha, distance
        bits.put(1, 1)  # simple code
        bits.put(0, 1)  # one symbol
        bits.put(1, 1)  # of 8 bits
        bits.put(symbol, 8)
    return riff([(b"VP8L", bits.bytes())])


def vp8_key_frame(width, height, partition):
    """A lossy WebP key frame whose first partition is `partition` zero bytes
    and whose token partition is a few zero bytes: the decoder runs out of
    data long before the last row."""
    tokens = 16
    tag = (partition << 5) | 0x10  # key frame, version 0, shown
    frame = struct.pack("<I", tag)[:3] + b"\x9d\x01\x2a" + struct.pack("<HH", width, height)
    return riff([(b"VP8 ", frame + bytes(partition) + bytes(tokens))])


def png(width, height, depth, colour_type, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(
        b"IEND", b"")


def png_short(side):
    """A 1-bit PNG whose data holds its first rows only."""
    return png(side, side, 1, 0, bytes(4000))


def tiff(width, height, compression, strip, bits=8, samples=1, photometric=1, rows_per_strip=None):
    """A little-endian TIFF of one strip."""
    rows_per_strip = height if rows_per_strip is None else rows_per_strip
    tags = [(256, 4, width), (257, 4, height), (258, 3, bits), (259, 3, compression), (262, 3, photometric),
            (273, 4, 0), (277, 3, samples), (278, 4, rows_per_strip), (279, 4, len(strip))]
    directory_at = 8
    data_at = directory_at + 2 + 12 * len(tags) + 4
    entries = b""
    for tag, kind, value in tags:
        if tag == 273:
            value = data_at
        packed = struct.pack("<H", value) + b"\x00\x00" if kind == 3 else struct.pack("<I", value)
        entries += struct.pack("<HHI", tag, kind, 1) + packed
    return b"II*\x00" + struct.pack("<I", directory_at) + struct.pack("<H", len(tags)) + entries + \
        b"\x00\x00\x00\x00" + strip


def tiff_deflate(side):
    """Deflate that stops after its first rows."""
    return tiff(side, side, 8, zlib.compress(bytes(side * 8), 9))


def tiff_uncompressed(side):
    """An uncompressed strip of a few bytes."""
    return tiff(side, side, 1, bytes(64))


def tiff_fax(side):
    """A 1-bit Group 4 strip of a few bytes."""
    return tiff(side, side, 4, b"\x00" * 32, bits=1, photometric=0)


def jpeg_short(side):
    """A baseline JPEG header with a scan of a few bytes."""
    quant = b"\xff\xdb\x00\x43\x00" + bytes([1] * 64)
    frame = b"\xff\xc0\x00\x0b\x08" + struct.pack(">HH", side, side) + b"\x01\x01\x11\x00"
    # One DC table whose only code (length 1) is category 0, one AC table whose only code is end of block.
    dc = b"\xff\xc4\x00\x14\x00" + bytes([1] + [0] * 15) + b"\x00"
    ac = b"\xff\xc4\x00\x14\x10" + bytes([1] + [0] * 15) + b"\x00"
    scan = b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00"
    return b"\xff\xd8" + quant + frame + dc + ac + scan + bytes(256) + b"\xff\xd9"


def gif_one_pixel(side):
    """A GIF whose logical screen is side x side and whose one frame is a
    single pixel."""
    screen = b"GIF89a" + struct.pack("<HH", side, side) + bytes([0x80, 0, 0]) + bytes([0, 0, 0, 255, 255, 255])
    frame = b"," + struct.pack("<HHHH", 0, 0, 1, 1) + b"\x00" + b"\x02\x02\x44\x01\x00"
    return screen + frame + b";"


# Within the default limit of 2^29 pixels.
DEFAULT_SET = {
    "rle8-end-of-picture-23000.bmp": lambda: rle8_end_of_picture(23000),
    "rle4-moves-16000.bmp": lambda: rle4_moves(16000),
    "rle8-ends-of-line-20000.bmp": lambda: rle8_rows(20000),
    "vp8l-solid-16383.webp": lambda: vp8l_solid(16383, 16383),
    "vp8-short-16383.webp": lambda: vp8_key_frame(16383, 16383, 200),
    "png-short-23000.png": lambda: png_short(23000),
    "tiff-deflate-short-23000.tif": lambda: tiff_deflate(23000),
    "tiff-none-short-23000.tif": lambda: tiff_uncompressed(23000),
    "tiff-fax4-23000.tif": lambda: tiff_fax(23000),
    "jpeg-short-23000.jpg": lambda: jpeg_short(23000),
    "gif-one-pixel-23000.gif": lambda: gif_one_pixel(23000),
}

# For a raised --max-pixels: about 2^31 pixels.
RAISED_SET = {
    "rle8-end-of-picture-46000.bmp": lambda: rle8_end_of_picture(46000),
}


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    files = dict(DEFAULT_SET)
    if "--raised" in argv[2:]:
        files.update(RAISED_SET)
    for name, make in sorted(files.items()):
        data = make()
        assert len(data) < 1024, name
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
