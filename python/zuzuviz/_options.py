"""Options: a set of tone options checked once, kept, and unpacked into the calls."""

from __future__ import annotations

import dataclasses
from typing import Any, Iterator, Mapping, Optional, Tuple, Union

from ._arguments import tone_options

Pair = Tuple[float, float]


@dataclasses.dataclass(frozen=True, repr=False)
class Options(Mapping[str, Any]):
    """Tone options, checked when made, to keep and to unpack into the calls.

        look = zuzuviz.Options(clip=(0.2, 1.0), mode="per_channel")
        zuzuviz.enhance(picture, **look)
        zuzuviz.batch.enhance_files(paths, "out", **look)
        warmer = look.replace(output_levels=(10, 250))

    Fields left at None take each call's own default, and are not
    unpacked: an Options of curve fields only (level, clip, mode,
    output_levels, gamma, strength, white_balance) also suits curves(),
    which counts nothing.  The fields are enhance()'s:

        level: 1 to 20, level x 0.1 % of the pixels clipped at each end.
        clip: per cent clipped at the black and the white end, one number
            or (black, white), 0 to 50 in steps of 0.001 (call default
            (0.5, 0.5)); not with level.
        mode: "combined", "per_channel" or "luminance" (default "combined").
        gamma: a power curve between the points, 0.01 to 100, or "auto".
        output_levels: (black, white) on 0..255 the result spans.
        strength: 0 to 1, the share of the correction applied (default 1).
        region: (x, y, width, height); only pixels inside it count.
        ignore_alpha: count pixels of alpha 0 too (default False).
        threads: threads on one picture, 0 for every core (default 1).
        detect_borders: frame bars at the edges left out of the count.
        white_balance: None, "auto", "grey_world" or "white_patch".
    """

    level: Optional[int] = None
    clip: Optional[Union[float, Pair]] = None
    mode: Optional[str] = None
    output_levels: Optional[Pair] = None
    gamma: Optional[Union[float, str]] = None
    strength: Optional[float] = None
    region: Optional[Tuple[int, int, int, int]] = None
    ignore_alpha: Optional[bool] = None
    threads: Optional[int] = None
    detect_borders: Optional[bool] = None
    white_balance: Optional[str] = None

    def __post_init__(self) -> None:
        # Pairs and regions as tuples, so that equal options compare and hash alike.
        for name in ("clip", "output_levels", "region"):
            value = getattr(self, name)
            if isinstance(value, list):
                object.__setattr__(self, name, tuple(value))
        tone_options(**self)

    def _given(self) -> Iterator[str]:
        return (field.name for field in dataclasses.fields(self) if getattr(self, field.name) is not None)

    def __getitem__(self, name: str) -> Any:
        if name not in set(self._given()):
            raise KeyError(name)
        return getattr(self, name)

    def __iter__(self) -> Iterator[str]:
        return self._given()

    def __len__(self) -> int:
        return sum(1 for _ in self._given())

    def __repr__(self) -> str:
        return f"Options({', '.join(f'{name}={value!r}' for name, value in self.items())})"

    def replace(self, **changes: Any) -> "Options":
        """A copy with some fields changed (None takes a field back to the call's default)."""
        return dataclasses.replace(self, **changes)
