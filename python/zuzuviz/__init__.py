"""zuzuviz: the tonal range of pictures in numpy arrays, corrected.

Arrays are H x W (grey) or H x W x 3 / 4 (RGB / RGBA, or BGR / BGRA with
order="bgr", as OpenCV holds them) of uint8 or uint16.  The calls work on
the array where it lies (no copy, whatever its row stride) and let other
Python threads run while they walk the pixels.  With the same options the
bytes are those of the zuzuviz tool and of the library's exports.

    import zuzuviz
    picture, info = zuzuviz.read("scan.jpg")
    better = zuzuviz.enhance(picture, level=5)
    zuzuviz.write("scan-better.jpg", better, info)

Batches of files on a Dask cluster: zuzuviz.batch.enhance_files.
"""

import os

import numpy as np

from . import _core
from ._arguments import counting, number, order_of, pair, tone_options, whole
from ._core import Curves, Histogram

__version__ = "1.0.0"
__all__ = ["Curves", "Histogram", "analyse", "apply", "borders", "curves", "enhance", "equalize", "histogram",
           "levels", "midtones", "read", "stats", "write"]

_TONE_DOC = """
    level: 1 to 20, level x 0.1 % of the pixels clipped at each end (the
        exports' levels); or clip: per cent clipped at the black and the
        white end, one number or a pair, 0 to 50 in steps of 0.001
        (default (0.5, 0.5); per channel (0.1, 0.1)).
    mode: "combined" (red, green and blue counted together, one curve),
        "per_channel" (points per channel: removes a cast) or "luminance"
        (the cast removed, the brightness kept).
    output_levels: (black, white) the result spans, on 0..255 at any depth.
    gamma: a power curve between the points (1 straight); "auto" for a
        gamma (0.5 to 1.25) that makes the stretch act as a change of
        exposure, or, with clipped highlights, brings the mean lightness to
        mid-grey; None for the exports' two-ramp curve.
    white_balance: None, "auto", "grey_world" or "white_patch": a cast
        removed with one gain per channel before the stretch.
    detect_borders: leave uniform frame bars at the edges out of the count
        (the tool does by default; see borders()).
    strength: 0 to 1, the share of the correction applied.
    mask: an H x W bool or uint8 array; only pixels under non-zero count.
    region: (x, y, width, height); only pixels inside it count.
    ignore_alpha: count pixels of alpha 0 too (by default they do not).
    threads: threads on this one picture, 0 for every core; the result is
        the same for any number.
    order: "rgb", or "bgr" for OpenCV's arrays.
"""


def _array(a, name="a"):
    if not isinstance(a, np.ndarray):
        raise TypeError(f"{name}: expected a numpy array of uint8 or uint16, got {type(a).__name__}")
    return a


def _target(a, out):
    """The array to rewrite and its name: out, filled with a's pixels unless it is a; else a copy of a."""
    _array(a)
    if out is None:
        return np.array(a, order="C", copy=True), "a"
    if out is a:
        return out, "a"
    _array(out, "out")
    if out.shape != a.shape or out.dtype != a.dtype:
        raise ValueError(f"out: expected the shape and dtype of a, {a.shape} {a.dtype}, "
                         f"got {out.shape} {out.dtype}")
    np.copyto(out, a)
    return out, "out"


def _bits(a):
    return 16 if _array(a).dtype == np.uint16 else 8


def _colour_channels(a):
    return 3 if a.ndim == 3 and a.shape[2] in (3, 4) else 1


def enhance(a, *, level=None, clip=None, mode="combined", output_levels=None, gamma=None, strength=1.0,
            mask=None, region=None, ignore_alpha=False, threads=1, out=None, order="rgb", detect_borders=False,
            white_balance=None):
    """Stretches the picture between the black and white points of its histogram.

    Returns a new array, or rewrites out (out=a: in place) and returns it.
    A picture whose counted pixels hold one value is refused (ValueError).
    """
    options = tone_options(level=level, clip=clip, mode=mode, output_levels=output_levels, gamma=gamma,
                           strength=strength, region=region, ignore_alpha=ignore_alpha, threads=threads,
                           detect_borders=detect_borders, white_balance=white_balance)
    target, name = _target(a, out)
    _core.enhance(target, options, mask, order_of(order), name)
    return target


