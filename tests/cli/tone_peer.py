#!/usr/bin/env python3
"""The tool's 16-bit enhance checked against a computation of its own.

  tone_peer.py probe
      exits 0 when numpy is there (the test's choice of Python).
  tone_peer.py make PICTURE WIDTH HEIGHT CHANNELS
      writes a low-contrast 16-bit picture (1 grey or 3 RGB channels) as
      PNG (OpenCV) or TIFF (tifffile), by PICTURE's ending.
  tone_peer.py check IN OUT [--level N] [--clip-black P] [--clip-white P]
                    [--mode combined|per-channel] [--gamma G]
                    [--output-levels LO,HI]
      reads IN and OUT with OpenCV or Pillow (PNG) or tifffile (TIFF),
      stretches IN with numpy by the rules the tool documents, and compares
      the result with OUT sample for sample.

The rules, on 65,536 levels: clip counts of level x 0.1 % are the pixel
count times (level x 0.001) in double, truncated; other clips are counted
in thousandths of a per cent.  Combined mode counts red, green and blue in
one histogram with three times the clip.  The black point is the first
level where the counts summed from 0 pass the clip, the white point the
last where those summed from the top pass it.  Between them, the two-ramp
curve (0 to 128 x 257 at the midpoint, on towards 256 x 257 at the white
point, truncated, held to 65535) or with a gamma the power curve rounded
half up; then output levels, rounded half up.

Exits 0 when OUT is what the rules give, 1 when it is not (the first
difference said), 2 on bad use, 77 when numpy or a decoder is missing.
"""
import argparse
import math
import sys

MISSING = 77
TOP = 65535


def need(module):
    try:
        return __import__(module)
    except ImportError:
        print("tone_peer: %s is not installed for %s" % (module, sys.executable))
        sys.exit(MISSING)


def read(path):
    np = need("numpy")
    if path.lower().endswith((".tif", ".tiff")):
        return need("tifffile").imread(path)
    try:
        import cv2
    except ImportError:
        cv2 = None
    if cv2 is not None:
        samples = cv2.imread(path, cv2.IMREAD_UNCHANGED)
        if samples is None:
            sys.exit("tone_peer: OpenCV cannot read %s" % path)
        return samples[:, :, ::-1] if samples.ndim == 3 else samples
    # Pillow keeps 16 bits for grey PNGs only.
    from PIL import Image
    with Image.open(path) as picture:
        if picture.mode not in ("I;16", "I;16B", "I"):
            print("tone_peer: without OpenCV, Pillow reads 16-bit colour PNGs at 8 bits only")
            sys.exit(MISSING)
        return np.array(picture).astype(np.uint16)


def make(arguments):
    np = need("numpy")
    random = np.random.RandomState(11)
    y, x = np.mgrid[0:arguments.height, 0:arguments.width]
    planes = []
    for c in range(arguments.channels):
        base = 14000 + 250 * x + 180 * y + 2000 * c
        planes.append(base + random.randint(0, 3000, size=base.shape))
    samples = np.clip(np.dstack(planes), 0, TOP).astype(np.uint16)
    if arguments.channels == 1:
        samples = samples[:, :, 0]
    if arguments.picture.lower().endswith((".tif", ".tiff")):
        need("tifffile").imwrite(arguments.picture, samples,
                                 photometric="rgb" if arguments.channels == 3 else "minisblack")
        return 0
    cv2 = need("cv2")
    cv2.imwrite(arguments.picture, samples[:, :, ::-1] if samples.ndim == 3 else samples)
    return 0


