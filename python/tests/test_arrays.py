"""The array calls: the exports' bytes, Pillow's points, in place and copied, and refusals."""

import pickle
import re

import numpy as np
import pytest
from PIL import Image, ImageOps

import zuzuviz
from conftest import photo


@pytest.mark.parametrize("level", [1, 5, 11, 20])
@pytest.mark.parametrize("mode", ["combined", "per_channel"])
@pytest.mark.parametrize("channels", [3, 1])
def test_enhance_gives_the_exports_bytes(exports, level, mode, channels):
    # 23 x 1000 pixels: at level 11 the clip count is where float and integer arithmetic part.
    a = photo(23, 1000, channels, seed=level)
    rgb = np.dstack([a] * 3) if channels == 1 else a
    result, expected = exports.enhance(rgb, level, per_channel=mode == "per_channel")
    assert result == 0
    enhanced = zuzuviz.enhance(a, level=level, mode=mode)
    assert np.array_equal(np.dstack([enhanced] * 3) if channels == 1 else enhanced, expected)
    # OpenCV's order gives the same bytes, in its order.
    assert np.array_equal(zuzuviz.enhance(rgb[..., ::-1].copy(), level=level, mode=mode, order="bgr"),
                          expected[..., ::-1])


@pytest.mark.parametrize("height, width", [(1, 7), (7, 1), (2, 3), (3, 2)])
def test_narrow_pictures_give_the_exports_bytes(exports, height, width):
    # Widths whose DIB rows are padded, and single rows and columns.
    a = photo(height, width, seed=height * 10 + width, low=0, high=255)
    result, expected = exports.enhance(a, 1)
    assert result == 0
    assert np.array_equal(zuzuviz.enhance(a, level=1), expected)
    assert np.array_equal(zuzuviz.enhance(np.ascontiguousarray(a.transpose(1, 0, 2)), level=1),
                          zuzuviz.enhance(a.transpose(1, 0, 2), level=1))


def test_midtones_give_the_exports_bytes(exports):
    a = photo(40, 50, seed=3)
    result, expected = exports.midtones(a, 35, 50, 80)
    assert result == 0
    assert np.array_equal(zuzuviz.midtones(a, (35, 50, 80)), expected)


@pytest.mark.parametrize("cutoff", [(0.5, 0.5), (2.0, 0.3), (0.0, 5.0)])
def test_per_channel_points_are_pillows(cutoff):
    a = photo(120, 160, seed=7, low=20, high=230)
    expected = np.asarray(ImageOps.autocontrast(Image.fromarray(a), cutoff=cutoff))
    curves = zuzuviz.analyse(a, clip=cutoff, mode="per_channel", gamma=1.0)
    for c in range(3):
        plane, values = expected[..., c], a[..., c]
        # Pillow's 0 ends at the black point; its 255 starts just above the white point.
        assert plane[values <= curves.black[c]].max() == 0 and plane[values > curves.black[c]].min() > 0
        assert plane[values > curves.white[c]].min() == 255 and plane[values < curves.white[c]].max() < 255
    # Pillow truncates where the toolbox rounds.
    difference = zuzuviz.apply(a, curves).astype(int) - expected
    assert difference.min() >= 0 and difference.max() <= 1


def test_copy_in_place_and_into_out():
    a = photo(30, 40)
    before = a.copy()
    expected = zuzuviz.enhance(a, level=5)
    assert expected is not a and np.array_equal(a, before)

    out = np.zeros_like(a)
    assert zuzuviz.enhance(a, level=5, out=out) is out
    assert np.array_equal(out, expected) and np.array_equal(a, before)

    address = a.ctypes.data
    assert zuzuviz.enhance(a, level=5, out=a) is a
    assert a.ctypes.data == address and np.array_equal(a, expected)


def test_views_are_rewritten_where_they_lie():
    parent = photo(60, 80, seed=2)
    crop = parent[10:40, 20:70]
    expected = zuzuviz.enhance(np.ascontiguousarray(crop), level=3)
    untouched = parent.copy()
    zuzuviz.enhance(crop, level=3, out=crop)
    assert np.array_equal(parent[10:40, 20:70], expected)
    untouched[10:40, 20:70] = expected
    assert np.array_equal(parent, untouched)

    # Rows upwards (a negative stride), and a read-only array only read.
    flipped = photo(60, 80, seed=4)
    expected = zuzuviz.enhance(flipped, level=3)[::-1]
    view = flipped[::-1]
    zuzuviz.enhance(view, level=3, out=view)
    assert np.array_equal(view, expected)
    frozen = photo(60, 80, seed=4)
    frozen.flags.writeable = False
    assert np.array_equal(zuzuviz.enhance(frozen, level=3), expected[::-1])
    # Columns apart are copied to be read.
    spaced = np.repeat(photo(20, 30), 2, axis=1)[:, ::2]
    assert np.array_equal(zuzuviz.enhance(spaced, level=3), zuzuviz.enhance(photo(20, 30), level=3))


