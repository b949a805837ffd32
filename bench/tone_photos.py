#!/usr/bin/python3
"""Our automatic tone roads and the peers' on real photographs, side by side.

Each photograph of bench/photos (sources and licences in its SOURCES.md) is
made into hard cases whose original is known (low contrast, under- and
overexposure, colour casts, a letterbox, hot pixels), and every method
corrects every case.  For each method and group of cases the table gives:

  dE      mean CIEDE2000 to the original (what a correction should give back)
  hue     mean hue shift against the original, degrees, on pixels with
          chroma above 10 in both
  clip    new clipping: per cent of pixels with a channel at 0 or 255 that
          the original did not have there
  n>s     neutral made saturated: per cent of pixels whose chroma (CIELAB)
          is under 8 in the input and over 35 in the output
  dL      mean L* raised (night scenes only)

Our roads are called through the toolbox's C API (ctypes on
libzuzuviz_toolbox.so), the peers are Debian's Pillow, ImageMagick, OpenCV
and scikit-image.  --sheets DIR writes a contact sheet per case group.
Before the table come equalize against OpenCV's CLAHE and what the cast
cases allow a white balance: the true gains' result beside ours and
OpenCV's grey world, on photographs with and without neutral content.

    /usr/bin/python3 bench/tone_photos.py --library build/toolbox/libzuzuviz_toolbox.so [--sheets DIR]
"""

import argparse
import ctypes
import glob
import io
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image, ImageDraw, ImageOps

import cv2
from skimage import color, exposure

HERE = os.path.dirname(os.path.abspath(__file__))
LOW_KEY = {"skimage-hubble_deep_field", "skimage-rocket", "plasma-DarkestHour"}


# ---- the toolbox through ctypes -------------------------------------------

class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32), ("width", ctypes.c_int32), ("height", ctypes.c_int32)]


class Options(ctypes.Structure):
    _fields_ = [("struct_size", ctypes.c_uint32), ("mode", ctypes.c_int), ("clip_black", ctypes.c_double), ("clip_white", ctypes.c_double),
                ("output_black", ctypes.c_double), ("output_white", ctypes.c_double), ("gamma", ctypes.c_double),
                ("midtone", ctypes.c_double), ("strength", ctypes.c_double), ("region", Rect),
                ("mask", ctypes.c_void_p), ("mask_stride", ctypes.c_ssize_t), ("count_transparent", ctypes.c_int),
                ("threads", ctypes.c_int), ("detect_borders", ctypes.c_int), ("white_balance", ctypes.c_int),
                ("auto_gamma", ctypes.c_int), ("reserved", ctypes.c_int32)]


class Image_(ctypes.Structure):
    _fields_ = [("pixels", ctypes.c_void_p), ("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("stride", ctypes.c_ssize_t), ("layout", ctypes.c_int)]


RGB8, RGB16 = 1, 5
COMBINED, PER_CHANNEL, LUMINANCE = 0, 1, 2
WB = {"grey-world": 1, "white-patch": 2, "auto": 3}


class Toolbox:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.zuzuviz_status_text.restype = ctypes.c_char_p
        self.lib.zuzuviz_histogram_new.restype = ctypes.c_void_p
        self.lib.zuzuviz_auto_midtone_curves.restype = ctypes.c_void_p
        self.lib.zuzuviz_auto_midtone_curves.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.c_void_p]
        self.lib.zuzuviz_histogram_free.argtypes = [ctypes.c_void_p]
        self.lib.zuzuviz_curves_free.argtypes = [ctypes.c_void_p]
        self.lib.zuzuviz_apply.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        self.lib.zuzuviz_histogram_count.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
        self.lib.zuzuviz_equalize.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_double,
                                              ctypes.c_int]

    def view(self, a):
        layout = RGB16 if a.dtype == np.uint16 else RGB8
        return Image_(a.ctypes.data, a.shape[1], a.shape[0], a.strides[0], layout)

    def check(self, status):
        if status != 0:
            raise RuntimeError(self.lib.zuzuviz_status_text(status).decode())

    def enhance(self, a, level=5, clip=None, mode=COMBINED, **extra):
        out = np.ascontiguousarray(a).copy()
        o = Options()
        self.check(self.lib.zuzuviz_init_options(ctypes.byref(o), ctypes.sizeof(o)))
        o.mode = mode
        o.clip_black = o.clip_white = clip if clip is not None else level * 0.1
        for key, value in extra.items():
            setattr(o, key, value)
        image = self.view(out)
        self.check(self.lib.zuzuviz_enhance(ctypes.byref(image), ctypes.byref(o)))
        return out

    def auto_midtones(self, a, target=50.0):
        out = np.ascontiguousarray(a).copy()
        status = ctypes.c_int(0)
        histogram = self.lib.zuzuviz_histogram_new(16 if a.dtype == np.uint16 else 8, ctypes.byref(status))
        image = self.view(out)
        self.check(self.lib.zuzuviz_histogram_count(histogram, ctypes.byref(image), None))
        curves = self.lib.zuzuviz_auto_midtone_curves(histogram, target, ctypes.byref(status))
        self.check(status.value)
        self.check(self.lib.zuzuviz_apply(ctypes.byref(image), curves, 1))
        self.lib.zuzuviz_curves_free(curves)
        self.lib.zuzuviz_histogram_free(histogram)
        return out

    def equalize(self, a, tiles=8, clip_limit=2.0, threads=1):
        out = np.ascontiguousarray(a).copy()
        image = self.view(out)
        self.check(self.lib.zuzuviz_equalize(ctypes.byref(image), tiles, tiles, clip_limit, threads))
        return out