def clip_count(pixels, percent):
    thousandths = int(round(percent * 1000))
    if thousandths % 100 == 0 and 1 <= thousandths // 100 <= 20:
        return int(math.trunc(float(pixels) * ((thousandths // 100) * 0.001)))
    return pixels // 100000 * thousandths + pixels % 100000 * thousandths // 100000


def low_point(counts, count):
    np = need("numpy")
    passed = np.nonzero(np.cumsum(counts) > count)[0]
    return min(int(passed[0]) if passed.size else TOP, TOP)


def high_point(counts, count):
    np = need("numpy")
    passed = np.nonzero(np.cumsum(counts[::-1]) > count)[0]
    return max(TOP - int(passed[0]) if passed.size else 0, 0)


def curve(low, high, gamma, output):
    np = need("numpy")
    levels = np.arange(TOP + 1, dtype=np.int64)
    if low >= high:
        table = levels.copy()
    elif gamma == 0:
        table = np.zeros(TOP + 1, dtype=np.int64)
        table[high + 1:] = TOP
        mid_value, ceiling = 128 * 257, 256 * 257
        mid = low + int(math.trunc((50 * 0.01) * (high - low)))
        if mid > low:
            rise = mid_value / (mid - low)
            table[low:mid] = np.trunc((levels[low:mid] - low) * rise).astype(np.int64)
        table[mid] = mid_value
        if high > mid:
            rise = (ceiling - mid_value) / (high - mid)
            table[mid + 1:high + 1] = np.minimum(
                mid_value + np.trunc((levels[mid + 1:high + 1] - mid) * rise).astype(np.int64), TOP)
    else:
        table = np.zeros(TOP + 1, dtype=np.int64)
        table[high:] = TOP
        between = levels[low + 1:high]
        shaped = np.floor(TOP * np.power((between - low) / float(high - low), 1.0 / gamma) + 0.5)
        table[low + 1:high] = np.clip(shaped, 0, TOP).astype(np.int64)
    black, white = output
    if (black, white) != (0.0, 255.0):
        slope = (white * 257 - black * 257) / TOP
        table = np.clip(np.floor(black * 257 + table * slope + 0.5), 0, TOP).astype(np.int64)
    return table


def check(arguments):
    np = need("numpy")
    before = read(arguments.input)
    after = read(arguments.output)
    if before.dtype != np.uint16 or after.dtype != np.uint16:
        print("tone_peer: %s and %s must both be 16-bit, not %s and %s"
              % (arguments.input, arguments.output, before.dtype, after.dtype))
        return 1
    colour = before.ndim == 3
    planes = [before[:, :, c] for c in range(3)] if colour else [before] * 3
    pixels = before.shape[0] * before.shape[1]
    black_clip = clip_count(pixels, arguments.clip_black if arguments.clip_black is not None else arguments.level * 0.1)
    white_clip = clip_count(pixels, arguments.clip_white if arguments.clip_white is not None else arguments.level * 0.1)
    counts = [np.bincount(plane.ravel(), minlength=TOP + 1).astype(np.int64) for plane in planes]
    output = tuple(float(v) for v in arguments.output_levels.split(","))
    if arguments.mode == "combined":
        combined = counts[0] + counts[1] + counts[2]
        points = [(low_point(combined, 3 * black_clip), high_point(combined, 3 * white_clip))] * 3
    else:
        points = [(low_point(c, black_clip), high_point(c, white_clip)) for c in counts]
    tables = [curve(low, high, arguments.gamma, output) for low, high in points]
    expected = [tables[c][planes[c]] for c in range(3 if colour else 1)]
    expected = np.dstack(expected) if colour else expected[0]
    if expected.shape != after.shape:
        print("tone_peer: %s is %s, the stretch gives %s" % (arguments.output, after.shape, expected.shape))
        return 1
    wrong = np.argwhere(expected != after)
    if wrong.size:
        where = tuple(int(i) for i in wrong[0])
        print("tone_peer: %d samples differ; first at %s: %d expected, %d written (points %s)"
              % (len(wrong), where, int(expected[where]), int(after[where]), points))
        return 1
    print("tone_peer: %d samples as expected (points %s)" % (expected.size, points))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("probe")
    maker = commands.add_parser("make")
    maker.add_argument("picture")
    maker.add_argument("width", type=int)
    maker.add_argument("height", type=int)
    maker.add_argument("channels", type=int, choices=(1, 3))
    checker = commands.add_parser("check")
    checker.add_argument("input")
    checker.add_argument("output")
    checker.add_argument("--level", type=int, default=5)
    checker.add_argument("--clip-black", type=float)
    checker.add_argument("--clip-white", type=float)
    checker.add_argument("--mode", choices=("combined", "per-channel"), default="combined")
    checker.add_argument("--gamma", type=float, default=0.0)
    checker.add_argument("--output-levels", default="0,255")
    arguments = parser.parse_args()
    if arguments.command == "probe":
        need("numpy")
        return 0
    return make(arguments) if arguments.command == "make" else check(arguments)


if __name__ == "__main__":
    sys.exit(main())
