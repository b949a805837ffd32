"""read, write and encode through the tool's codecs: the tool's bytes, every format from every source,
the encoders' settings, refusals and safe writes."""

import io
import json
import os
import struct
import subprocess

import numpy as np
import pytest
from PIL import Image

import zuzuviz
from conftest import photo


def run_tool(tool, *arguments):
    return subprocess.run([tool, *arguments], check=True, capture_output=True, text=True).stdout


@pytest.mark.parametrize("name, picture", [
    ("colour.png", photo(37, 53, seed=1)),
    ("grey.png", photo(37, 53, 1, seed=2)),
    ("colour.jpg", photo(64, 48, seed=3)),
    ("colour.bmp", photo(5, 7, seed=4)),
    ("deep.tif", photo(21, 19, seed=5, dtype=np.uint16)),
    ("colour.webp", photo(24, 31, seed=6)),
])
@pytest.mark.parametrize("per_channel", [False, True])
def test_enhance_writes_the_tools_files(tool, tmp_path, name, picture, per_channel):
    source = tmp_path / name
    zuzuviz.write(source, picture)
    by_tool = tmp_path / f"tool-{name}"
    run_tool(tool, "enhance", "--level", "5", *(["--per-channel"] if per_channel else []),
             str(source), "-o", str(by_tool))

    a, info = zuzuviz.read(source)
    enhanced = zuzuviz.enhance(a, level=5, mode="per_channel" if per_channel else "combined")
    ours = tmp_path / f"ours-{name}"
    zuzuviz.write(ours, enhanced, info)
    assert ours.read_bytes() == by_tool.read_bytes()
    assert zuzuviz.encode(enhanced, os.path.splitext(name)[1][1:], info) == by_tool.read_bytes()


@pytest.mark.parametrize("name, flags, settings", [
    ("lzw.tif", ["--compression", "lzw"], {"compression": "lzw"}),
    ("none.tif", ["--compression", "NONE"], {"compression": "none"}),
    ("packbits.tif", ["--compression", "packbits"], {"compression": "packbits"}),
    ("lossless.webp", ["--lossless"], {"lossless": True}),
    ("lossy.webp", ["--quality", "70"], {"quality": 70}),
    ("small.jpg", ["--quality", "40"], {"quality": 40}),
])
def test_encoder_settings_give_the_tools_bytes(tool, tmp_path, name, flags, settings):
    source = tmp_path / "source.png"
    zuzuviz.write(source, photo(33, 41, seed=7))
    by_tool = tmp_path / f"tool-{name}"
    run_tool(tool, "enhance", "--level", "3", *flags, str(source), "-o", str(by_tool))
    a, info = zuzuviz.read(source)
    enhanced = zuzuviz.enhance(a, level=3)
    zuzuviz.write(tmp_path / name, enhanced, info, **settings)
    assert (tmp_path / name).read_bytes() == by_tool.read_bytes()


def test_what_a_file_was_stored_as_stays_on_rewriting(tmp_path):
    picture = photo(16, 20, seed=8)
    zuzuviz.write(tmp_path / "lzw.tif", picture, compression="lzw")
    zuzuviz.write(tmp_path / "lossless.webp", picture, lossless=True)
    for name, key, value in (("lzw.tif", "tiff_compression", 5), ("lossless.webp", "webp_lossless", True)):
        a, info = zuzuviz.read(tmp_path / name)
        assert info[key] == value and np.array_equal(a, picture)
        zuzuviz.write(tmp_path / f"again-{name}", a, info)
        assert zuzuviz.read(tmp_path / f"again-{name}")[1][key] == value
    # Settings beat what the source was: a lossy WebP from a lossless one.
    a, info = zuzuviz.read(tmp_path / "lossless.webp")
    assert not zuzuviz.read(zuzuviz.encode(a, "webp", info, quality=60))[1]["webp_lossless"]
    small, large = (len(zuzuviz.encode(picture, "png", compress_level=level)) for level in (9, 0))
    assert small < large


@pytest.mark.parametrize("picture", [photo(9, 13, seed=9), photo(9, 13, 1, seed=10),
                                     photo(9, 13, 4, seed=11), photo(9, 13, seed=12, dtype=np.uint16)],
                         ids=["rgb", "grey", "rgba", "rgb16"])
