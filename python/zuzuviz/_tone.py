"""The tone calls on arrays: enhance, analyse, apply, histogram, curves, levels, midtones, stats."""

from __future__ import annotations

from typing import Any, Dict, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _core
from ._arguments import counting, flag, levels_pair, number, order_of, pair, tone_options, white_balance_of, whole
from ._core import Curves, Histogram

Array = npt.NDArray[Any]
Pair = Tuple[float, float]
Region = Tuple[int, int, int, int]

_ARRAYS = """
    Arrays: H x W (grey), H x W x 1, H x W x 3 (RGB) or H x W x 4 (RGBA) of
    uint8 or uint16 (16 bits at full range, 0..65535); BGR and BGRA with
    order="bgr", as OpenCV holds them.  Rows may lie anywhere (crops and
    flipped views are read where they lie); a mask is H x W of bool or
    uint8, non-zero where pixels count.
"""

_TONE = """
    level: 1 to 20, level x 0.1 % of the pixels clipped at each end (the
        exports' levels); or clip: per cent clipped at the black and the
        white end, one number or (black, white), 0 to 50 in steps of 0.001.
        Default: clip (0.5, 0.5), per channel (0.1, 0.1).
    mode: "combined" (red, green and blue counted together, one curve;
        the default), "per_channel" (points per channel: removes a cast)
        or "luminance" (the cast removed, the brightness kept).
    output_levels: (black, white) on 0..255 the result spans, at any
        depth (default (0, 255)).
    gamma: a power curve between the points, 0.01 to 100 (1 straight);
        "auto" for a gamma (0.5 to 1.25) that makes the stretch act as a
        change of exposure, or, with clipped highlights, brings the mean
        lightness to mid-grey; None (the default) for the exports'
        two-ramp curve.
    white_balance: None (the default), "auto", "grey_world" or
        "white_patch": a cast removed with one gain per channel before the
        stretch (Curves.gains says which).
    detect_borders: leave uniform frame bars at the edges out of the count,
        as the tool does by default (default False; borders() says which).
    strength: 0 to 1, the share of the correction applied (default 1).
    mask: H x W bool or uint8; only pixels under non-zero count.
    region: (x, y, width, height); only pixels inside it count.
    ignore_alpha: count pixels of alpha 0 too (by default they do not).
    threads: threads on this one picture, 0 for every core (default 1);
        the result is the same for any number.
    order: "rgb" (the default), or "bgr" for OpenCV's arrays.

    Raises ValueError when nothing would be stretched, in the tool's
    words: every counted pixel of one value, the black point not below
    the white point at these clips, or no pixel counted (all transparent,
    masked off or outside the region).
"""


def _array(a: Any, name: str = "a") -> Array:
    if not isinstance(a, np.ndarray):
        raise TypeError(f"{name}: expected a numpy array of uint8 or uint16, got {type(a).__name__}")
    return a


def _target(a: Any, out: Optional[Array]) -> Tuple[Array, str]:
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


def _bits(a: Any) -> int:
    return 16 if _array(a).dtype == np.uint16 else 8


def _colour_channels(a: Array) -> int:
    return 3 if a.ndim == 3 and a.shape[2] in (3, 4) else 1


def enhance(a: Array, *, level: Optional[int] = None, clip: Union[None, float, Pair] = None,
            mode: str = "combined", output_levels: Optional[Pair] = None, gamma: Optional[float] = None,
            strength: float = 1.0, mask: Optional[Array] = None, region: Optional[Region] = None,
            ignore_alpha: bool = False, threads: int = 1, out: Optional[Array] = None, order: str = "rgb",
            detect_borders: bool = False, white_balance: Optional[str] = None) -> Array:
    """Stretches the picture between the black and white points of its histogram.

    Returns a new C-ordered array of a's shape and dtype, or rewrites out
    (out=a: in place, where the array lies) and returns it.  With a level
    and the default mode the bytes are those of `zuzuviz enhance --level N`
    and of the library's ZREnhanceDIB; alpha is kept.
    """
    options = tone_options(level=level, clip=clip, mode=mode, output_levels=output_levels, gamma=gamma,
                           strength=strength, region=region, ignore_alpha=ignore_alpha, threads=threads,
                           detect_borders=detect_borders, white_balance=white_balance)
    target, name = _target(a, out)
    _core.enhance(target, options, mask, order_of(order), name)
    return target