def analyse(a, *, level=None, clip=None, mode="combined", output_levels=None, gamma=None, strength=1.0,
            mask=None, region=None, ignore_alpha=False, threads=1, order="rgb", detect_borders=False,
            white_balance=None):
    """The Curves enhance() would apply: points, tables; save them, apply them to other pictures.

    Curves.point_shares says how much of the picture sits on each point
    (more than 0.02: a point on a spike, a frame or a clipped area).
    """
    options = tone_options(level=level, clip=clip, mode=mode, output_levels=output_levels, gamma=gamma,
                           strength=strength, region=region, ignore_alpha=ignore_alpha, threads=threads,
                           detect_borders=detect_borders, white_balance=white_balance)
    return _core.analyse(_array(a), options, mask, order_of(order))


enhance.__doc__ += _TONE_DOC
analyse.__doc__ += _TONE_DOC


def apply(a, curves, *, out=None, threads=1, order="rgb"):
    """Rewrites red, green and blue through the curves (alpha is kept); returns the result as enhance() does."""
    if not isinstance(curves, Curves):
        raise TypeError(f"curves: expected zuzuviz.Curves, got {type(curves).__name__}")
    threads = whole(threads, "threads", 0, _core.MAX_THREADS)
    target, name = _target(a, out)
    _core.apply(target, curves, threads, order_of(order), name)
    return target


def histogram(a, *, mask=None, region=None, ignore_alpha=False, threads=1, order="rgb", detect_borders=False,
              white_balance=None):
    """The Histogram of the pixels that count; histograms of several pictures add up (h1 + h2).

    detect_borders leaves frame bars out; white_balance also counts the
    colours curves(white_balance=...) estimates a cast from.
    """
    options = counting(_core.Options(), region=region, ignore_alpha=ignore_alpha, threads=threads)
    options.detect_borders = bool(detect_borders)
    options.white_balance = tone_options(white_balance=white_balance).white_balance
    counts = Histogram(_bits(a))
    _core.count(counts, a, options, mask, order_of(order))
    return counts


def curves(histogram, *, level=None, clip=None, mode="combined", output_levels=None, gamma=None,
           strength=1.0, white_balance=None):
    """The Curves the options give on a histogram (one curve for many pictures: sum their histograms)."""
    if not isinstance(histogram, Histogram):
        raise TypeError(f"histogram: expected zuzuviz.Histogram, got {type(histogram).__name__}")
    options = tone_options(level=level, clip=clip, mode=mode, output_levels=output_levels, gamma=gamma,
                           strength=strength, white_balance=white_balance)
    return Curves.from_histogram(histogram, options)


_CHANNELS = {"r": 0, "red": 0, "g": 1, "green": 1, "b": 2, "blue": 2}


def levels(a, *, input_levels=(0, 255), gamma=1.0, output_levels=(0, 255), channel=None, out=None,
           threads=1, order="rgb"):
    """Explicit levels: input_levels (black, white) stretched onto output_levels, with a gamma.

    Levels are on 0..255 at any depth.  channel "r", "g" or "b" sets that
    channel's levels alone and leaves the others as they are.
    """
    bits = _bits(a)
    black, white = pair(input_levels, "input_levels", "black, white on 0..255")
    low, high = pair(output_levels, "output_levels", "black, white on 0..255")
    chosen = (black, white, number(gamma, "gamma"), low, high)
    if channel is None:
        channels = [chosen] * 3
    else:
        if channel not in _CHANNELS:
            raise ValueError(f"channel must be 'r', 'g', 'b' or None (all three), got {channel!r}")
        if _colour_channels(a) == 1:
            raise ValueError("channel: a grey array has no separate channels")
        channels = [(0.0, 255.0, 1.0, 0.0, 255.0)] * 3
        channels[_CHANNELS[channel]] = chosen
    return apply(a, Curves.from_levels(bits, channels), out=out, threads=threads, order=order)


