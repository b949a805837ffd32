"""read and write through the tool's codecs: the tool's bytes, its refusals and its safe writes."""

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
    if not name.endswith(".jpg"):
        assert np.array_equal(zuzuviz.read(by_tool)[0], enhanced)


def test_stats_are_the_tools(tool, tmp_path):
    source = tmp_path / "scan.png"
    zuzuviz.write(source, photo(41, 29, seed=5))
    expected = json.loads(run_tool(tool, "stats", "--json", "--level", "7", str(source)))
    figures = zuzuviz.stats(zuzuviz.read(source)[0], level=7)
    figures["file"] = str(source)
    assert figures == expected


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

    # 16 bits stay 16; grey + alpha and RGBA keep their alpha; resolution and profile go along.
    for name, picture in (("deep.png", photo(9, 11, dtype=np.uint16)), ("ga.png", photo(9, 11, 4)[..., 2:]),
                          ("rgba.png", photo(9, 11, 4))):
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


def test_bgr_order_is_opencvs(tmp_path):
    cv2 = pytest.importorskip("cv2")
    picture = photo(12, 17, seed=7)
    zuzuviz.write(tmp_path / "p.png", picture)
    assert np.array_equal(zuzuviz.read(tmp_path / "p.png", order="bgr")[0], cv2.imread(str(tmp_path / "p.png")))
    zuzuviz.write(tmp_path / "q.png", picture[..., ::-1], order="bgr")
    assert np.array_equal(zuzuviz.read(tmp_path / "q.png")[0], picture)


def test_reading_refuses_as_the_tool_does(tmp_path):
    (tmp_path / "notes.txt").write_text("not a picture at all")
    (tmp_path / "cut.png").write_bytes((lambda p: (zuzuviz.write(p, photo(30, 30)), p.read_bytes()[:200])[1])(
        tmp_path / "whole.png"))
    cases = [
        ("missing.png", FileNotFoundError, "missing.png: no such file"),
        ("", OSError, ": not a regular file"),
        ("notes.txt", ValueError, "notes.txt: not a BMP, PNG, .* or camera raw image"),
        ("cut.png", ValueError, "cut.png: damaged PNG file"),
    ]
    for name, error, words in cases:
        with pytest.raises(error, match=words):
            zuzuviz.read(tmp_path / name)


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
        (lambda: zuzuviz.write(tmp_path / "p.jpg", picture, quality=0), ValueError, "quality: expected 1 to 100"),
        (lambda: zuzuviz.write(tmp_path / "p.jpg", picture, subsampling="4:1:1"), ValueError, "subsampling"),
        (lambda: zuzuviz.write(tmp_path / "p.jpg", picture, speed=3), TypeError, "unknown codec options"),
        (lambda: zuzuviz.write(tmp_path / "p.png", picture.astype(np.int16)), TypeError, "uint8 or uint16"),
        (lambda: zuzuviz.write(tmp_path / "p.png", picture[:0]), ValueError, "H x W"),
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