def test_sixteen_bits_follow_eight():
    eight = photo(50, 60, seed=5)
    sixteen = eight.astype(np.uint16) * 257
    result = zuzuviz.enhance(sixteen, level=5)
    assert result.dtype == np.uint16
    assert np.abs(np.rint(result / 257) - zuzuviz.enhance(eight, level=5)).max() <= 1


def test_threads_do_not_change_the_bytes():
    a = photo(301, 97, seed=6)
    expected = zuzuviz.enhance(a, level=4, mode="luminance")
    for threads in (0, 2, 7):
        assert np.array_equal(zuzuviz.enhance(a, level=4, mode="luminance", threads=threads), expected)


def test_what_counts_mask_region_and_alpha():
    a = photo(40, 50, seed=8)
    top = np.zeros((40, 50), bool)
    top[:20] = True
    by_region = zuzuviz.analyse(a, region=(0, 0, 50, 20))
    by_mask = zuzuviz.analyse(a, mask=top)
    assert by_mask.black == by_region.black and by_mask.white == by_region.white
    assert by_mask.pixels == 1000

    rgba = photo(40, 50, 4, seed=8)
    rgba[:5, :, :3] = (0, 255, 0)
    rgba[:5, :, 3] = 0
    opaque = zuzuviz.analyse(rgba[5:], mode="per_channel")
    assert zuzuviz.analyse(rgba, mode="per_channel").black == opaque.black
    assert zuzuviz.analyse(rgba, mode="per_channel", ignore_alpha=True).black != opaque.black
    assert np.array_equal(zuzuviz.enhance(rgba, level=5)[..., 3], rgba[..., 3])


def test_curves_round_trip_through_files_and_pickles(tmp_path):
    a = photo(30, 40, seed=9)
    for mode in ("combined", "per_channel", "luminance"):
        curves = zuzuviz.analyse(a, clip=(0.3, 1.2), mode=mode, output_levels=(10, 245), strength=0.8)
        expected = zuzuviz.enhance(a, clip=(0.3, 1.2), mode=mode, output_levels=(10, 245), strength=0.8)
        assert np.array_equal(zuzuviz.apply(a, curves), expected)
        formats = ["json"] if mode == "luminance" else ["json", "cube"]
        for form in formats:
            path = tmp_path / f"{mode}.{form}"
            curves.save(path)
            assert np.array_equal(zuzuviz.apply(a, zuzuviz.Curves.load(path)), expected)
        copied = pickle.loads(pickle.dumps(curves))
        assert copied.black == curves.black and np.array_equal(copied.tables, curves.tables)
    luminance = zuzuviz.analyse(a, mode="luminance")
    assert luminance.tables.shape == (4, 65536) and luminance.tables.dtype == np.uint16
    assert zuzuviz.analyse(a).tables.shape == (3, 256)

    damaged = tmp_path / "damaged.json"
    damaged.write_text(curves.to_text().replace('"curve": [', '"curve": [999, ', 1))
    with pytest.raises(ValueError, match="damaged.json: the curve file is damaged, line"):
        zuzuviz.Curves.load(damaged)
    with pytest.raises(ValueError, match="cannot hold these curves"):
        luminance.save(tmp_path / "luminance.cube")


def test_linked_histograms_make_one_curve():
    first, second = photo(30, 40, seed=10, low=10, high=150), photo(30, 40, seed=11, low=90, high=240)
    total = zuzuviz.histogram(first) + zuzuviz.histogram(second)
    assert total.pixels == 2400 and total == pickle.loads(pickle.dumps(total))
    assert np.array_equal(total.counts, zuzuviz.histogram(np.vstack([first, second])).counts)
    curves = zuzuviz.curves(total, level=5)
    assert curves.black == zuzuviz.analyse(np.vstack([first, second]), level=5).black


def test_levels_and_auto_midtones():
    a = photo(30, 40, seed=12)
    # Only red moves; levels within the points leave the ends where they are.
    red = zuzuviz.levels(a, input_levels=(50, 200), gamma=1.0, channel="r")
    assert np.array_equal(red[..., 1:], a[..., 1:]) and not np.array_equal(red[..., 0], a[..., 0])
    assert red[..., 0][a[..., 0] <= 50].max(initial=0) == 0
    inverted = zuzuviz.levels(a, output_levels=(255, 0))
    assert np.array_equal(inverted, 255 - a)
    # One curve for the three channels takes the median of all samples to the middle value.
    centred = zuzuviz.midtones(a)
    assert abs(int(np.median(centred)) - 128) <= 2
    for c in (1, 2):
        same = a[..., c] == a[..., 0]
        assert np.array_equal(centred[..., c][same], centred[..., 0][same])