def analyse(a: Array, *, level: Optional[int] = None, clip: Union[None, float, Pair] = None,
            mode: str = "combined", output_levels: Optional[Pair] = None, gamma: Optional[float] = None,
            strength: float = 1.0, mask: Optional[Array] = None, region: Optional[Region] = None,
            ignore_alpha: bool = False, threads: int = 1, order: str = "rgb", detect_borders: bool = False,
            white_balance: Optional[str] = None) -> Curves:
    """The Curves enhance() would apply, with their points: save them, or apply them to other pictures.

    Curves.point_shares says how much of the picture sits on each point
    (more than 0.02: a point on a spike, a frame or a clipped area).
    """
    options = tone_options(level=level, clip=clip, mode=mode, output_levels=output_levels, gamma=gamma,
                           strength=strength, region=region, ignore_alpha=ignore_alpha, threads=threads,
                           detect_borders=detect_borders, white_balance=white_balance)
    return _core.analyse(_array(a), options, mask, order_of(order))


enhance.__doc__ = (enhance.__doc__ or "") + _ARRAYS + _TONE
analyse.__doc__ = (analyse.__doc__ or "") + _ARRAYS + _TONE


def apply(a: Array, curves: Curves, *, out: Optional[Array] = None, threads: int = 1, order: str = "rgb") -> Array:
    """Rewrites red, green and blue through the curves; alpha is kept.

    Returns a new array, or rewrites out (out=a: in place) as enhance()
    does.  The curves' depth (curves.bits) must be the array's; a grey
    array takes curves whose three tables are alike.  threads: 0 for every
    core (default 1).  order: "rgb" (the default), or "bgr" for OpenCV's
    arrays.
    """
    if not isinstance(curves, Curves):
        raise TypeError(f"curves: expected zuzuviz.Curves, got {type(curves).__name__}")
    threads = whole(threads, "threads", 0, _core.MAX_THREADS)
    target, name = _target(a, out)
    _core.apply(target, curves, threads, order_of(order), name)
    return target


def histogram(a: Array, *, mask: Optional[Array] = None, region: Optional[Region] = None, ignore_alpha: bool = False,
              threads: int = 1, order: str = "rgb", detect_borders: bool = False,
              white_balance: Optional[str] = None) -> Histogram:
    """The Histogram of the pixels that count (256 levels a channel at 8 bits, 65,536 at 16).

    Histograms of pictures of one depth add up (h1 + h2), for one curve
    over many pictures: curves(h1 + h2).  mask, region, ignore_alpha,
    threads, order and detect_borders (frame bars left out) as enhance()
    takes them; white_balance also counts the colours
    curves(white_balance=...) estimates a cast from.
    """
    options = counting(_core.Options(), region=region, ignore_alpha=ignore_alpha, threads=threads)
    options.detect_borders = flag(detect_borders, "detect_borders")
    options.white_balance = white_balance_of(white_balance)
    counts = Histogram(_bits(a))
    _core.count(counts, a, options, mask, order_of(order))
    return counts


def curves(histogram: Histogram, *, level: Optional[int] = None, clip: Union[None, float, Pair] = None,
           mode: str = "combined", output_levels: Optional[Pair] = None, gamma: Optional[float] = None,
           strength: float = 1.0, white_balance: Optional[str] = None) -> Curves:
    """The Curves the options give on a histogram, as enhance() builds them.

    level, clip, mode, output_levels, gamma, strength and white_balance as
    enhance() takes them.  Raises ValueError when they would stretch nothing.
    """
    if not isinstance(histogram, Histogram):
        raise TypeError(f"histogram: expected zuzuviz.Histogram, got {type(histogram).__name__}")
    options = tone_options(level=level, clip=clip, mode=mode, output_levels=output_levels, gamma=gamma,
                           strength=strength, white_balance=white_balance)
    made = Curves.from_histogram(histogram, options)
    nothing = _core.nothing_to_stretch(made, histogram)
    if nothing is not None:
        raise ValueError(f"histogram: {nothing}")
    return made


_CHANNELS = {"r": 0, "red": 0, "g": 1, "green": 1, "b": 2, "blue": 2}


