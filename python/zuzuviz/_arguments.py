"""Keyword arguments of the public calls turned into the toolbox's and the encoders' settings.

Forms are checked here (a pair where a pair is wanted, a known mode), and
the ranges that are this package's own (level, strength as a fraction,
explicit levels); the other ranges are the toolbox's to judge, and its
refusal is reported under the argument's name.  Every message starts with
the argument's name.
"""

from __future__ import annotations

import numbers
from typing import Any, Mapping, Optional, Tuple

import numpy as np

from . import _core

MODES = {
    "combined": _core.Mode.COMBINED,
    "per_channel": _core.Mode.PER_CHANNEL,
    "luminance": _core.Mode.LUMINANCE,
}

WHITE_BALANCES = {
    None: _core.WhiteBalance.NONE,
    "auto": _core.WhiteBalance.AUTO,
    "grey_world": _core.WhiteBalance.GREY_WORLD,
    "white_patch": _core.WhiteBalance.WHITE_PATCH,
}

# The argument each of the toolbox's option statuses is about.
_ARGUMENT_OF_STATUS = {
    _core.STATUS_CLIP: "clip",
    _core.STATUS_OUTPUT_LEVELS: "output_levels",
    _core.STATUS_GAMMA: "gamma",
    _core.STATUS_STRENGTH: "strength",
    _core.STATUS_REGION: "region",
    _core.STATUS_THREADS: "threads",
}


def _is_number(value: Any) -> bool:
    return isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_))


def _is_whole(value: Any) -> bool:
    return isinstance(value, numbers.Integral) and not isinstance(value, (bool, np.bool_))


def number(value: Any, name: str) -> float:
    if not _is_number(value):
        raise TypeError(f"{name}: expected a number, got {value!r}")
    return float(value)


def whole(value: Any, name: str, low: int = -(2**31), high: int = 2**31 - 1) -> int:
    if not _is_whole(value):
        raise TypeError(f"{name}: expected a whole number from {low} to {high}, got {value!r}")
    if not low <= value <= high:
        raise ValueError(f"{name}: expected {low} to {high}, got {value}")
    return int(value)


def flag(value: Any, name: str) -> bool:
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name}: expected True or False, got {value!r}")
    return bool(value)


def order_of(order: Any) -> str:
    if order not in ("rgb", "bgr"):
        raise ValueError(f"order: expected 'rgb' or 'bgr' (OpenCV's), got {order!r}")
    return str(order)


def pair(value: Any, name: str, what: str) -> Tuple[float, float]:
    try:
        low, high = value
    except (TypeError, ValueError):
        raise TypeError(f"{name}: expected a pair ({what}), got {value!r}") from None
    if not (_is_number(low) and _is_number(high)):
        raise TypeError(f"{name}: expected a pair of numbers ({what}), got {value!r}")
    return float(low), float(high)


def levels_pair(value: Any, name: str, ordered: bool) -> Tuple[float, float]:
    """(black, white) on 0..255; black below white when `ordered`."""
    black, white = pair(value, name, "black, white on 0..255")
    inside = 0.0 <= black <= 255.0 and 0.0 <= white <= 255.0
    if not inside or (ordered and not black < white):
        rule = "0 <= black < white <= 255" if ordered else "black and white each 0 to 255"
        raise ValueError(f"{name}: expected (black, white) with {rule}, got {value!r}")
    return black, white


def clips(level: Any, clip: Any, mode: Any = "combined") -> Tuple[float, float]:
    """(black, white) per cent from a level 1..20 (level x 0.1 % at each end) or a clip.

    Without either, 0.5 % at each end, or per channel 0.1 % (the clip that
    removes casts best on real photographs, level 1's).
    """
    if level is not None and clip is not None:
        raise ValueError("level, clip: give level or clip, not both")
    if level is not None:
        level = whole(level, "level", 1, 20)
        return level * 0.1, level * 0.1
    if clip is None:
        chosen = float(_core.PER_CHANNEL_CLIP) if mode == "per_channel" else 0.5
        return chosen, chosen
    if _is_number(clip):
        return float(clip), float(clip)
    return pair(clip, "clip", "per cent clipped at the black end and at the white end")