def test_automatic_corrections():
    a = photo(40, 60, seed=14)
    # A letterbox: borders() finds it; detect_borders counts the photo alone.
    framed = np.vstack([np.zeros((10, 60, 3), np.uint8), a, np.zeros((10, 60, 3), np.uint8)])
    found = zuzuviz.borders(framed)
    assert (found["top"], found["bottom"], found["left"], found["right"]) == (10, 10, 0, 0)
    assert found["colours"][0] == (0, 0, 0)
    kept, left_out = zuzuviz.analyse(framed), zuzuviz.analyse(framed, detect_borders=True)
    assert kept.combined_points[0] == 0 and kept.point_shares[3][0] > 0.3
    assert left_out.combined_points == zuzuviz.analyse(a).combined_points
    assert np.array_equal(zuzuviz.enhance(a, detect_borders=True), zuzuviz.enhance(a))  # no frame: the same bytes
    # Per channel without a level or a clip clips level 1's tenth of a per cent.
    assert np.array_equal(zuzuviz.enhance(a, mode="per_channel"), zuzuviz.enhance(a, mode="per_channel", level=1))
    # White balance takes the cast of photo() out: the channels' means come together.
    balanced = zuzuviz.enhance(a, white_balance="grey_world")
    means = balanced.reshape(-1, 3).mean(axis=0)
    assert means.max() - means.min() < 0.5 * np.ptp(zuzuviz.enhance(a).reshape(-1, 3).mean(axis=0))
    assert zuzuviz.analyse(a, white_balance="auto").gains != (1.0, 1.0, 1.0)
    assert not np.array_equal(zuzuviz.enhance(a, gamma="auto"), zuzuviz.enhance(a))
    equalized = zuzuviz.equalize(a, tiles=(4, 4), clip_limit=2.0, threads=0)
    assert equalized.shape == a.shape and np.ptp(equalized) > np.ptp(a)
    assert np.array_equal(zuzuviz.equalize(a.astype(np.uint16) * 257).shape, a.shape)
    for wrong, message in ((dict(gamma="bright"), "gamma"), (dict(white_balance="sunny"), "white_balance")):
        with pytest.raises(ValueError, match=message):
            zuzuviz.enhance(a, **wrong)
    with pytest.raises(ValueError, match="tiles must be 1 to 64"):
        zuzuviz.equalize(a, tiles=(0, 8))
    # Nothing to stretch: ValueError in the tool's words, at every road.
    flat = np.full((8, 8, 3), 77, np.uint8)
    for call in (zuzuviz.enhance, zuzuviz.analyse, lambda x: zuzuviz.enhance(x, mode="per_channel")):
        with pytest.raises(ValueError) as refused:
            call(flat)
        assert str(refused.value) == "a: all pixels have one value: nothing to stretch"
    assert "enhance" not in zuzuviz.stats(flat)


def test_stats_have_the_tools_keys():
    a = photo(30, 40, seed=13)
    figures = zuzuviz.stats(a, level=5)
    assert list(figures) == ["file", "width", "height", "bits", "pixels", "level", "clip_count", "black_point",
                             "white_point", "lower_quintile", "upper_quintile", "midpoint",
                             "populated_levels", "low_contrast", "histogram", "enhance"]
    stretch = zuzuviz.stats(a, level=5, mode="per_channel", clip=(1, 2))["enhance"]
    found = zuzuviz.analyse(a, mode="per_channel", clip=(1, 2))
    assert (stretch["mode"], stretch["clip_black"], stretch["clip_white"]) == ("per-channel", 1, 2)
    assert [stretch["black_point"][c] for c in ("red", "green", "blue")] == list(found.black)
    assert stretch["curves"]["green"] == found.tables[1].tolist()
    assert (figures["width"], figures["height"], figures["pixels"]) == (40, 30, 1200)
    assert figures["black_point"]["red"] == zuzuviz.analyse(a, level=5, mode="per_channel").black[0]
    assert sum(figures["histogram"]["green"]) == 1200
    folded = zuzuviz.stats(a.astype(np.uint16) * 257, level=5)
    assert folded["histogram"] == figures["histogram"] and folded["black_point"] == figures["black_point"]


