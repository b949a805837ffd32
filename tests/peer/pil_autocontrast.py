#!/usr/bin/env python3
"""Pillow's autocontrast as a peer of the toolbox's per-channel stretch.

  pil_autocontrast.py probe
  pil_autocontrast.py run IN.raw OUT.raw LOW HIGH [MASK.raw]
      IN: b"W H\\n" then W x H x 3 bytes of red, green, blue, top row first;
      MASK: W x H bytes, one a pixel.
      OUT: b"lo_r hi_r lo_g hi_g lo_b hi_b\\n" then the pixels Pillow's
      ImageOps.autocontrast(cutoff=(LOW, HIGH), mask=MASK) gives.

The points are found the way autocontrast finds them (cut the share of the
counted pixels off each end of each band's histogram; the first and last
levels left), and checked: the stretch they give must be, byte for byte,
what autocontrast returned.

Exits with 77 when Pillow is missing, 2 on bad use or input, 3 when the
points do not reproduce Pillow's output.
"""
import sys

MISSING = 77


def points(histogram, cutoff):
    found = []
    for band in range(3):
        h = list(histogram[band * 256:(band + 1) * 256])
        n = sum(h)
        for end, order in ((0, range(256)), (1, range(255, -1, -1))):
            cut = n * cutoff[end] // 100
            for level in order:
                if cut > h[level]:
                    cut -= h[level]
                    h[level] = 0
                else:
                    h[level] -= cut
                    cut = 0
                if cut <= 0:
                    break
        lo = next((i for i in range(256) if h[i]), 255)
        hi = next((i for i in range(255, -1, -1) if h[i]), 0)
        found.append((lo, hi))
    return found


def stretch_table(found):
    table = []
    for lo, hi in found:
        if hi <= lo:
            table.extend(range(256))
            continue
        scale = 255.0 / (hi - lo)
        offset = -lo * scale
        table.extend(min(255, max(0, int(ix * scale + offset))) for ix in range(256))
    return table


def run(image_module, ops, source, target, low, high, mask_path):
    with open(source, "rb") as raw:
        header = raw.readline().split()
        width, height = int(header[0]), int(header[1])
        image = image_module.frombytes("RGB", (width, height), raw.read(width * height * 3))
    mask = None
    if mask_path:
        with open(mask_path, "rb") as raw:
            mask = image_module.frombytes("L", (width, height), raw.read(width * height))
    cutoff = (float(low), float(high))
    result = ops.autocontrast(image, cutoff=cutoff, mask=mask)
    found = points(image.histogram(mask), cutoff)
    if image.point(stretch_table(found)).tobytes() != result.tobytes():
        sys.stderr.write("points %r do not reproduce autocontrast's output\n" % (found,))
        return 3
    with open(target, "wb") as out:
        out.write((" ".join("%d %d" % p for p in found) + "\n").encode())
        out.write(result.tobytes())
    return 0


def main(argv):
    try:
        from PIL import Image, ImageOps
    except ImportError:
        return MISSING
    if len(argv) == 2 and argv[1] == "probe":
        return 0
    if len(argv) in (6, 7) and argv[1] == "run":
        return run(Image, ImageOps, argv[2], argv[3], argv[4], argv[5], argv[6] if len(argv) == 7 else None)
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