def test_every_format_from_every_source(tmp_path, picture):
    # Raw is read only; GIF holds palettes of opaque or clear pixels (a grey picture here).
    grey, deep = picture.ndim == 2, picture.dtype == np.uint16
    for form in [f for f in zuzuviz.FORMATS if f != "raw" and (f != "gif" or grey)]:
        data = zuzuviz.encode(picture, form)
        path = tmp_path / f"p.{form}"
        zuzuviz.write(path, picture)
        assert path.read_bytes() == data
        expected, info = zuzuviz.read(path)
        assert info["format"] == form
        with open(path, "rb") as opened:
            sources = [data, bytearray(data), memoryview(data), np.frombuffer(data, np.uint8), io.BytesIO(data),
                       opened, str(path)]
            for source in sources:
                array, said = zuzuviz.read(source)
                assert np.array_equal(array, expected) and said["format"] == form, type(source)
        if form in ("png", "tiff") or (form == "bmp" and not deep):
            assert np.array_equal(expected, picture), form
        if form == "gif":  # read as the palette's colours
            assert np.array_equal(expected[..., 0], picture)


def test_stats_are_the_tools(tool, tmp_path):
    source = tmp_path / "scan.png"
    zuzuviz.write(source, photo(41, 29, seed=5))
    expected = json.loads(run_tool(tool, "stats", "--json", "--level", "7", str(source)))
    figures = zuzuviz.stats(zuzuviz.read(source)[0], level=7)
    figures["file"] = str(source)
    assert figures == expected


def test_nothing_to_stretch_in_the_tools_words(tool, tmp_path):
    flat = tmp_path / "flat.png"
    zuzuviz.write(flat, np.full((8, 8, 3), 40, np.uint8))
    refused = subprocess.run([tool, "enhance", str(flat), "-o", str(tmp_path / "out.png")], capture_output=True,
                             text=True)
    with pytest.raises(ValueError) as ours:
        zuzuviz.enhance(zuzuviz.read(flat)[0])
    assert refused.returncode != 0
    assert refused.stderr.strip().endswith(str(ours.value).replace("a: ", f"{flat}: ", 1))


def test_pictures_and_what_the_files_said_round_trip(tmp_path):
    # A palette PNG stays a palette PNG, with its own palette.
    indices = photo(20, 30, 1, seed=6) // 64
    palette = [0, 0, 0, 200, 30, 30, 30, 200, 30, 250, 250, 250]
    made = Image.fromarray(indices, "P")
    made.putpalette(palette)
    made.save(tmp_path / "palette.png")
    a, info = zuzuviz.read(tmp_path / "palette.png")
    assert a.shape == (20, 30, 3) and info["layout"] == "palette" and info["format"] == "png"
    assert np.array_equal(info["palette"][:, :3].reshape(-1), palette)
    zuzuviz.write(tmp_path / "again.png", a, info)
    again = Image.open(tmp_path / "again.png")
    assert again.mode == "P" and np.array_equal(np.asarray(again.convert("RGB")), a)
    # A name without a format's extension takes the format from the info.
    zuzuviz.write(tmp_path / "again.out", a, info)
    assert (tmp_path / "again.out").read_bytes() == (tmp_path / "again.png").read_bytes()

    # 16 bits stay 16; grey + alpha and RGBA keep their alpha; resolution and profile go along.
    for name, picture in (("deep.png", photo(9, 11, dtype=np.uint16)), ("ga.png", photo(9, 11, 4)[..., 2:]),
                          ("rgba.png", photo(9, 11, 4)), ("deep.tif", photo(9, 11, dtype=np.uint16))):
        zuzuviz.write(tmp_path / name, picture, {"resolution": (2835, 2835), "icc_name": "test"})
        back, said = zuzuviz.read(tmp_path / name)
        assert back.dtype == picture.dtype and np.array_equal(back, picture)
        assert said["resolution"] == (2835, 2835)
    assert (tmp_path / "deep.png").read_bytes()[24] == 16  # IHDR's bit depth


