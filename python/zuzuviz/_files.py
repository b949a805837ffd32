"""Pictures from files, bytes and file objects, and to files and bytes, as the zuzuviz tool reads and writes them."""

from __future__ import annotations

import os
from typing import Any, Dict, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _core
from ._arguments import encoder_settings, flag, order_of

Array = npt.NDArray[Any]
Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, Any]

FORMATS: Tuple[str, ...] = tuple(_core.FORMATS)

_INFO = """
    info holds what the file said, for write() and encode() to keep:
        format: one of zuzuviz.FORMATS ("bmp", "png", "jpeg", "tiff", "webp",
            "gif", "heif", "avif", "jxl", "raw").
        layout: "grey", "grey_alpha", "palette", "rgb" or "rgba".
        bit_depth: bits a sample in the file (1, 2, 4, 8 or 16).
        bmp_bit_count: a BMP's bits a pixel (0 for other formats).
        jpeg_subsampling: a JPEG's chroma subsampling ("4:2:0"...) or None.
        tiff_compression: a TIFF's Compression tag (1 none, 5 LZW, 8 Deflate,
            32773 PackBits...) or None; a TIFF written with it keeps it.
        webp_lossless: whether a WebP was stored losslessly; it stays so.
        palette: N x 4 uint8 (RGBA) of a palette picture, or None.
        icc_profile, icc_name: the colour profile (bytes) and its name.
        exif: the EXIF data (bytes, from its TIFF header on) or None.
        resolution: (x, y) pixels a metre, or None.
        notes: what the decoder said about how it read the file.
"""

_CODECS = """
    Encoder settings, each for its formats and ignored by the others (as
    the tool ignores them); None leaves the choice to the encoder, or to
    the source info describes:
        quality: JPEG quality, and lossy WebP, HEIF, AVIF and JPEG XL's, 1 to
            100 (JPEG default 90).
        subsampling: JPEG chroma subsampling, "4:4:4", "4:2:2" or "4:2:0"
            (default the source JPEG's, else "4:2:0").
        compression: TIFF compression, "none", "lzw", "deflate" or
            "packbits" (default the source TIFF's, else "deflate").
        lossless: write WebP, HEIF, AVIF and JPEG XL losslessly (default
            False: a lossless WebP source stays lossless unless quality is
            given).
        compress_level: PNG zlib level, 0 to 9 (default libspng's).
    order: "rgb" (the default), or "bgr" for OpenCV's arrays.
"""


def _path(path: Any) -> str:
    return os.fsdecode(os.fspath(path))


def _swap_in_place(a: Array) -> Array:
    """Red and blue exchanged where the array lies (it is a fresh one): BGR(A) from RGB(A)."""
    if a.ndim == 3 and a.shape[2] in (3, 4):
        a[..., [0, 2]] = a[..., [2, 0]]
    return a


def _swapped_copy(a: Array, order: str) -> Array:
    if order_of(order) == "bgr" and a.ndim == 3 and a.shape[2] in (3, 4):
        return np.ascontiguousarray(a[..., [2, 1, 0, 3][:a.shape[2]]])
    return a