# ---- the peers --------------------------------------------------------------

def pil(function):
    return lambda a: np.asarray(function(Image.fromarray(a)))


def magick(*arguments):
    def run(a):
        with tempfile.TemporaryDirectory() as folder:
            source, target = os.path.join(folder, "in.png"), os.path.join(folder, "out.png")
            Image.fromarray(a).save(source)
            subprocess.run(["convert", source, *arguments, target], check=True)
            return np.asarray(Image.open(target).convert("RGB"))
    return run


def opencv_clahe_lab(a, clip=2.0, tiles=8):
    lab = cv2.cvtColor(a, cv2.COLOR_RGB2LAB)
    lab[..., 0] = cv2.createCLAHE(clipLimit=clip, tileGridSize=(tiles, tiles)).apply(lab[..., 0])
    return cv2.cvtColor(lab, cv2.COLOR_LAB2RGB)


def opencv_white_balance(maker):
    def run(a):
        bgr = cv2.cvtColor(a, cv2.COLOR_RGB2BGR)
        return cv2.cvtColor(maker().balanceWhite(bgr), cv2.COLOR_BGR2RGB)
    return run


def skimage_stretch(a, cut=0.5):
    low, high = np.percentile(a, (cut, 100 - cut))
    return exposure.rescale_intensity(a, in_range=(low, high), out_range=(0, 255)).astype(np.uint8)


def skimage_clahe(a):
    return (exposure.equalize_adapthist(a, clip_limit=0.01) * 255 + 0.5).astype(np.uint8)


# ---- cases ------------------------------------------------------------------

def to_linear(a):
    v = a / 255.0
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def to_srgb(lin):
    lin = np.clip(lin, 0, 1)
    v = np.where(lin <= 0.0031308, lin * 12.92, 1.055 * lin ** (1 / 2.4) - 0.055)
    return (v * 255 + 0.5).astype(np.uint8)


def jpeg(a, quality=90):
    buffer = io.BytesIO()
    Image.fromarray(a).save(buffer, "JPEG", quality=quality)
    return np.asarray(Image.open(io.BytesIO(buffer.getvalue())).convert("RGB"))


def letterbox(a):
    bar = a.shape[0] // 5
    framed = np.zeros((a.shape[0] + 2 * bar, a.shape[1], 3), np.uint8)
    framed[bar:bar + a.shape[0]] = a
    return jpeg(framed), (slice(bar, bar + a.shape[0]), slice(None))