def bayer_dng(path, width=32, height=24):
    """A Bayer DNG written tag by tag, with what a raw developer needs: 12-bit RGGB samples above a black level of
    64, an sRGB-like colour matrix and the white balance as shot."""
    y, x = np.mgrid[0:height, 0:width]
    samples = (64 + (x * 50 + y * 30) % 3900).astype("<u2").tobytes()
    matrix = [32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570]
    # tag: (type, count, packed value); types 1 byte, 2 ASCII, 3 short, 4 long, 5 rational, 10 signed rational
    entries = {254: (4, 1, struct.pack("<I", 0)), 256: (4, 1, struct.pack("<I", width)),
               257: (4, 1, struct.pack("<I", height)), 258: (3, 1, struct.pack("<H", 16)),
               259: (3, 1, struct.pack("<H", 1)), 262: (3, 1, struct.pack("<H", 32803)),
               273: (4, 1, b""), 277: (3, 1, struct.pack("<H", 1)), 278: (4, 1, struct.pack("<I", height)),
               279: (4, 1, struct.pack("<I", len(samples))), 284: (3, 1, struct.pack("<H", 1)),
               33421: (3, 2, struct.pack("<2H", 2, 2)), 33422: (1, 4, bytes([0, 1, 1, 2])),
               50706: (1, 4, bytes([1, 4, 0, 0])), 50708: (2, 12, b"Zuzu Test 1\0"),
               50714: (4, 1, struct.pack("<I", 64)), 50717: (4, 1, struct.pack("<I", 4095)),
               50721: (10, 9, b"".join(struct.pack("<iI", m, 10000) for m in matrix)),
               50728: (5, 3, struct.pack("<6I", 1, 2, 1, 1, 2, 3)), 50778: (3, 1, struct.pack("<H", 21))}
    directory_end = 8 + 2 + 12 * len(entries) + 4
    extra = b"".join(value for _, _, value in entries.values() if len(value) > 4)
    entries[273] = (4, 1, struct.pack("<I", directory_end + len(extra)))
    directory, extra = struct.pack("<H", len(entries)), b""
    for tag in sorted(entries):
        kind, count, value = entries[tag]
        if len(value) > 4:
            directory += struct.pack("<HHII", tag, kind, count, directory_end + len(extra))
            extra += value
        else:
            directory += struct.pack("<HHI", tag, kind, count) + value.ljust(4, b"\0")
    path.write_bytes(b"II*\0" + struct.pack("<I", 8) + directory + b"\0\0\0\0" + extra + samples)


@pytest.mark.parametrize("name, kind", [("p.gif", "gif"), ("p.heic", "heif"), ("p.avif", "avif"), ("p.jxl", "jxl")])
def test_the_newer_formats_are_read_and_written(tmp_path, name, kind):
    # Grey, which GIF holds exactly as the other three hold colour.
    picture = photo(24, 32, 1 if kind == "gif" else 3, seed=8)
    zuzuviz.write(tmp_path / name, picture)
    a, info = zuzuviz.read(tmp_path / name)
    assert info["format"] == kind and a.shape[:2] == picture.shape[:2]
    if kind == "gif":
        assert np.array_equal(a[..., 0], picture)
    else:
        assert np.abs(a.astype(int) - picture).max() < 40


def test_raw_files_are_read_at_sixteen_bits(tmp_path):
    bayer_dng(tmp_path / "shot.dng")
    # Named as a TIFF, the file is still read as the camera took it.
    bayer_dng(tmp_path / "shot.tif")
    for name in ["shot.dng", "shot.tif"]:
        a, info = zuzuviz.read(tmp_path / name)
        assert info["format"] == "raw" and a.shape == (24, 32, 3) and a.dtype == np.uint16
    zuzuviz.write(tmp_path / "developed.png", a, info)
    assert zuzuviz.read(tmp_path / "developed.png")[0].dtype == np.uint16


def test_bgr_order_is_opencvs_and_works_in_place(tmp_path):
    cv2 = pytest.importorskip("cv2")
    picture = photo(12, 17, seed=7)
    zuzuviz.write(tmp_path / "p.png", picture)
    frame, _ = zuzuviz.read(tmp_path / "p.png", order="bgr")
    assert frame.flags["C_CONTIGUOUS"] and np.array_equal(frame, cv2.imread(str(tmp_path / "p.png")))
    expected = cv2.imread(str(tmp_path / "p.png"))
    zuzuviz.enhance(frame, clip=(0.2, 1.0), mode="per_channel", order="bgr", out=frame)
    assert np.array_equal(frame, zuzuviz.enhance(expected, clip=(0.2, 1.0), mode="per_channel", order="bgr"))
    zuzuviz.write(tmp_path / "q.png", picture[..., ::-1], order="bgr")
    assert np.array_equal(zuzuviz.read(tmp_path / "q.png")[0], picture)
    assert zuzuviz.encode(picture[..., ::-1], "png", order="bgr") == (tmp_path / "q.png").read_bytes()