def levels(a: Array, *, input_levels: Pair = (0, 255), gamma: float = 1.0, output_levels: Pair = (0, 255),
           channel: Optional[str] = None, out: Optional[Array] = None, threads: int = 1, order: str = "rgb") -> Array:
    """Explicit levels: input_levels (black, white) stretched onto output_levels, with a gamma.

    Levels are on 0..255 at any depth: input_levels 0 <= black < white <=
    255 (default (0, 255)), output_levels each 0 to 255 (black above white
    inverts; default (0, 255)), gamma 0.01 to 100 (default 1, straight).
    channel "r", "g" or "b" (or "red", "green", "blue") sets that
    channel's levels alone and leaves the others as they are; None (the
    default) sets all three.  Returns the result as enhance() does; out,
    threads and order as enhance() takes them.
    """
    bits = _bits(a)
    black, white = levels_pair(input_levels, "input_levels", ordered=True)
    low, high = levels_pair(output_levels, "output_levels", ordered=False)
    power = number(gamma, "gamma")
    if not 0.01 <= power <= 100:
        raise ValueError(f"gamma: expected 0.01 to 100 (1 is a straight line), got {gamma!r}")
    chosen = (black, white, power, low, high)
    if channel is None:
        channels = [chosen] * 3
    else:
        if channel not in _CHANNELS:
            raise ValueError(f"channel: expected 'r', 'g', 'b' or None (all three), got {channel!r}")
        if _colour_channels(a) == 1:
            raise ValueError("channel: a grey array has no separate channels")
        channels = [(0.0, 255.0, 1.0, 0.0, 255.0)] * 3
        channels[_CHANNELS[channel]] = chosen
    return apply(a, Curves.from_levels(bits, channels), out=out, threads=threads, order=order)


def _percentages(given: Any) -> Tuple[int, int, int]:
    expected = "a whole number 0 to 100, or three of them (red, green, blue)"
    if isinstance(given, (int, np.integer)) and not isinstance(given, (bool, np.bool_)):
        given = (given,) * 3
    if isinstance(given, (str, bytes)) or not hasattr(given, "__len__") or len(given) != 3:
        raise TypeError(f"percentages: expected {expected}, got {given!r}")
    chosen = []
    for p in given:
        if not isinstance(p, (int, np.integer)) or isinstance(p, (bool, np.bool_)):
            raise TypeError(f"percentages: expected {expected}, got {given!r}")
        if not 0 <= p <= 100:
            raise ValueError(f"percentages: expected {expected}, got {given!r}")
        chosen.append(int(p))
    return chosen[0], chosen[1], chosen[2]


def midtones(a: Array, percentages: Union[None, int, Sequence[int]] = None, *, target: Optional[float] = None,
             mask: Optional[Array] = None, region: Optional[Region] = None, ignore_alpha: bool = False,
             threads: int = 1, out: Optional[Array] = None, order: str = "rgb",
             detect_borders: bool = False) -> Array:
    """Places each channel's midtone.

    percentages: one whole number or (red, green, blue), 0 to 100: the
    middle value of each curve goes there (the export
    ZRAdjustMidtonesForDIB).  Without them, one smooth curve for the whole
    picture (a gamma from 0.67 to 1.5, the same for every channel) takes
    the median of all samples to target per cent (0 to 100, default 50),
    and a low-key picture (a night: a median far below its bright parts) is
    left nearly as it is; counted over the pixels that mask, region,
    ignore_alpha and detect_borders let count.  Returns the result as
    enhance() does; out, threads and order as enhance() takes them.
    """
    bits = _bits(a)
    if percentages is not None:
        if target is not None:
            raise ValueError("percentages, target: give percentages or target, not both")
        chosen = _percentages(percentages)
        if _colour_channels(a) == 1 and len(set(chosen)) > 1:
            raise ValueError("percentages: a grey array takes one midtone; give it three channels for three")
        made = Curves.from_midtones(bits, chosen)
    else:
        counts = histogram(a, mask=mask, region=region, ignore_alpha=ignore_alpha, threads=threads, order=order,
                           detect_borders=detect_borders)
        made = Curves.auto_midtones(counts, 50.0 if target is None else number(target, "target"))
    return apply(a, made, out=out, threads=threads, order=order)


