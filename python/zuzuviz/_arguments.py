"""Keyword arguments of the public calls turned into the toolbox's options.

Forms are checked here (a pair where a pair is wanted, a known mode), and
the ranges that are this package's own (level, strength as a fraction);
the other ranges are the toolbox's to judge, and its refusal is reported
under the argument's name.
"""

import numbers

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


def number(value, name):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name}: expected a number, got {value!r}")
    return float(value)


def whole(value, name, low=-(2**31), high=2**31 - 1):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name}: expected a whole number, got {value!r}")
    if not low <= value <= high:
        raise ValueError(f"{name}: expected {low} to {high}, got {value}")
    return int(value)


def order_of(order):
    if order not in ("rgb", "bgr"):
        raise ValueError(f"order must be 'rgb' or 'bgr' (OpenCV's), got {order!r}")
    return order


def pair(value, name, what):
    try:
        low, high = value
    except (TypeError, ValueError):
        raise TypeError(f"{name}: expected a pair ({what}), got {value!r}") from None
    return number(low, name), number(high, name)


def clips(level, clip, mode="combined"):
    """(black, white) per cent from a level 1..20 (level x 0.1 % at each end) or a clip.

    Without either, 0.5 % at each end, or per channel 0.1 % (the clip that
    removes casts best on real photographs, level 1's).
    """
    if level is not None and clip is not None:
        raise ValueError("give level or clip, not both")
    if level is not None:
        level = whole(level, "level")
        if not 1 <= level <= 20:
            raise ValueError(f"level: expected 1 to 20 (level x 0.1 % clipped at each end), got {level}")
        return level * 0.1, level * 0.1
    if clip is None:
        chosen = _core.PER_CHANNEL_CLIP if mode == "per_channel" else 0.5
        return chosen, chosen
    if isinstance(clip, numbers.Real) and not isinstance(clip, bool):
        return float(clip), float(clip)
    return pair(clip, "clip", "per cent clipped at the black end and at the white end")


def counting(options, *, region=None, ignore_alpha=False, threads=1):
    if region is not None:
        if isinstance(region, (str, bytes)) or not hasattr(region, "__len__") or len(region) != 4:
            raise TypeError(f"region: expected (x, y, width, height), got {region!r}")
        options.region = tuple(whole(v, "region") for v in region)
    options.count_transparent = bool(ignore_alpha)
    options.threads = whole(threads, "threads", 0, _core.MAX_THREADS)
    return options


def tone_options(*, level=None, clip=None, mode="combined", output_levels=None, gamma=None,
                 strength=1.0, region=None, ignore_alpha=False, threads=1, detect_borders=False,
                 white_balance=None):
    """The toolbox's options for enhance and analyse, checked."""
    options = _core.Options()
    try:
        options.mode = MODES[mode]
    except (KeyError, TypeError):
        raise ValueError(f"mode must be 'combined', 'per_channel' or 'luminance', got {mode!r}") from None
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
    try:
        options.white_balance = WHITE_BALANCES[white_balance]
    except (KeyError, TypeError):
        raise ValueError("white_balance must be None, 'auto', 'grey_world' or 'white_patch', "
                         f"got {white_balance!r}") from None
    options.detect_borders = bool(detect_borders)
    strength = number(strength, "strength")
    if not 0.0 <= strength <= 1.0:
        raise ValueError(f"strength: expected 0 to 1 (the share of the correction applied), got {strength}")
    options.strength = strength * 100.0
    counting(options, region=region, ignore_alpha=ignore_alpha, threads=threads)
    check(options, locals())
    return options


def check(options, given):
    status, text = _core.check_options(options)
    if status != 0:
        name = _ARGUMENT_OF_STATUS.get(status)
        if name is None:
            raise ValueError(text)
        raise ValueError(f"{name}={given.get(name)!r}: {text}")
