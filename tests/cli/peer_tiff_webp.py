#!/usr/bin/env python3
"""Pillow and tifffile as peers of the TIFF and WebP codecs, for the tests.

  peer_tiff_webp.py probe             exit 0 when Pillow, tifffile and numpy
                                      can be imported
  peer_tiff_webp.py fixtures DIR      write TIFF and WebP files with tifffile
                                      and Pillow into DIR, each NAME with
                                      NAME.raw, the pixels a peer decodes from
                                      it, and a line "NAME PAGE TOLERANCE" in
                                      DIR/fixtures.txt
  peer_tiff_webp.py decode FILE...    for each FILE, FILE.pillow.raw and
                                      FILE.tifffile.raw with the pixels each
                                      peer decodes (left out where it cannot,
                                      with the reason in FILE.errors), and
                                      FILE.meta: "icc BYTES", "exif BYTES"

A .raw file is b"W H C BITS\\n", then the samples, top row first, 16-bit
ones little-endian.  Pictures as the tool holds them: grey, grey + alpha,
RGB or RGBA, palettes expanded, 1-bit as 0 and 255, alpha straight.

Exits with 77 when a module is missing, 2 on bad use.
"""
import os
import sys

MISSING = 77


def write_raw(path, array):
    import numpy as np
    array = np.asarray(array)
    if array.ndim == 2:
        array = array[:, :, None]
    height, width, channels = array.shape
    bits = 16 if array.dtype == np.uint16 else 8
    with open(path, "wb") as out:
        out.write(b"%d %d %d %d\n" % (width, height, channels, bits))
        out.write(array.astype("<u2" if bits == 16 else "u1").tobytes())


def pillow_pixels(image):
    """The picture of a Pillow image, as the tool holds it."""
    import numpy as np
    if image.mode in ("I;16", "I;16B", "I;16L"):
        return np.asarray(image, dtype=np.uint16)
    if image.mode in ("1", "L", "P;1", "L;I"):
        return np.asarray(image.convert("L"))
    if image.mode == "LA":
        return np.asarray(image)
    if image.mode in ("RGBA", "RGBa", "PA") or (image.mode == "P" and "transparency" in image.info):
        return np.asarray(image.convert("RGBA"))
    return np.asarray(image.convert("RGB"))


def gradient(height, width, channels, dtype, seed):
    """Samples that differ from pixel to pixel, channel to channel and file
    to file; 16-bit ones in both bytes."""
    import numpy as np
    y, x, c = np.mgrid[0:height, 0:width, 0:channels]
    values = x * 37 + y * 61 + c * 89 + seed * 13
    if dtype == np.uint16:
        values = values * 1031 + (x * y) % 7
    array = (values % (65536 if dtype == np.uint16 else 256)).astype(dtype)
    return array[:, :, 0] if channels == 1 else array


