#!/usr/bin/env python3
"""Pillow and ImageMagick as peer decoders for the tool's codec tests.

  peer_pixels.py probe                      exit 0 when Pillow can be imported
  peer_pixels.py decode PEER IN OUT         OUT: b"W H\\n", then W x H x 4 bytes
                                            of red, green, blue, alpha, top row
                                            first, as PEER decodes IN:
                                              pillow          Image.open
                                              pillow-upright  ImageOps.exif_transpose
                                              pillow-cms      CMYK through the file's
                                                              ICC profile to sRGB
                                              magick          ImageMagick's convert
  peer_pixels.py make KIND IN OUT [EXTRA]   writes OUT from IN (b"W H\\n", then
                                            the samples, top row first):
                                              cmyk-jpeg       4 samples a pixel;
                                                              EXTRA: an ICC file
                                              progressive-jpeg, grey-jpeg
                                                              3 samples, 1 sample
                                              oriented-png    3 samples; EXTRA: the
                                                              EXIF orientation
                                              interlaced-png  3 samples, interlaced
                                                              by ImageMagick

Exits with 77 when Pillow is missing, 3 when the peer cannot read the
file, 2 on bad use or input.
"""
import io
import subprocess
import sys

MISSING = 77
UNREADABLE = 3


def rgba_bytes(image):
    return b"%d %d\n" % image.size + image.convert("RGBA").tobytes()


def decode(peer, source, target):
    if peer == "magick":
        size = subprocess.run(["identify", "-format", "%w %h", source + "[0]"],
                              capture_output=True, check=False)
        pixels = subprocess.run(["convert", source + "[0]", "-depth", "8", "RGBA:-"],
                                capture_output=True, check=False)
        if size.returncode != 0 or pixels.returncode != 0:
            return UNREADABLE
        data = size.stdout + b"\n" + pixels.stdout
    else:
        from PIL import Image, ImageCms, ImageOps
        try:
            image = Image.open(source)
            image.load()
        except Exception:  # noqa: BLE001 - any refusal is the answer
            return UNREADABLE
        if peer == "pillow-upright":
            image = ImageOps.exif_transpose(image)
        elif peer == "pillow-cms":
            profile = ImageCms.ImageCmsProfile(io.BytesIO(image.info["icc_profile"]))
            image = ImageCms.profileToProfile(image, profile, ImageCms.createProfile("sRGB"),
                                              outputMode="RGB")
        data = rgba_bytes(image)
    with open(target, "wb") as out:
        out.write(data)
    return 0


def make(kind, source, target, extra):
    from PIL import Image
    with open(source, "rb") as raw:
        line, _, samples = raw.read().partition(b"\n")
    size = tuple(int(v) for v in line.split())
    if kind == "cmyk-jpeg":
        image = Image.frombytes("CMYK", size, samples)
        options = {"quality": 95}
        if extra:
            with open(extra, "rb") as profile:
                options["icc_profile"] = profile.read()
        image.save(target, "JPEG", **options)
    elif kind == "grey-jpeg":
        Image.frombytes("L", size, samples).save(target, "JPEG", quality=90)
    elif kind == "progressive-jpeg":
        Image.frombytes("RGB", size, samples).save(target, "JPEG", quality=90, progressive=True)
    elif kind == "oriented-png":
        image = Image.frombytes("RGB", size, samples)
        exif = Image.Exif()
        exif[0x0112] = int(extra)
        image.save(target, "PNG", exif=exif.tobytes())
    elif kind == "interlaced-png":
        plain = target + ".plain.png"
        Image.frombytes("RGB", size, samples).save(plain, "PNG")
        subprocess.run(["convert", plain, "-interlace", "PNG", "PNG24:" + target], check=True)
    else:
        raise ValueError("unknown kind %r" % kind)
    return 0


def main(argv):
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("Pillow is not installed for %s" % sys.executable, file=sys.stderr)
        return MISSING
    if argv[1:] == ["probe"]:
        return 0
    try:
        if len(argv) == 5 and argv[1] == "decode":
            return decode(argv[2], argv[3], argv[4])
        if len(argv) in (5, 6) and argv[1] == "make":
            return make(argv[2], argv[3], argv[4], argv[5] if len(argv) == 6 else "")
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        print("peer_pixels: %s" % error, file=sys.stderr)
        return 2
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