def counting(options: Any, *, region: Any = None, ignore_alpha: Any = False, threads: Any = 1) -> Any:
    if region is not None:
        if isinstance(region, (str, bytes)) or not hasattr(region, "__len__") or len(region) != 4:
            raise TypeError(f"region: expected (x, y, width, height), got {region!r}")
        options.region = tuple(whole(v, "region") for v in region)
    options.count_transparent = flag(ignore_alpha, "ignore_alpha")
    options.threads = whole(threads, "threads", 0, _core.MAX_THREADS)
    return options


def white_balance_of(white_balance: Any) -> Any:
    try:
        return WHITE_BALANCES[white_balance]
    except (KeyError, TypeError):
        raise ValueError("white_balance: expected None, 'auto', 'grey_world' or 'white_patch', "
                         f"got {white_balance!r}") from None


def tone_options(*, level: Any = None, clip: Any = None, mode: Any = "combined", output_levels: Any = None,
                 gamma: Any = None, strength: Any = 1.0, region: Any = None, ignore_alpha: Any = False,
                 threads: Any = 1, detect_borders: Any = False, white_balance: Any = None) -> Any:
    """The toolbox's options for enhance and analyse, checked."""
    options = _core.Options()
    try:
        options.mode = MODES[mode]
    except (KeyError, TypeError):
        raise ValueError(f"mode: expected 'combined', 'per_channel' or 'luminance', got {mode!r}") from None
    options.clip_black, options.clip_white = clips(level, clip, mode)
    if output_levels is not None:
        options.output_black, options.output_white = pair(output_levels, "output_levels", "black, white on 0..255")
    if isinstance(gamma, str):
        if gamma != "auto":
            raise ValueError(f"gamma: expected 0.01 to 100 (1 is a straight line) or 'auto', got {gamma!r}")
        options.auto_gamma = True
    elif gamma is not None:
        options.gamma = number(gamma, "gamma")
        if options.gamma == 0:
            raise ValueError("gamma: expected 0.01 to 100 (1 is a straight line), got 0")
    options.white_balance = white_balance_of(white_balance)
    options.detect_borders = flag(detect_borders, "detect_borders")
    strength = number(strength, "strength")
    if not 0.0 <= strength <= 1.0:
        raise ValueError(f"strength: expected 0 to 1 (the share of the correction applied), got {strength}")
    options.strength = strength * 100.0
    counting(options, region=region, ignore_alpha=ignore_alpha, threads=threads)
    check(options, locals())
    return options


def check(options: Any, given: Mapping[str, Any]) -> None:
    status, text = _core.check_options(options)
    if status != 0:
        name = _ARGUMENT_OF_STATUS.get(status)
        if name is None:
            raise ValueError(text)
        raise ValueError(f"{name}={given.get(name)!r}: {text}")


def _choice(value: Any, name: str, known: Tuple[str, ...]) -> str:
    listed = ", ".join(repr(k) for k in known)
    if not isinstance(value, str):
        raise TypeError(f"{name}: expected one of {listed} or None, got {value!r}")
    if value.lower() not in known:
        raise ValueError(f"{name}: expected one of {listed} or None, got {value!r}")
    return value.lower()


def encoder_settings(*, quality: Optional[int] = None, subsampling: Optional[str] = None,
                     compression: Optional[str] = None, lossless: bool = False,
                     compress_level: Optional[int] = None) -> Any:
    """The encoders' settings for write() and encode(), checked; each applies to its formats only."""
    settings = _core.EncoderSettings()
    if quality is not None:
        settings.quality = whole(quality, "quality", 1, 100)
    if subsampling is not None:
        settings.subsampling = _choice(subsampling, "subsampling", _core.SUBSAMPLINGS)
    if compression is not None:
        if _is_whole(compression):
            raise TypeError(f"compression: names the TIFF compression ({', '.join(_core.TIFF_COMPRESSIONS)}); "
                            f"a PNG's zlib level is compress_level=0..9; got {compression!r}")
        settings.compression = _choice(compression, "compression", _core.TIFF_COMPRESSIONS)
    if compress_level is not None:
        settings.compress_level = whole(compress_level, "compress_level", 0, 9)
    settings.lossless = flag(lossless, "lossless")
    return settings