def midtones(a, percentages=None, *, target=None, mask=None, region=None, ignore_alpha=False, threads=1,
             out=None, order="rgb", detect_borders=False):
    """Places each channel's midtone.

    percentages: one number or (red, green, blue), 0 to 100: the middle
    value of each curve goes there (the export ZRAdjustMidtonesForDIB).
    Without them, one smooth curve for the whole picture (a gamma from
    0.67 to 1.5, the same for every channel) takes the median of all
    samples to target per cent (default 50), and a low-key picture (a
    night: a median far below its bright parts) is left nearly as it is;
    counted over the pixels that mask, region, ignore_alpha and
    detect_borders let count.
    """
    bits = _bits(a)
    if percentages is not None:
        if target is not None:
            raise ValueError("give percentages or target, not both")
        if isinstance(percentages, (int, np.integer)) and not isinstance(percentages, bool):
            percentages = (percentages,) * 3
        if not hasattr(percentages, "__len__") or len(percentages) != 3:
            raise TypeError(f"percentages: expected a number or (red, green, blue), got {percentages!r}")
        chosen = tuple(whole(p, "percentages", 0, 100) for p in percentages)
        if _colour_channels(a) == 1 and len(set(chosen)) > 1:
            raise ValueError("percentages: a grey array takes one midtone; give it three channels for three")
        made = Curves.from_midtones(bits, chosen)
    else:
        counts = histogram(a, mask=mask, region=region, ignore_alpha=ignore_alpha, threads=threads, order=order,
                           detect_borders=detect_borders)
        made = Curves.auto_midtones(counts, 50.0 if target is None else number(target, "target"))
    return apply(a, made, out=out, threads=threads, order=order)


def equalize(a, *, tiles=(8, 8), clip_limit=2.0, threads=1, out=None, order="rgb"):
    """Contrast-limited adaptive equalisation of the picture's lightness (CIE L*), colours kept.

    tiles: (across, down), 1 to 64 each; clip_limit: no level of a tile's
    histogram keeps more than clip_limit times an even share (OpenCV's
    createCLAHE measure), 0 for no limit.  Returns the result as enhance()
    does.
    """
    across, down = pair(tiles, "tiles", "across, down")
    if across != int(across) or down != int(down):
        raise TypeError(f"tiles: expected whole numbers, got {tiles!r}")
    threads = whole(threads, "threads", 0, _core.MAX_THREADS)
    target, name = _target(a, out)
    _core.equalize(target, int(across), int(down), number(clip_limit, "clip_limit"), threads, order_of(order), name)
    return target


def borders(a, *, region=None, order="rgb"):
    """The frame bars at the picture's edges (detect_borders leaves them out of the count).

    A dict: "top", "bottom", "left", "right" (rows or columns, 0 for none)
    and "colours", each bar's (red, green, blue) in that order.
    """
    options = counting(_core.Options(), region=region)
    depths, colours = _core.find_borders(_array(a), options, order_of(order))
    found = dict(zip(("top", "bottom", "left", "right"), depths))
    found["colours"] = [tuple(colour) for colour in colours]
    return found


_NOTHING_TO_STRETCH = "all pixels have one value: nothing to stretch"
_FIGURES = ("black_point", "white_point", "lower_quintile", "upper_quintile", "midpoint", "populated_levels")
_POINT_KEYS = ("red", "green", "blue", "combined")


def _as_printed(value):
    """A number as `zuzuviz stats --json` prints it (six significant digits)."""
    return float(f"{value:.6g}")


def _enhance_figures(made, options):
    """The "enhance" object of `zuzuviz stats --json`: the options, points and tables of the curves."""
    black = tuple(made.black) + (made.combined_points[0],)
    white = tuple(made.white) + (made.combined_points[1],)
    tables = made.tables
    if made.bits == 8 and tables.shape[1] == 65536:
        # Luminance curves at 8 bits: their 65,536-entry tables read at v x 257, rounded back.
        tables = (tables[:, ::257].astype(np.uint32) + 128) // 257
    return {
        "mode": made.mode.replace("_", "-"),
        "bits": made.bits,
        "clip_black": _as_printed(options.clip_black),
        "clip_white": _as_printed(options.clip_white),
        "output_levels": [_as_printed(options.output_black), _as_printed(options.output_white)],
        "gamma": _as_printed(options.gamma),
        "strength": _as_printed(options.strength),
        "pixels_counted": made.pixels,
        "black_point": dict(zip(_POINT_KEYS, black)),
        "white_point": dict(zip(_POINT_KEYS, white)),
        "curves": {_POINT_KEYS[t]: tables[t].tolist() for t in range(tables.shape[0])},
    }