def two_levels(low, high, channels=3):
    a = np.full((10, 10, channels), low, np.uint8)
    a[5:] = high
    return a


FLAT = "all pixels have one value: nothing to stretch"
NO_RANGE = "the black point (200) is not below the white point (10) at these clips: nothing to stretch (CurveFailed)"
NOTHING_COUNTED = "no pixel counts (all transparent, masked off or outside the region): nothing to stretch"


@pytest.mark.parametrize("picture, options, words", [
    (np.full((6, 7, 3), 90, np.uint8), {}, FLAT),
    (np.full((6, 7), 90, np.uint16), {"mode": "per_channel"}, FLAT),
    (two_levels(10, 200), {"clip": 50}, NO_RANGE),
    (photo(6, 7), {"mask": np.zeros((6, 7), bool)}, NOTHING_COUNTED),
    (photo(6, 7), {"region": (0, 0, 7, 6), "mask": np.zeros((6, 7), np.uint8)}, NOTHING_COUNTED),
    (np.dstack([photo(6, 7), np.zeros((6, 7), np.uint8)]), {}, NOTHING_COUNTED),
])
def test_nothing_to_stretch_is_refused_in_the_tools_words(picture, options, words):
    kept = picture.copy()
    for call in (zuzuviz.enhance, zuzuviz.analyse, lambda a, **o: zuzuviz.enhance(a, out=a, **o)):
        with pytest.raises(ValueError) as refused:
            call(picture, **options)
        assert str(refused.value) == f"a: {words}"
        assert np.array_equal(picture, kept)
    if "mask" not in options:
        counted = zuzuviz.histogram(picture, **{k: v for k, v in options.items() if k == "region"})
        curve_options = {k: v for k, v in options.items() if k in ("clip", "mode")}
        with pytest.raises(ValueError, match=re.escape(f"histogram: {words}")):
            zuzuviz.curves(counted, **curve_options)
    # The figures of a picture of one value can still be had, as the tool gives them.
    if words == FLAT:
        assert "enhance" not in zuzuviz.stats(picture)


def test_one_flat_channel_of_several_is_left_as_it_is():
    a = photo(20, 30, seed=3)
    a[..., 2] = 77
    result = zuzuviz.enhance(a, level=5, mode="per_channel")
    assert np.all(result[..., 2] == 77) and not np.array_equal(result[..., 0], a[..., 0])


def test_options_are_checked_once_and_unpack_into_the_calls():
    a = photo(30, 40, seed=14)
    look = zuzuviz.Options(clip=[0.2, 1.0], mode="per_channel", threads=2)
    assert dict(look) == {"clip": (0.2, 1.0), "mode": "per_channel", "threads": 2}
    assert np.array_equal(zuzuviz.enhance(a, **look), zuzuviz.enhance(a, clip=(0.2, 1.0), mode="per_channel"))
    assert look == pickle.loads(pickle.dumps(look)) and hash(look) == hash(zuzuviz.Options(**look))
    assert dict(look.replace(threads=None, level=None)) == {"clip": (0.2, 1.0), "mode": "per_channel"}
    assert repr(zuzuviz.Options(level=3)) == "Options(level=3)"
    with pytest.raises(ValueError, match="give level or clip, not both"):
        look.replace(level=2)


A = photo(2, 3)
GREY = photo(2, 3, 1)


