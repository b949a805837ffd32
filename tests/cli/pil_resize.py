#!/usr/bin/env python3
"""Pillow's box filter as a peer resampler for the tests.

  pil_resize.py probe                    exit 0 when Pillow can be imported
  pil_resize.py box IN.raw OUT.raw W H   IN: b"MODE W H\\n", then the pixels,
                                         top row first (MODE L, LA, RGB or
                                         RGBA, 8 bits a sample); OUT: the
                                         pixels of Image.resize((W, H),
                                         BOX) in the same mode

Exits with 77 when Pillow is missing, 2 on bad use or input.
"""
import sys

MISSING = 77


def box(image_module, source, target, width, height):
    with open(source, "rb") as raw:
        line, _, pixels = raw.read().partition(b"\n")
    mode, source_width, source_height = line.decode("ascii").split()
    if mode not in ("L", "LA", "RGB", "RGBA"):
        raise ValueError("unknown mode %r" % mode)
    image = image_module.frombytes(mode, (int(source_width), int(source_height)), pixels)
    box_filter = getattr(image_module, "Resampling", image_module).BOX
    resized = image.resize((width, height), box_filter)
    with open(target, "wb") as out:
        out.write(resized.tobytes())


def main(argv):
    try:
        from PIL import Image
    except ImportError:
        print("Pillow is not installed for %s" % sys.executable, file=sys.stderr)
        return MISSING
    if argv[1:] == ["probe"]:
        return 0
    if len(argv) != 6 or argv[1] != "box":
        print(__doc__, file=sys.stderr)
        return 2
    try:
        box(Image, argv[2], argv[3], int(argv[4]), int(argv[5]))
    except (OSError, ValueError) as error:
        print("pil_resize: %s" % error, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