def stats(a, *, level=5, clip=None, mode="combined", output_levels=None, gamma=None, strength=1.0,
          mask=None, region=None, ignore_alpha=False, threads=1, order="rgb", detect_borders=False):
    """The figures of `zuzuviz stats --json`, under its keys ("file" is None for an array).

    Black and white points at level (1 to 20), quintiles, midpoints and
    populated levels of red, green, blue and the three combined, the
    low-contrast verdict, the 256-level histograms (16-bit ones folded),
    and under "enhance" the points and curves enhance() would use at the
    options (clipping level x 0.1 % unless clip is given).
    """
    counts = histogram(a, mask=mask, region=region, ignore_alpha=ignore_alpha, threads=threads, order=order,
                       detect_borders=detect_borders)
    figures = counts.stats(whole(level, "level"))
    by_level = counts.counts
    if counts.levels != 256:
        by_level = by_level.reshape(3, 256, -1).sum(axis=2)
    report = {"file": None, "width": a.shape[1], "height": a.shape[0], "bits": _bits(a)}
    report.update((key, figures[key]) for key in ("pixels", "level", "clip_count") + _FIGURES)
    report["low_contrast"] = figures["low_contrast"]
    report["histogram"] = {name: by_level[c].tolist() for c, name in enumerate(("red", "green", "blue"))}
    options = tone_options(level=level if clip is None else None, clip=clip, mode=mode,
                           output_levels=output_levels, gamma=gamma, strength=strength)
    try:
        report["enhance"] = _enhance_figures(Curves.from_histogram(counts, options), options)
    except ValueError as refused:
        # A picture of one value has its figures but nothing to stretch, as in the tool.
        if counts.pixels == 0 or not str(refused).startswith(_NOTHING_TO_STRETCH):
            raise
    return report


def _path(path):
    return os.fsdecode(os.fspath(path))


def _swap_order(a, order):
    if order_of(order) == "bgr" and a.ndim == 3 and a.shape[2] in (3, 4):
        return a[..., [2, 1, 0, 3][:a.shape[2]]]
    return a


def read(path, *, reduce_16_bit=False, order="rgb"):
    """Reads a BMP, PNG or JPEG file as the zuzuviz tool does: (array, info).

    The array is H x W grey, H x W x 2 grey + alpha, H x W x 3 or x 4, of
    uint8 (uint16 for 16-bit PNGs, unless reduce_16_bit).  info holds what
    the file said (format, layout, palette, ICC profile, EXIF, resolution,
    the decoder's notes), for write() to keep.  Errors are the tool's:
    FileNotFoundError, ValueError for a file that is not a picture or is
    damaged, OSError.
    """
    array, info = _core.read(_path(path), bool(reduce_16_bit))
    return _swap_order(array, order), info


_CODEC_OPTIONS = ("quality", "subsampling", "compression")


def _codec_arguments(codec_options):
    """(quality, subsampling, compression) as _core.write takes them: 0, "" and -1 for the defaults."""
    unknown = sorted(set(codec_options) - set(_CODEC_OPTIONS))
    if unknown:
        raise TypeError(f"unknown codec options {unknown}; known: {list(_CODEC_OPTIONS)}")
    quality = codec_options.get("quality")
    subsampling = codec_options.get("subsampling")
    compression = codec_options.get("compression")
    if subsampling not in (None, "4:4:4", "4:2:2", "4:2:0"):
        raise ValueError(f"subsampling: expected '4:4:4', '4:2:2' or '4:2:0', got {subsampling!r}")
    return (0 if quality is None else whole(quality, "quality", 1, 100),
            subsampling or "",
            -1 if compression is None else whole(compression, "compression", 0, 9))


def write(path, a, info=None, *, order="rgb", overwrite=False, **codec_options):
    """Writes the array as the zuzuviz tool writes, in the format of the name's extension.

    The file appears whole or not at all; an existing file is replaced only
    with overwrite=True.  info (from read()) keeps the source's layout,
    profile and metadata.  Codec options: quality 1..100 and subsampling
    "4:4:4", "4:2:2" or "4:2:0" (JPEG), compression 0..9 (PNG); options
    for another format are ignored, as the tool ignores them.
    """
    quality, subsampling, compression = _codec_arguments(codec_options)
    a = _swap_order(_array(a), order)
    _core.write(_path(path), a, info, bool(overwrite), quality, subsampling, compression)