def fixtures(folder):
    import numpy as np
    import tifffile
    from PIL import Image

    listed = []

    def add(name, expected, page=1, tolerance=0):
        write_raw(os.path.join(folder, name + ".raw"), expected)
        listed.append("%s %d %d" % (name, page, tolerance))

    def tf(name, data, expected=None, **options):
        tifffile.imwrite(os.path.join(folder, name), data, **options)
        add(name, data if expected is None else expected)

    def pil(name, image, tolerance=0, **options):
        path = os.path.join(folder, name)
        image.save(path, **options)
        with Image.open(path) as back:
            add(name, pillow_pixels(back), tolerance=tolerance)

    u8, u16 = np.uint8, np.uint16
    grey8 = gradient(13, 11, 1, u8, 1)
    grey16 = gradient(13, 11, 1, u16, 2)
    rgb8 = gradient(37, 40, 3, u8, 3)
    rgb16 = gradient(9, 10, 3, u16, 4)
    rgba8 = gradient(7, 9, 4, u8, 5)

    tf("grey8.tif", grey8, photometric="minisblack")
    tf("grey16.tif", grey16, photometric="minisblack")
    tf("grey16_bigendian.tif", grey16, photometric="minisblack", byteorder=">")
    tf("miniswhite8.tif", grey8, 255 - grey8, photometric="miniswhite")
    tf("grey_alpha8.tif", gradient(5, 6, 2, u8, 6), photometric="minisblack", extrasamples=["unassalpha"])
    tf("grey_alpha16.tif", gradient(5, 6, 2, u16, 7), photometric="minisblack", extrasamples=["unassalpha"])
    tf("rgb8.tif", rgb8, photometric="rgb")
    tf("rgb16.tif", rgb16, photometric="rgb")
    # Separate planes come to tifffile plane by plane.
    planes = lambda array: np.ascontiguousarray(np.moveaxis(array, -1, 0))  # noqa: E731
    tf("rgb16_bigendian_planar.tif", planes(rgb16), rgb16, photometric="rgb", planarconfig="separate",
       byteorder=">")
    tf("rgba8_straight.tif", rgba8, photometric="rgb", extrasamples=["unassalpha"])
    rgba16 = gradient(6, 5, 4, u16, 8)
    tf("rgba16_straight_planar.tif", planes(rgba16), rgba16, photometric="rgb", extrasamples=["unassalpha"],
       planarconfig="separate")
    tf("rgb8_tiles_deflate_predictor.tif", rgb8, photometric="rgb", tile=(16, 16), compression="zlib",
       predictor=True)
    tiled16 = gradient(20, 35, 3, u16, 9)
    tf("rgb16_tiles_planar.tif", planes(tiled16), tiled16, photometric="rgb", tile=(16, 32),
       planarconfig="separate")
    tf("grey8_strips_of_3.tif", grey8, photometric="minisblack", rowsperstrip=3)
    # Orientation 6: the stored top row is the upright picture's right-hand column.
    tf("rgb8_orientation6.tif", rgba8[:, :, :3], np.rot90(rgba8[:, :, :3], -1), photometric="rgb",
       extratags=[(274, "H", 1, 6, True)])
    pages = [gradient(6, 8, 1, u16, 20 + page) for page in range(3)]
    tifffile.imwrite(os.path.join(folder, "pages3.tif"), np.stack(pages), photometric="minisblack")
    write_raw(os.path.join(folder, "pages3.tif.raw"), pages[1])
    listed.append("pages3.tif 2 0")

    # Premultiplied colour: Pillow makes it straight truncating, we round.
    straight = gradient(8, 8, 4, u8, 10)
    premultiplied = straight.copy()
    premultiplied[:, :, :3] = (straight[:, :, :3].astype(int) * straight[:, :, 3:] + 127) // 255
    tifffile.imwrite(os.path.join(folder, "rgba8_premultiplied.tif"), premultiplied, photometric="rgb",
                     extrasamples=["assocalpha"])
    with Image.open(os.path.join(folder, "rgba8_premultiplied.tif")) as back:
        add("rgba8_premultiplied.tif", pillow_pixels(back), tolerance=1)

    picture = Image.fromarray(rgb8)
    pil("rgb8_lzw.tif", picture, compression="tiff_lzw")
    pil("rgb8_packbits.tif", picture, compression="packbits")
    pil("rgb8_jpeg.tif", picture, tolerance=2, compression="jpeg", quality=90)
    pil("grey8_jpeg.tif", Image.fromarray(grey8), tolerance=2, compression="jpeg")
    pil("palette8.tif", picture.quantize(colors=40))
    pil("bilevel_group4.tif", Image.fromarray(grey8).convert("1"), compression="group4")
    pil("bilevel_packbits.tif", Image.fromarray(grey8).convert("1"), compression="packbits")
    pil("cmyk8.tif", Image.fromarray(gradient(6, 7, 4, u8, 11), "CMYK"))
    pil("rgb8_deflate.tif", picture, compression="tiff_adobe_deflate")

    pil("lossless.webp", Image.fromarray(rgba8, "RGBA"), lossless=True, exact=True)
    pil("lossy.webp", picture, quality=90)
    pil("lossy_alpha.webp", Image.fromarray(gradient(16, 16, 4, u8, 12), "RGBA"), quality=80)

    with open(os.path.join(folder, "fixtures.txt"), "w") as out:
        out.write("\n".join(listed) + "\n")


def decode(paths):
    import numpy as np
    import tifffile
    from PIL import Image

    for path in paths:
        meta = []
        errors = []
        try:
            with Image.open(path) as image:
                write_raw(path + ".pillow.raw", pillow_pixels(image))
                for key in ("icc_profile", "exif"):
                    if image.info.get(key):
                        meta.append("%s %d" % ("icc" if key == "icc_profile" else key, len(image.info[key])))
        except Exception as error:  # noqa: BLE001 - the test says which peer could not read what
            errors.append("Pillow: %s" % error)
        if path.endswith(".tif"):
            try:
                with tifffile.TiffFile(path) as tiff:
                    page = tiff.pages[0]
                    data = page.asarray()
                    if page.photometric == tifffile.PHOTOMETRIC.PALETTE:
                        data = (page.colormap[:, data].transpose(1, 2, 0) >> 8).astype(np.uint8)
                    elif page.bitspersample == 1:
                        data = np.where(data, 255, 0).astype(np.uint8)
                    elif page.bitspersample in (2, 4):
                        data = (data.astype(np.uint16) * (255 // ((1 << page.bitspersample) - 1))).astype(np.uint8)
                    write_raw(path + ".tifffile.raw", data)
            except Exception as error:  # noqa: BLE001 - tifffile lacks some codecs without imagecodecs
                errors.append("tifffile: %s" % error)
        with open(path + ".meta", "w") as out:
            out.write("\n".join(meta) + "\n")
        with open(path + ".errors", "w") as out:
            out.write("\n".join(errors) + "\n")


def main(argv):
    try:
        import numpy  # noqa: F401
        import tifffile  # noqa: F401
        from PIL import Image, features  # noqa: F401
    except ImportError as error:
        print("%s for %s" % (error, sys.executable), file=sys.stderr)
        return MISSING
    if argv[1:] == ["probe"]:
        return 0 if features.check("webp") else MISSING
    if len(argv) == 3 and argv[1] == "fixtures":
        fixtures(argv[2])
        return 0
    if len(argv) >= 3 and argv[1] == "decode":
        decode(argv[2:])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
