"""Batches on a Dask cluster of two worker processes: one task a file, linked curves, bad files."""

import os

import numpy as np
import pytest

import zuzuviz
from conftest import photo
from zuzuviz.batch import enhance_files

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        yield client


@pytest.fixture
def inputs(tmp_path):
    """Four good pictures of different ranges and depths of format, and a damaged one third."""
    folder = tmp_path / "in"
    folder.mkdir()
    paths = []
    for i, name in enumerate(["a.png", "b.jpg", "c.png", "d.bmp"]):
        zuzuviz.write(folder / name, photo(40 + i, 50, seed=i, low=20 + 30 * i, high=150 + 20 * i))
        paths.append(str(folder / name))
    damaged = folder / "damaged.png"
    damaged.write_bytes((folder / "a.png").read_bytes()[:120])
    paths.insert(2, str(damaged))
    return paths


def test_each_file_is_enhanced_and_a_damaged_one_fails_alone(client, inputs, tmp_path):
    out = tmp_path / "out"
    records = enhance_files(inputs, out, client=client, level=5, mode="per_channel")
    assert [r.path for r in records] == inputs
    assert [r.status for r in records] == ["ok", "ok", "failed", "ok", "ok"]
    assert records[2].message == f"{inputs[2]}: damaged PNG file: premature end of data"
    for record in records:
        if not record.ok:
            assert not os.path.exists(record.output)
            continue
        picture, info = zuzuviz.read(record.path)
        curves = zuzuviz.analyse(picture, level=5, mode="per_channel")
        assert record.points == {"black": curves.black, "white": curves.white}
        expected = tmp_path / ("expected-" + os.path.basename(record.output))
        zuzuviz.write(expected, zuzuviz.enhance(picture, level=5, mode="per_channel"), info)
        assert expected.read_bytes() == open(record.output, "rb").read()
    # Nothing but the outputs: the temporary files went into place or away.
    assert sorted(os.listdir(out)) == ["a.png", "b.jpg", "c.png", "d.bmp"]


def test_linked_batch_applies_one_curve_from_every_histogram(client, inputs, tmp_path):
    records = enhance_files(inputs, tmp_path / "out", client=client, linked=True, clip=(0.2, 1.0))
    good = [r for r in records if r.ok]
    assert len(good) == 4 and not records[2].ok
    total = zuzuviz.Histogram()
    for record in good:
        total += zuzuviz.histogram(zuzuviz.read(record.path)[0])
    curves = zuzuviz.curves(total, clip=(0.2, 1.0))
    for record in good:
        assert record.points == {"black": curves.black, "white": curves.white}
        picture, info = zuzuviz.read(record.path)
        expected = tmp_path / ("expected-" + os.path.basename(record.output))
        zuzuviz.write(expected, zuzuviz.apply(picture, curves), info)
        assert expected.read_bytes() == open(record.output, "rb").read()


def test_linked_batch_keeps_to_one_depth(client, tmp_path):
    zuzuviz.write(tmp_path / "eight.png", photo(10, 12, seed=1))
    zuzuviz.write(tmp_path / "sixteen.png", photo(10, 12, seed=2, dtype=np.uint16))
    records = enhance_files([tmp_path / "eight.png", tmp_path / "sixteen.png"], tmp_path / "out", client=client,
                            linked=True)
    assert records[0].ok
    assert "a 16-bit picture cannot share the curve of the batch's 8-bit pictures" in records[1].message


def test_outputs_are_planned_as_the_tool_plans_them(client, inputs, tmp_path):
    out = tmp_path / "out"
    other = tmp_path / "other"
    other.mkdir()
    zuzuviz.write(other / "a.png", photo(5, 5))
    first = enhance_files(inputs[:2] + [str(other / "a.png")], out, client=client)
    assert [r.status for r in first] == ["ok", "ok", "failed"]
    assert first[2].message.endswith(f"{out / 'a.png'} is also the output of {inputs[0]}")
    again = enhance_files(inputs[:1], out, client=client)
    assert again[0].message.endswith("exists: pass overwrite=True to replace it")
    assert enhance_files(inputs[:1], out, client=client, overwrite=True)[0].ok
    assert enhance_files(inputs[:1], os.path.dirname(inputs[0]), client=client)[0].message.endswith(
        "is the input: write it elsewhere")
    for options, error in (({"level": 30}, ValueError), ({"mask": None}, TypeError), ({"quality": 500}, ValueError)):
        with pytest.raises(error):
            enhance_files(inputs, out, client=client, **options)


def test_a_local_cluster_when_none_is_given(inputs, tmp_path, monkeypatch):
    monkeypatch.setattr(os, "cpu_count", lambda: 2)
    records = enhance_files(inputs[:2], tmp_path / "out", format="png", level=3)
    assert [r.output for r in records] == [str(tmp_path / "out" / "a.png"), str(tmp_path / "out" / "b.png")]
    assert all(r.ok for r in records)
