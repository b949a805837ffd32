"""Batches on Dask clusters of worker processes: every format with damaged files among them, linked
curves, a worker killed in the middle, a task run again, and a plain script with no guard."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import zuzuviz
from conftest import photo
from zuzuviz import batch
from zuzuviz.batch import enhance_files

distributed = pytest.importorskip("distributed")

RECORD_FIELDS = {"path", "output", "status", "message", "points", "frame"}


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        yield client


def expected_bytes(path, output, **options):
    """What one file's road gives: read, enhance, encode in the output's format with the source's info."""
    picture, info = zuzuviz.read(path)
    return zuzuviz.encode(zuzuviz.enhance(picture, **options), os.path.splitext(output)[1][1:], info)


def read_error(path):
    with pytest.raises(Exception) as refused:
        zuzuviz.read(path)
    return str(refused.value)


@pytest.fixture
def every_format(tmp_path):
    """A good file of each format written (and 16-bit PNG and TIFF), and a damaged copy of each."""
    folder = tmp_path / "in"
    folder.mkdir()
    good, damaged = [], []
    # Raw is read only; GIF holds a palette, here a grey picture's.
    for i, form in enumerate(f for f in zuzuviz.FORMATS if f != "raw"):
        picture = photo(30 + i, 40, 1 if form == "gif" else 3, seed=i, low=20 + 10 * i, high=170 + 10 * i)
        data = zuzuviz.encode(picture, form)
        (folder / f"good-{form}.{form}").write_bytes(data)
        (folder / f"cut-{form}.{form}").write_bytes(data[:len(data) // 2])
        good.append(str(folder / f"good-{form}.{form}"))
        damaged.append(str(folder / f"cut-{form}.{form}"))
    for form in ("png", "tiff"):
        zuzuviz.write(folder / f"deep.{form}", photo(20, 25, seed=9, dtype=np.uint16))
        good.append(str(folder / f"deep.{form}"))
    (folder / "notes.png").write_text("not a picture")
    damaged.append(str(folder / "notes.png"))
    return good, damaged


def test_every_format_with_damaged_files_among_them(client, every_format, tmp_path):
    good, damaged = every_format
    inputs = [p for pair in zip(good, damaged) for p in pair] + good[len(damaged):] + damaged[len(good):]
    out = tmp_path / "out"
    records = enhance_files(inputs, out, client=client, level=5, mode="per_channel")
    assert [r.path for r in records] == inputs
    for record in records:
        assert set(record.as_dict()) == RECORD_FIELDS and record.frame is None
        if record.path in damaged:
            assert record.status == "failed" and record.message == read_error(record.path)
            assert not os.path.exists(record.output)
            continue
        assert record.ok, record.message
        assert open(record.output, "rb").read() == expected_bytes(record.path, record.output, level=5,
                                                                   mode="per_channel")
        curves = zuzuviz.analyse(zuzuviz.read(record.path)[0], level=5, mode="per_channel")
        assert record.points == {"black": curves.black, "white": curves.white}
    # Nothing but the outputs: the temporary files went into place or away.
    assert sorted(os.listdir(out)) == sorted(os.path.basename(p) for p in good)


def test_a_file_with_nothing_to_stretch_fails_in_the_tools_words(client, tmp_path):
    zuzuviz.write(tmp_path / "flat.png", np.full((6, 6, 3), 90, np.uint8))
    zuzuviz.write(tmp_path / "fine.png", photo(6, 6))
    records = enhance_files([tmp_path / "flat.png", tmp_path / "fine.png"], tmp_path / "out", client=client)
    assert records[0].message == f"{tmp_path / 'flat.png'}: all pixels have one value: nothing to stretch"
    assert records[1].ok


def test_linked_batch_applies_one_curve_from_every_histogram(client, every_format, tmp_path):
    good, damaged = every_format
    eight = [p for p in good if not os.path.basename(p).startswith("deep")]
    records = enhance_files(eight + damaged[:1], tmp_path / "out", client=client, linked=True, clip=(0.2, 1.0),
                            format="png")
    assert [r.ok for r in records] == [True] * len(eight) + [False]
    total = zuzuviz.Histogram()
    for path in eight:
        total += zuzuviz.histogram(zuzuviz.read(path)[0])
    curves = zuzuviz.curves(total, clip=(0.2, 1.0))
    for record in records[:-1]:
        assert record.points == {"black": curves.black, "white": curves.white}
        picture, info = zuzuviz.read(record.path)
        assert open(record.output, "rb").read() == zuzuviz.encode(zuzuviz.apply(picture, curves), "png", info)

    flat = [tmp_path / "flat-a.png", tmp_path / "flat-b.png"]
    for path in flat:
        zuzuviz.write(path, np.full((4, 4, 3), 60, np.uint8))
    refused = enhance_files(flat, tmp_path / "flat-out", client=client, linked=True)
    assert refused[0].message.endswith(": the linked pictures: all pixels have one value: nothing to stretch")


def test_linked_batch_keeps_to_one_depth(client, tmp_path):
    zuzuviz.write(tmp_path / "eight.png", photo(10, 12, seed=1))
    zuzuviz.write(tmp_path / "sixteen.png", photo(10, 12, seed=2, dtype=np.uint16))
    records = enhance_files([tmp_path / "eight.png", tmp_path / "sixteen.png"], tmp_path / "out", client=client,
                            linked=True)
    assert records[0].ok
    assert "a 16-bit picture cannot share the curve of the batch's 8-bit pictures" in records[1].message


def test_outputs_are_planned_as_the_tool_plans_them(client, every_format, tmp_path):
    inputs = every_format[0][:2]
    out = tmp_path / "out"
    other = tmp_path / "other"
    other.mkdir()
    clash = other / os.path.basename(inputs[0])
    clash.write_bytes(open(inputs[0], "rb").read())
    first = enhance_files(inputs + [str(clash)], out, client=client)
    assert [r.status for r in first] == ["ok", "ok", "failed"]
    assert first[2].message.endswith(f"{out / os.path.basename(inputs[0])} is also the output of {inputs[0]}")
    again = enhance_files(inputs[:1], out, client=client)
    assert again[0].message.endswith("exists: pass overwrite=True to replace it")
    assert enhance_files(inputs[:1], out, client=client, overwrite=True)[0].ok
    assert enhance_files(inputs[:1], os.path.dirname(inputs[0]), client=client)[0].message.endswith(
        "is the input: write it elsewhere")
    for arguments, options, error in (((inputs, out), {"level": 30}, ValueError),
                                      ((inputs, out), {"mask": None}, TypeError),
                                      ((inputs, out), {"quality": 500}, ValueError),
                                      ((inputs[0], out), {}, TypeError),
                                      ((tmp_path / "a.png", out), {}, TypeError)):
        with pytest.raises(error):
            enhance_files(*arguments, client=client, **options)


def test_a_task_run_again_finds_its_own_output(tmp_path):
    # What a task does when the cluster runs it again after its worker was
    # lost, the first run having written the output already.
    zuzuviz.write(tmp_path / "in.jpg", photo(20, 30, seed=3))
    path, output = str(tmp_path / "in.jpg"), str(tmp_path / "out.jpg")
    settings = batch._Settings({"level": 5}, False, False, {"quality": 80})
    first = batch._enhance_file(path, output, settings)
    written = open(output, "rb").read()
    assert batch._enhance_file(path, output, settings) == first and first.ok
    # Another file there is not its own: it stays, and the task says why.
    (tmp_path / "out.jpg").write_bytes(written[:-1] + b"\0")
    stranger = batch._enhance_file(path, output, settings)
    assert stranger.message == f"{path}: {output} exists: pass overwrite=True to replace it"
    assert open(output, "rb").read() == written[:-1] + b"\0"


def test_a_task_the_cluster_gives_up_reports_the_clusters_reason():
    import dask

    with dask.config.set({"distributed.scheduler.allowed-failures": 0}), \
            distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                                     dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        fatal = client.submit(os._exit, 3, pure=False)  # its worker dies under it
        [result] = batch._collect([fatal], ["fatal.png"], batch._lost)
    assert result.startswith("fatal.png: the cluster lost the task: KilledWorker: ")


def test_a_workers_buffers_never_change_a_picture_still_held(tmp_path):
    for i in range(2):
        zuzuviz.write(tmp_path / f"{i}.png", photo(12, 14, seed=i))
    work = zuzuviz._core.FileWork()
    first, _ = work.read(tmp_path / "0.png")
    kept = first.copy()
    second, _ = work.read(tmp_path / "1.png")
    assert np.array_equal(first, kept) and not np.array_equal(second, kept)
    del first, second
    assert np.array_equal(work.read(tmp_path / "0.png")[0], kept)


@pytest.fixture(params=[True, False], ids=["nanny", "no-nanny"])
def worker_processes(request):
    """A client of a scheduler here and two single-threaded workers in processes of their own, with or
    without a nanny to start a lost one again."""
    with distributed.LocalCluster(n_workers=0, host="127.0.0.1", dashboard_address=":0") as cluster, \
            distributed.Client(cluster) as client:
        command = [sys.executable, "-m", "distributed.cli.dask_worker", cluster.scheduler_address, "--nthreads", "1",
                   "--no-dashboard", "--host", "127.0.0.1", "--nanny" if request.param else "--no-nanny"]
        workers = [subprocess.Popen(command + ["--local-directory", str(request.getfixturevalue("tmp_path") / f"w{i}")],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for i in range(2)]
        try:
            client.wait_for_workers(2, timeout=120)
            yield client
        finally:
            client.close()
            for worker in workers:
                worker.terminate()
                try:
                    worker.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    worker.kill()
                    worker.wait()


def test_a_worker_killed_in_the_middle_of_a_batch(tmp_path, worker_processes):
    client = worker_processes
    folder = tmp_path / "in"
    folder.mkdir()
    inputs = []
    for i in range(40):
        path = folder / f"{i:02}.png"
        zuzuviz.write(path, photo(300, 400, seed=i, low=10 + i, high=200 + i // 2))
        inputs.append(str(path))
    out = tmp_path / "out"
    victim = next(iter(client.run(os.getpid).values()))
    assert victim != os.getpid()
    done = {}
    runner = threading.Thread(target=lambda: done.update(records=enhance_files(inputs, out, client=client, level=5)))
    runner.start()
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and (not out.is_dir() or len(os.listdir(out)) < 6):
        time.sleep(0.005)
    written_before = len(os.listdir(out))
    os.kill(victim, signal.SIGKILL)
    runner.join(timeout=240)
    assert not runner.is_alive(), "the batch did not end after the worker was killed"
    assert written_before < len(inputs), "the batch ended before the worker was killed"
    records = done["records"]
    assert [r.status for r in records] == ["ok"] * len(inputs), [r.message for r in records if not r.ok]
    for record in records:
        assert open(record.output, "rb").read() == expected_bytes(record.path, record.output, level=5)
    assert sorted(os.listdir(out)) == sorted(os.path.basename(p) for p in inputs)


def test_a_plain_script_with_no_guard_runs_its_batch_once(tmp_path):
    for name in ("a.png", "b.jpg", "c.webp"):
        zuzuviz.write(tmp_path / name, photo(20, 30, seed=len(name)))
    script = tmp_path / "enhance_them.py"
    script.write_text(textwrap.dedent(f"""
        import os
        import psutil
        from zuzuviz.batch import enhance_files
        os.cpu_count = lambda: 2  # two workers are enough here
        folder = {str(tmp_path)!r}
        paths = [os.path.join(folder, n) for n in ("a.png", "b.jpg", "c.webp")]
        records = enhance_files(paths, os.path.join(folder, "out"), level=5)
        print(" ".join(r.status for r in records))
        print("children", len(psutil.Process().children(recursive=True)))
    """))
    environment = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    ran = subprocess.run([sys.executable, str(script)], cwd=tmp_path, capture_output=True, text=True, timeout=240,
                         env=environment)
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout.split("\n")[:2] == ["ok ok ok", "children 0"]
    assert "Traceback" not in ran.stderr and len(ran.stderr) < 20000
    assert sorted(os.listdir(tmp_path / "out")) == ["a.png", "b.jpg", "c.webp"]
    # The workers kept their scratch files out of the caller's folder.
    assert sorted(os.listdir(tmp_path)) == ["a.png", "b.jpg", "c.webp", "enhance_them.py", "out"]