@pytest.mark.parametrize("call, error, words", [
    (lambda: zuzuviz.enhance(A.astype(float)), TypeError, "expected uint8 or uint16 samples, got float64"),
    (lambda: zuzuviz.enhance(A.tolist()), TypeError, "expected a numpy array"),
    (lambda: zuzuviz.analyse(A.astype(">u2")), TypeError, "byte order"),
    (lambda: zuzuviz.enhance(np.zeros((2, 3, 2), np.uint8)), ValueError, r"grey \+ alpha"),
    (lambda: zuzuviz.enhance(np.zeros((2, 3, 5), np.uint8)), ValueError, "got 2 x 3 x 5 uint8"),
    (lambda: zuzuviz.analyse(np.zeros(6, np.uint8)), ValueError, "expected an H x W"),
    (lambda: zuzuviz.analyse(np.zeros((0, 3), np.uint8)), ValueError, "rows and columns"),
    (lambda: zuzuviz.enhance(np.zeros((0, 0, 3), np.uint8)), ValueError, "a: expected a picture with rows and columns"),
    (lambda: zuzuviz.enhance(A, order="rgba"), ValueError, "order: expected 'rgb' or 'bgr'"),
    (lambda: zuzuviz.enhance(A, mode="fast"), ValueError, "mode: expected 'combined'"),
    (lambda: zuzuviz.enhance(A, level=21), ValueError, "level: expected 1 to 20"),
    (lambda: zuzuviz.enhance(A, level=2, clip=1.0), ValueError, "level or clip, not both"),
    (lambda: zuzuviz.enhance(A, clip=(60, 1)), ValueError, r"clip=\(60, 1\): a clip percentage is outside"),
    (lambda: zuzuviz.enhance(A, clip=0.0005), ValueError, "multiple of 0.001"),
    (lambda: zuzuviz.enhance(A, clip="half"), TypeError, "clip: expected a pair"),
    (lambda: zuzuviz.enhance(A, strength=2), ValueError, "strength: expected 0 to 1"),
    (lambda: zuzuviz.enhance(A, gamma=0), ValueError, "gamma"),
    (lambda: zuzuviz.enhance(A, output_levels=(0, 300)), ValueError, "output_levels=.*outside 0 to 255"),
    (lambda: zuzuviz.enhance(A, threads=-1), ValueError, "threads: expected 0 to 256"),
    (lambda: zuzuviz.enhance(A, region=(2, 0, 2, 2)), ValueError, "region: the region is empty or reaches"),
    (lambda: zuzuviz.enhance(A, region=(0, 0)), TypeError, "region: expected"),
    (lambda: zuzuviz.enhance(A, mask=np.ones((3, 2), bool)), ValueError, "mask: expected 2 x 3"),
    (lambda: zuzuviz.enhance(A, mask=np.ones((2, 3))), TypeError, "mask: expected bool or uint8"),
    (lambda: zuzuviz.enhance(A, out=np.zeros((2, 3, 4), np.uint8)), ValueError, "out: expected the shape"),
    (lambda: zuzuviz.enhance(np.repeat(A, 2, axis=1)[:, ::2], out=np.repeat(A, 2, axis=1)[:, ::2]),
     ValueError, "out: the samples of each row must lie side by side"),
    (lambda: zuzuviz.apply(A, None), TypeError, "expected zuzuviz.Curves"),
    (lambda: zuzuviz.apply(A.astype(np.uint16), zuzuviz.analyse(A)), ValueError, "curves of 8 bits"),
    (lambda: zuzuviz.apply(GREY, zuzuviz.Curves.from_midtones(8, (20, 50, 80))), ValueError, "grey array"),
    (lambda: zuzuviz.midtones(GREY, (20, 50, 80)), ValueError, "grey array takes one midtone"),
    (lambda: zuzuviz.midtones(A, 101), ValueError, "percentages: expected a whole number 0 to 100"),
    (lambda: zuzuviz.midtones(A, 40.5), TypeError, r"percentages: expected a whole number 0 to 100, .* got 40.5"),
    (lambda: zuzuviz.levels(GREY, channel="r"), ValueError, "grey array has no separate channels"),
    (lambda: zuzuviz.levels(A, input_levels=(200, 100)), ValueError,
     r"input_levels: expected \(black, white\) with 0 <= black < white <= 255, got \(200, 100\)"),
    (lambda: zuzuviz.levels(A, output_levels=(0, 256)), ValueError, "output_levels: expected"),
    (lambda: zuzuviz.levels(A, gamma=0), ValueError, "gamma: expected 0.01 to 100"),
    (lambda: zuzuviz.Options(clip=(60, 1)), ValueError, r"clip=\(60, 1\): a clip percentage is outside"),
    (lambda: zuzuviz.Options(threads="all"), TypeError, "threads: expected a whole number"),
    (lambda: zuzuviz.stats(A, level=0), ValueError, "level"),
    (lambda: zuzuviz.Histogram(12), ValueError, "bits must be 8 or 16"),
    (lambda: zuzuviz.histogram(A) + zuzuviz.histogram(A.astype(np.uint16)), ValueError, "8 and 16 bits"),
    (lambda: zuzuviz.Histogram.from_counts(np.ones((3, 100))), ValueError, "3 x 256 or 3 x 65536"),
    (lambda: zuzuviz.Histogram.from_counts(-np.ones((3, 256))), ValueError, "a count is negative"),
    (lambda: zuzuviz.Histogram.from_counts(np.eye(3, 256) * [[1], [2], [1]]), ValueError, "the same total"),
])
def test_refusals_say_what_was_expected(call, error, words):
    with pytest.raises(error, match=words):
        call()


def test_read_only_out_is_refused():
    frozen = A.copy()
    frozen.flags.writeable = False
    with pytest.raises(ValueError, match="a: the array is read-only"):
        zuzuviz.enhance(frozen, out=frozen)