def _bytes_of(source: Any) -> Tuple[Any, str]:
    """A file's bytes and the name messages give them, from bytes, a buffer or a binary file object."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return source, f"<{type(source).__name__}>"
    if isinstance(source, np.ndarray):
        # A file's bytes as OpenCV's imdecode takes them; an array of pixels is a picture already.
        if source.ndim != 1 or source.dtype != np.uint8:
            raise TypeError(f"source: a numpy array holds a file's bytes only as 1-D uint8, got "
                            f"{source.shape} {source.dtype}; an array of pixels needs no reading")
        return source, "<numpy array>"
    if hasattr(source, "read"):
        name = getattr(source, "name", None)
        label = name if isinstance(name, str) else f"<{type(source).__name__}>"
        data = source.read()
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError(f"source: expected a binary file object (opened with 'rb'), but {label} "
                            f"read {type(data).__name__}")
        return data, label
    raise TypeError("source: expected a path (str or os.PathLike), bytes, bytearray, memoryview or a binary "
                    f"file object, got {type(source).__name__}")


def read(source: Source, *, reduce_16_bit: bool = False, order: str = "rgb") -> Tuple[Array, Dict[str, Any]]:
    """Reads a picture as the zuzuviz tool does: (array, info).

    source: a path (str or os.PathLike), the file's bytes (bytes,
    bytearray, memoryview, or a 1-D uint8 numpy array as cv2.imdecode
    takes them), or a binary file object (read from where it stands to
    its end).  The format is found from the first bytes, whatever the name.

    The array is C-ordered: H x W grey, H x W x 2 grey + alpha, H x W x 3
    RGB or H x W x 4 RGBA (BGR and BGRA with order="bgr"), of uint8, or
    uint16 for 16-bit PNG and TIFF files unless reduce_16_bit (default
    False).  It is turned upright by the file's EXIF orientation.

    Errors are the tool's, its message naming the file (or "<bytes>"):
    FileNotFoundError, ValueError for data that is not a picture or is
    damaged, OSError, MemoryError.
    """
    reduce = flag(reduce_16_bit, "reduce_16_bit")
    bgr = order_of(order) == "bgr"
    if isinstance(source, (str, os.PathLike)):
        array, info = _core.read(_path(source), reduce)
    else:
        data, name = _bytes_of(source)
        array, info = _core.decode(data, name, reduce)
    return (_swap_in_place(array) if bgr else array), info


read.__doc__ = (read.__doc__ or "") + _INFO


def write(path: Union[str, "os.PathLike[str]"], a: Array, info: Optional[Dict[str, Any]] = None, *,
          order: str = "rgb", overwrite: bool = False, quality: Optional[int] = None,
          subsampling: Optional[str] = None, compression: Optional[str] = None, lossless: bool = False,
          compress_level: Optional[int] = None) -> None:
    """Writes the array as the zuzuviz tool writes it, in the format of the name's extension.

    path: a str or os.PathLike.  The format is the extension's (.bmp, .png, .jpg, .tif, .webp...), or,
    for a name without a known one, info["format"].  The file appears
    whole or not at all; an existing file is replaced only with
    overwrite=True (default False).  a: H x W, or H x W x 1 to 4, of uint8
    or uint16.  info (from read(), or None) keeps the source's layout,
    palette, profile, EXIF and resolution where the format can hold them.
    """
    settings = encoder_settings(quality=quality, subsampling=subsampling, compression=compression,
                                lossless=lossless, compress_level=compress_level)
    a = _swapped_copy(_array(a), order)
    _core.write(_path(path), a, info, flag(overwrite, "overwrite"), settings)


def encode(a: Array, format: str, info: Optional[Dict[str, Any]] = None, *, order: str = "rgb",
           quality: Optional[int] = None, subsampling: Optional[str] = None, compression: Optional[str] = None,
           lossless: bool = False, compress_level: Optional[int] = None) -> bytes:
    """The bytes write() would write to a file, in format (a name of zuzuviz.FORMATS but "raw", or an
    extension such as "jpg"): the counterpart of read(bytes).

    a and info as write() takes them.
    """
    settings = encoder_settings(quality=quality, subsampling=subsampling, compression=compression,
                                lossless=lossless, compress_level=compress_level)
    a = _swapped_copy(_array(a), order)
    return _core.encode(a, format, info, settings)


write.__doc__ = (write.__doc__ or "") + _CODECS
encode.__doc__ = (encode.__doc__ or "") + _CODECS


def _array(a: Any) -> Array:
    if not isinstance(a, np.ndarray):
        raise TypeError(f"a: expected a numpy array of uint8 or uint16, got {type(a).__name__}")
    return a