def test_reading_refuses_as_the_tool_does(tmp_path):
    (tmp_path / "notes.txt").write_text("not a picture at all")
    whole = zuzuviz.encode(photo(30, 30), "png")
    (tmp_path / "cut.png").write_bytes(whole[:200])
    text = io.StringIO("text")
    cases = [
        (tmp_path / "missing.png", FileNotFoundError, "missing.png: no such file"),
        (tmp_path, OSError, ": not a regular file"),
        ("", FileNotFoundError, "^: no such file"),
        (tmp_path / "notes.txt", ValueError, "notes.txt: not a BMP, PNG, .* or camera raw image"),
        (tmp_path / "cut.png", ValueError, "cut.png: damaged PNG file"),
        (whole[:200], ValueError, "<bytes>: damaged PNG file"),
        (b"", ValueError, "<bytes>: not a BMP, PNG, .* or camera raw image"),
        (io.BytesIO(b"no picture here"), ValueError, "<BytesIO>: not a BMP"),
        (memoryview(whole)[::2], TypeError, "a memoryview must be contiguous"),
        (np.zeros((4, 4), np.uint8), TypeError, "an array of pixels needs no reading"),
        (text, TypeError, "expected a binary file object"),
        (12, TypeError, "source: expected a path"),
    ]
    for source, error, words in cases:
        with pytest.raises(error, match=words):
            zuzuviz.read(source)


def test_writing_refuses_and_leaves_nothing_behind(tmp_path):
    picture = photo(8, 8)
    zuzuviz.write(tmp_path / "kept.png", picture)
    kept = (tmp_path / "kept.png").read_bytes()
    cases = [
        (lambda: zuzuviz.write(tmp_path / "kept.png", 255 - picture), FileExistsError,
         "kept.png exists: pass overwrite=True to replace it"),
        (lambda: zuzuviz.write(tmp_path / "p.pcx", picture), ValueError, "unknown output format of .*p.pcx"),
        (lambda: zuzuviz.write(tmp_path / "p.dng", picture), ValueError, "p.dng: camera raw files are only read"),
        (lambda: zuzuviz.write(tmp_path / "no" / "p.png", picture), FileNotFoundError, "folder .*no does not exist"),
        (lambda: zuzuviz.write(tmp_path / "p.png", picture, {"layer": 1}), ValueError, "unknown key 'layer'"),
        (lambda: zuzuviz.write(tmp_path / "p.png", picture, {"bit_depth": 3}), ValueError, "1, 2, 4, 8 or 16"),
        (lambda: zuzuviz.write(tmp_path / "p.png", picture, {"palette": np.zeros((300, 3))}), ValueError,
         "N up to 256"),
        (lambda: zuzuviz.write(tmp_path / "p.png", picture, {"palette": [[0, 0, 300]]}), ValueError, "0 to 255"),
        (lambda: zuzuviz.write(tmp_path / "p.out", picture, {"format": "tga"}), ValueError,
         r"info\['format'\]: expected one of 'bmp', 'png', 'jpeg', 'tiff', 'webp'"),
        (lambda: zuzuviz.write(tmp_path / "p.jpg", picture, quality=0), ValueError, "quality: expected 1 to 100"),
        (lambda: zuzuviz.write(tmp_path / "p.jpg", picture, subsampling="4:1:1"), ValueError, "subsampling"),
        (lambda: zuzuviz.write(tmp_path / "p.tif", picture, compression=6), TypeError, "compress_level=0..9"),
        (lambda: zuzuviz.write(tmp_path / "p.tif", picture, compression="zip"), ValueError,
         "compression: expected one of 'none', 'lzw', 'deflate', 'packbits'"),
        (lambda: zuzuviz.write(tmp_path / "p.png", picture, compress_level=10), ValueError, "compress_level"),
        (lambda: zuzuviz.write(tmp_path / "p.webp", picture, lossless="yes"), TypeError, "lossless: expected True"),
        (lambda: zuzuviz.write(tmp_path / "p.jpg", picture, speed=3), TypeError, "speed"),
        (lambda: zuzuviz.write(tmp_path / "p.png", picture.astype(np.int16)), TypeError, "a: expected uint8"),
        (lambda: zuzuviz.write(tmp_path / "p.png", picture[:0]), ValueError, "H x W"),
        (lambda: zuzuviz.encode(picture, "tga"), ValueError, "format: expected one of"),
        (lambda: zuzuviz.encode(picture, "raw"), ValueError, "camera raw files are only read"),
    ]
    for call, error, words in cases:
        with pytest.raises(error, match=words):
            call()
    assert sorted(os.listdir(tmp_path)) == ["kept.png"] and (tmp_path / "kept.png").read_bytes() == kept

    zuzuviz.write(tmp_path / "kept.png", 255 - picture, overwrite=True)
    assert sorted(os.listdir(tmp_path)) == ["kept.png"]
    assert np.array_equal(zuzuviz.read(tmp_path / "kept.png")[0], 255 - picture)
    zuzuviz.write(tmp_path / "small.jpg", picture, quality=40, subsampling="4:4:4")
    assert zuzuviz.read(tmp_path / "small.jpg")[1]["jpeg_subsampling"] == "4:4:4"
