"""zuzuviz: the tonal range of pictures in numpy arrays, corrected.

Arrays are H x W (grey) or H x W x 3 / 4 (RGB / RGBA, or BGR / BGRA with
order="bgr", as OpenCV holds them) of uint8 or uint16.  The calls work on
the array where it lies (no copy, whatever its row stride) and let other
Python threads run while they walk the pixels.  With the same options the
bytes are those of the zuzuviz tool and of the library's exports.

    import zuzuviz
    picture, info = zuzuviz.read("scan.jpg")        # or bytes, or a file object
    better = zuzuviz.enhance(picture, level=5)
    zuzuviz.write("scan-better.jpg", better, info)
    data = zuzuviz.encode(better, "webp", lossless=True)

Batches of files on a Dask cluster: zuzuviz.batch.enhance_files.
"""

from . import _core
from ._core import Curves, Histogram
from ._files import FORMATS, encode, read, write
from ._options import Options
from ._tone import analyse, apply, borders, curves, enhance, equalize, histogram, levels, midtones, stats

# The project's one version, as the build that made the module had it.
__version__: str = _core.__version__
__all__ = ["FORMATS", "Curves", "Histogram", "Options", "analyse", "apply", "borders", "curves", "encode", "enhance",
           "equalize", "histogram", "levels", "midtones", "read", "stats", "write"]