def hot_pixels(a, seed):
    rng = np.random.default_rng(seed)
    out = a.copy()
    flat = out.reshape(-1, 3)
    chosen = rng.choice(flat.shape[0], size=flat.shape[0] // 250, replace=False)
    flat[chosen[: len(chosen) // 2]] = 255
    flat[chosen[len(chosen) // 2:]] = 0
    return out


# The colour casts, on linear light.
CASTS = {"warm cast": [1.0, 0.75, 0.45], "cool cast": [0.5, 0.78, 1.0], "green cast": [0.75, 1.0, 0.7]}

# Each case: (group, maker) where maker(original, seed) -> (input, region of the original it shows)
CASES = [
    ("photo as is", lambda a, s: (a, None)),
    ("low contrast", lambda a, s: ((a * 0.5 + 64).astype(np.uint8), None)),
    ("underexposed", lambda a, s: (to_srgb(to_linear(a) * 0.25), None)),
    ("overexposed", lambda a, s: (to_srgb(to_linear(a) * 2.2), None)),
    ("warm cast", lambda a, s: (to_srgb(to_linear(a) * CASTS["warm cast"]), None)),
    ("cool cast", lambda a, s: (to_srgb(to_linear(a) * CASTS["cool cast"]), None)),
    ("green cast", lambda a, s: (to_srgb(to_linear(a) * CASTS["green cast"]), None)),
    # Bars of black around a faded photo: counted, they hold the black point at 0.
    ("letterbox", lambda a, s: letterbox((a * 0.5 + 64).astype(np.uint8))),
    ("hot pixels", lambda a, s: (hot_pixels(a, s), None)),
]


# ---- metrics ----------------------------------------------------------------

def lab_of(a):
    return color.rgb2lab(a.astype(np.float64) / 255.0)


def metrics(original, given, result):
    lo, lg, lr = lab_of(original), lab_of(given), lab_of(result)
    de = color.deltaE_ciede2000(lo, lr).mean()
    co = np.hypot(lo[..., 1], lo[..., 2])
    cr = np.hypot(lr[..., 1], lr[..., 2])
    cg = np.hypot(lg[..., 1], lg[..., 2])
    chromatic = (co > 10) & (cr > 10)
    if chromatic.any():
        ho = np.degrees(np.arctan2(lo[..., 2], lo[..., 1]))
        hr = np.degrees(np.arctan2(lr[..., 2], lr[..., 1]))
        shift = np.abs((hr - ho + 180) % 360 - 180)[chromatic].mean()
    else:
        shift = 0.0
    clipped_now = ((result == 0) | (result == 255)).any(axis=2)
    clipped_before = ((original == 0) | (original == 255)).any(axis=2)
    clip = 100.0 * (clipped_now & ~clipped_before).mean()
    saturated = 100.0 * ((cg < 8) & (cr > 35)).mean()
    lift = lr[..., 0].mean() - lo[..., 0].mean()
    return de, shift, clip, saturated, lift


def hue_shift(a, b):
    la, lb = lab_of(a), lab_of(b)
    chromatic = (np.hypot(la[..., 1], la[..., 2]) > 10) & (np.hypot(lb[..., 1], lb[..., 2]) > 10)
    ha = np.degrees(np.arctan2(la[..., 2], la[..., 1]))
    hb = np.degrees(np.arctan2(lb[..., 2], lb[..., 1]))
    return np.abs((hb - ha + 180) % 360 - 180)[chromatic].mean() if chromatic.any() else 0.0


def equalize_against_opencv(toolbox, photos):
    """Our equalize against OpenCV's CLAHE on Lab L, on the photographs as they are."""
    dl, ours_hue, theirs_hue = [], [], []
    for a in photos.values():
        ours, theirs = toolbox.equalize(a), opencv_clahe_lab(a)
        dl.append(np.abs(lab_of(ours)[..., 0] - lab_of(theirs)[..., 0]).mean())
        ours_hue.append(hue_shift(a, ours))
        theirs_hue.append(hue_shift(a, theirs))
    return (f"equalize 8x8, clip 2 against OpenCV createCLAHE on Lab L: mean |dL*| {np.mean(dl):.2f} "
            f"(worst photograph {np.max(dl):.2f}); hue shift from the input: ours {np.mean(ours_hue):.2f} deg, "
            f"OpenCV's {np.mean(theirs_hue):.2f} deg\n")


def holds_neutral(a):
    """Does the photograph hold something neutral: 5 % of its pixels with
    chroma under 6 and L* between 20 and 95?"""
    lab = lab_of(a)
    neutral = (np.hypot(lab[..., 1], lab[..., 2]) < 6) & (lab[..., 0] > 20) & (lab[..., 0] < 95)
    return neutral.mean() >= 0.05


def white_balance_evidence(toolbox, photos):
    """What the cast cases allow.  The true gains (the inverse of each cast,
    on linear light) followed by the default stretch show how close a
    correction can come; wb auto and OpenCV's grey world (followed by the
    same stretch, since OpenCV scales every channel down to the weakest)
    are split between the photographs that hold something neutral and
    those that hold nothing neutral, where no statistic of the colours can
    tell a cast from the scene's own colour.  Beside each, what it does to
    the same photographs with no cast at all: the colour it takes for a
    cast there."""
    opencv = opencv_white_balance(cv2.xphoto.createGrayworldWB)
    roads = {"wb auto": lambda a: toolbox.enhance(a, white_balance=WB["auto"]),
             "OpenCV grey-world + our stretch": lambda a: toolbox.enhance(opencv(a))}
    floor, cast, uncast = [], {}, {}
    for original in photos.values():
        kind = "neutral" if holds_neutral(original) else "nothing neutral"
        for road, run in roads.items():
            uncast.setdefault((road, kind), []).append(metrics(original, original, run(original))[0])
        for k in CASTS.values():
            k = np.array(k)
            given = to_srgb(to_linear(original) * k)
            inverse = 1 / k
            fixed = to_srgb(to_linear(given) * inverse / inverse.max())
            floor.append(metrics(original, given, toolbox.enhance(fixed))[0])
            for road, run in roads.items():
                cast.setdefault((road, kind), []).append(metrics(original, given, run(given))[0])
    count = sum(holds_neutral(a) for a in photos.values())
    lines = [f"white balance on the three casts: the true gains then the default stretch dE {np.mean(floor):.2f}"]
    for road in roads:
        for kind, n, holding in (("neutral", count, "something neutral"),
                                 ("nothing neutral", len(photos) - count, "nothing neutral")):
            lines.append(f"  {road} on the {n} photographs holding {holding}: casts dE "
                         f"{np.mean(cast[(road, kind)]):.2f}, the same photographs uncast dE "
                         f"{np.mean(uncast[(road, kind)]):.2f}")
    return "\n".join(lines) + "\n"


def methods(toolbox):
    ours = {
        "ours default (combined 5)": lambda a: toolbox.enhance(a),
        "ours borders (combined 5)": lambda a: toolbox.enhance(a, detect_borders=1),
        "ours per-channel 0.5 %": lambda a: toolbox.enhance(a, mode=PER_CHANNEL),
        "ours per-channel 0.1 %": lambda a: toolbox.enhance(a, level=1, mode=PER_CHANNEL),
        "ours luminance 5": lambda a: toolbox.enhance(a, mode=LUMINANCE),
        "ours luminance 20": lambda a: toolbox.enhance(a, level=20, mode=LUMINANCE),
        "ours wb auto": lambda a: toolbox.enhance(a, white_balance=WB["auto"]),
        "ours wb grey-world": lambda a: toolbox.enhance(a, white_balance=WB["grey-world"]),
        "ours wb white-patch": lambda a: toolbox.enhance(a, white_balance=WB["white-patch"]),
        "ours auto gamma": lambda a: toolbox.enhance(a, auto_gamma=1),
        "ours midtones auto": lambda a: toolbox.auto_midtones(a),
        "ours equalize 8x8 2": lambda a: toolbox.equalize(a),
    }
    peers = {
        "Pillow autocontrast 0.5": pil(lambda im: ImageOps.autocontrast(im, cutoff=0.5)),
        "Pillow preserve_tone 0.5": pil(lambda im: ImageOps.autocontrast(im, cutoff=0.5, preserve_tone=True)),
        "Pillow equalize": pil(ImageOps.equalize),
        "IM -contrast-stretch 0.5%": magick("-contrast-stretch", "0.5%x0.5%"),
        "IM -auto-level": magick("-auto-level"),
        "IM -auto-gamma": magick("-auto-gamma"),
        "OpenCV grey-world WB": opencv_white_balance(cv2.xphoto.createGrayworldWB),
        "OpenCV grey-world + our stretch": lambda a: toolbox.enhance(
            opencv_white_balance(cv2.xphoto.createGrayworldWB)(a)),
        "OpenCV simple WB": opencv_white_balance(cv2.xphoto.createSimpleWB),
        "OpenCV CLAHE on Lab L": opencv_clahe_lab,
        "skimage rescale 0.5%": skimage_stretch,
        "skimage equalize_adapthist": skimage_clahe,
    }
    return {**ours, **peers}


def contact_sheet(path, rows, names):
    cell_w, cell_h = 160, 110
    sheet = Image.new("RGB", ((len(names) + 1) * cell_w, len(rows) * (cell_h + 14) + 14), "white")
    draw = ImageDraw.Draw(sheet)
    for i, name in enumerate(["input", *names]):
        draw.text((i * cell_w + 2, 0), name[:26], fill="black")
    for r, (label, pictures) in enumerate(rows):
        y = 14 + r * (cell_h + 14)
        for i, picture in enumerate(pictures):
            thumb = Image.fromarray(picture)
            thumb.thumbnail((cell_w - 4, cell_h))
            sheet.paste(thumb, (i * cell_w + 2, y))
        draw.text((2, y + cell_h), label[:40], fill="black")
    sheet.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--library", required=True, help="libzuzuviz_toolbox.so")
    parser.add_argument("--sheets", help="folder for contact sheets")
    parser.add_argument("--only", help="methods whose name holds this text (and the default)")
    parser.add_argument("--photos", default=os.path.join(HERE, "photos"))
    parser.add_argument("--worst", help="print every photograph's figures for methods holding this text")
    args = parser.parse_args()
    toolbox = Toolbox(args.library)
    every = methods(toolbox)
    if args.only:
        every = {k: v for k, v in every.items() if args.only in k or k.startswith("ours default")}
    raw = {os.path.basename(p)[:-4]: np.asarray(Image.open(p).convert("RGB"))
           for p in sorted(glob.glob(os.path.join(args.photos, "*.jpg")))}
    # The known originals are full range (0.5 % of the samples at each end
    # clipped, one curve for the three channels), so that a correction that
    # finds them gives them back; night scenes are measured as they are.
    photos = {name: skimage_stretch(a) for name, a in raw.items()}
    if args.sheets:
        os.makedirs(args.sheets, exist_ok=True)
    started = time.time()
    table = {}
    for group, make in CASES:
        sheet_rows = []
        for seed, (name, original) in enumerate(photos.items()):
            given, region = make(original, seed)
            results = []
            for method, run in every.items():
                try:
                    result = run(given)
                except (RuntimeError, subprocess.CalledProcessError, cv2.error) as error:
                    print(f"{method} on {name} ({group}): {error}", file=sys.stderr)
                    result = given
                results.append(result)
                shown = result[region] if region else result
                shown_given = given[region] if region else given
                measured = metrics(original, shown_given, shown)
                table.setdefault((group, method), []).append(measured)
                if args.worst and args.worst in method:
                    print(f"{method} {group} {name}: " + " ".join(f"{v:.2f}" for v in measured), file=sys.stderr)
            if group == "photo as is" and name in LOW_KEY:
                for method, run in every.items():
                    try:
                        result = run(raw[name])
                    except (RuntimeError, subprocess.CalledProcessError, cv2.error):
                        result = raw[name]
                    table.setdefault(("night scenes", method), []).append(metrics(raw[name], raw[name], result))
            sheet_rows.append((name, [given, *results]))
        if args.sheets:
            contact_sheet(os.path.join(args.sheets, group.replace(" ", "-") + ".png"), sheet_rows, list(every))
    print(equalize_against_opencv(toolbox, photos))
    print(white_balance_evidence(toolbox, photos))
    groups = [g for g, _ in CASES] + ["night scenes"]
    print(f"{len(photos)} photographs, {len(CASES)} cases each, {time.time() - started:.0f} s\n")
    for group in groups:
        print(f"## {group}\n")
        print(f"| method | dE | hue | clip % | n>s % | dL |")
        print(f"|---|---:|---:|---:|---:|---:|")
        for method in every:
            rows = table.get((group, method))
            if not rows:
                continue
            m = np.mean(np.array(rows), axis=0)
            worst = np.max(np.array(rows), axis=0)
            print(f"| {method} | {m[0]:.1f} | {m[1]:.1f} | {m[2]:.2f} | {m[3]:.3f} (max {worst[3]:.2f}) | "
                  f"{m[4]:+.1f} |")
        print()


if __name__ == "__main__":
    main()
