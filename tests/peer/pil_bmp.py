#!/usr/bin/env python3
"""Pillow as a peer BMP codec for the tests.

  pil_bmp.py probe                  exit 0 when Pillow can be imported
  pil_bmp.py decode IN.bmp OUT.raw  OUT: b"W H\\n", then W x H x 3 bytes of
                                    red, green, blue, top row first
  pil_bmp.py encode IN.raw OUT.bmp  IN: b"MODE W H\\n", then the pixels, top
                                    row first: RGB 3 bytes each; L one grey
                                    byte; 1 one byte, 0 or 255; P 768 bytes
                                    of RGB palette, then one index each

Exits with 77 when Pillow is missing, 2 on bad use or input.
"""
import sys

MISSING = 77


def decode(image_module, source, target):
    with image_module.open(source) as image:
        if image.format != "BMP":
            raise ValueError("not read as BMP: %s" % image.format)
        rgb = image.convert("RGB")
    with open(target, "wb") as out:
        out.write(b"%d %d\n" % rgb.size)
        out.write(rgb.tobytes())


def encode(image_module, source, target):
    with open(source, "rb") as raw:
        line, _, pixels = raw.read().partition(b"\n")
    mode, width, height = line.decode("ascii").split()
    size = (int(width), int(height))
    if mode == "P":
        image = image_module.frombytes("P", size, pixels[768:])
        image.putpalette(pixels[:768])
    elif mode == "1":
        no_dither = getattr(image_module, "Dither", image_module).NONE
        image = image_module.frombytes("L", size, pixels).convert("1", dither=no_dither)
    elif mode in ("RGB", "L"):
        image = image_module.frombytes(mode, size, pixels)
    else:
        raise ValueError("unknown mode %r" % mode)
    image.save(target, "BMP")


def main(argv):
    try:
        from PIL import Image
    except ImportError:
        print("Pillow is not installed for %s" % sys.executable, file=sys.stderr)
        return MISSING
    if argv[1:] == ["probe"]:
        return 0
    if len(argv) != 4 or argv[1] not in ("decode", "encode"):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        (decode if argv[1] == "decode" else encode)(Image, argv[2], argv[3])
    except (OSError, ValueError) as error:
        print("pil_bmp: %s" % error, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