def equalize(a: Array, *, tiles: Tuple[int, int] = (8, 8), clip_limit: float = 2.0, threads: int = 1,
             out: Optional[Array] = None, order: str = "rgb") -> Array:
    """Contrast-limited adaptive equalisation of the picture's lightness (CIE L*), colours kept.

    tiles: (across, down), 1 to 64 each (default (8, 8)); clip_limit: no
    level of a tile's histogram keeps more than clip_limit times an even
    share (OpenCV's createCLAHE measure), 0 for no limit (default 2).
    Returns the result as enhance() does; out, threads and order as
    enhance() takes them.
    """
    across, down = pair(tiles, "tiles", "across, down")
    if across != int(across) or down != int(down):
        raise TypeError(f"tiles: expected whole numbers, got {tiles!r}")
    threads = whole(threads, "threads", 0, _core.MAX_THREADS)
    target, name = _target(a, out)
    _core.equalize(target, int(across), int(down), number(clip_limit, "clip_limit"), threads, order_of(order), name)
    return target


def borders(a: Array, *, region: Optional[Region] = None, order: str = "rgb") -> Dict[str, Any]:
    """The frame bars at the picture's edges (detect_borders leaves them out of the count).

    A dict: "top", "bottom", "left", "right" (rows or columns, 0 for none)
    and "colours", each bar's (red, green, blue) in that order; within
    region (x, y, width, height) when one is given.  order as enhance()
    takes it.
    """
    options = counting(_core.Options(), region=region)
    depths, colours = _core.find_borders(_array(a), options, order_of(order))
    found: Dict[str, Any] = dict(zip(("top", "bottom", "left", "right"), depths))
    found["colours"] = [tuple(colour) for colour in colours]
    return found


_FIGURES = ("black_point", "white_point", "lower_quintile", "upper_quintile", "midpoint", "populated_levels")
_POINT_KEYS = ("red", "green", "blue", "combined")


def _as_printed(value: float) -> float:
    """A number as `zuzuviz stats --json` prints it (six significant digits)."""
    return float(f"{value:.6g}")


def _enhance_figures(made: Curves, options: Any) -> Dict[str, Any]:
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


def stats(a: Array, *, level: int = 5, clip: Union[None, float, Pair] = None, mode: str = "combined",
          output_levels: Optional[Pair] = None, gamma: Optional[float] = None, strength: float = 1.0,
          mask: Optional[Array] = None, region: Optional[Region] = None, ignore_alpha: bool = False,
          threads: int = 1, order: str = "rgb", detect_borders: bool = False) -> Dict[str, Any]:
    """The figures of `zuzuviz stats --json`, under its keys ("file" is None for an array).

    Black and white points at level (1 to 20, default 5), quintiles,
    midpoints and populated levels of red, green, blue and the three
    combined, the low-contrast verdict, the 256-level histograms (16-bit
    ones folded), and under "enhance" the points and curves enhance()
    would use at the options (clipping level x 0.1 % unless clip is
    given): clip, mode, output_levels, gamma, strength, mask, region,
    ignore_alpha, threads, order and detect_borders as enhance() takes
    them.  A picture of one value has its figures but no "enhance", as in
    the tool.
    """
    counts = histogram(a, mask=mask, region=region, ignore_alpha=ignore_alpha, threads=threads, order=order,
                       detect_borders=detect_borders)
    figures = counts.stats(whole(level, "level", 1, 20))
    by_level = counts.counts
    if counts.levels != 256:
        by_level = by_level.reshape(3, 256, -1).sum(axis=2)
    report: Dict[str, Any] = {"file": None, "width": a.shape[1], "height": a.shape[0], "bits": _bits(a)}
    report.update((key, figures[key]) for key in ("pixels", "level", "clip_count") + _FIGURES)
    report["low_contrast"] = figures["low_contrast"]
    report["histogram"] = {name: by_level[c].tolist() for c, name in enumerate(("red", "green", "blue"))}
    options = tone_options(level=level if clip is None else None, clip=clip, mode=mode,
                           output_levels=output_levels, gamma=gamma, strength=strength)
    try:
        report["enhance"] = _enhance_figures(Curves.from_histogram(counts, options), options)
    except ValueError as refused:
        if counts.pixels == 0 or not str(refused).endswith(_core.NOTHING_TO_STRETCH):
            raise
    return report

