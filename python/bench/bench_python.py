#!/usr/bin/python3
"""Times the Python package against its peers, in one run.

  1. zuzuviz.enhance on a 24 MPix RGB array (level 5) against the same job
     done with numpy and with OpenCV (histogram, points, lookup table), and
     four Python threads enhancing four arrays at once.
  2. zuzuviz.batch.enhance_files on a local Dask cluster against
     `zuzuviz enhance -j` at the same worker count, on the same 64 files of
     12 MPix of each format asked for (JPEG and PNG by default).

Results are checked before anything is timed.  Runs alternate, and each
figure is the median of --runs.

  PYTHONPATH=build/python/site python/bench/bench_python.py --tool build/cli/zuzuviz --folder build/bench-python
"""

import argparse
import concurrent.futures
import os
import shutil
import statistics
import subprocess
import sys
import time

import numpy as np

import zuzuviz


def photo(height, width, seed):
    """A faded, tinted scene with noise: what a scan that needs the stretch looks like."""
    rng = np.random.default_rng(seed)
    y = np.linspace(0.0, 1.0, height, dtype=np.float32)[:, None]
    x = np.linspace(0.0, 1.0, width, dtype=np.float32)[None, :]
    scene = 0.5 + 0.25 * np.sin(x * (5.0 + seed % 3)) * np.cos(y * 3.0) + 0.1 * x
    picture = np.empty((height, width, 3), np.uint8)
    for c, shift in enumerate((14.0, 0.0, -12.0)):
        noise = rng.normal(0.0, 0.05, (height, width)).astype(np.float32)
        picture[..., c] = np.clip(40.0 + 150.0 * (scene + noise) + shift, 0, 255).astype(np.uint8)
    return picture


def timed(call, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def stretch_table(counts, pixels, level):
    """The combined points of a histogram of every sample (level x 0.1 % of the pixels, three samples
    each, clipped at each end) and a straight stretch between them."""
    clip = int(pixels * level * 0.001) * 3
    cumulative = np.cumsum(counts)
    low = int(np.searchsorted(cumulative, clip, side="right"))
    high = int(np.searchsorted(cumulative, cumulative[-1] - clip, side="left"))
    table = np.clip((np.arange(256) - low) * 255.0 / max(high - low, 1) + 0.5, 0, 255).astype(np.uint8)
    return (low, high), table


def numpy_enhance(a, level=5):
    """The combined stretch in numpy: bincount, the points, table[a]."""
    points, table = stretch_table(np.bincount(a.reshape(-1), minlength=256), a.shape[0] * a.shape[1], level)
    return points, table[a]


def opencv_enhance(cv2, a, level=5):
    counts = cv2.calcHist([a.reshape(a.shape[0], -1)], [0], None, [256], [0, 256]).ravel()
    points, table = stretch_table(counts, a.shape[0] * a.shape[1], level)
    return points, cv2.LUT(a, table)


def check_peer(name, made, ours, points):
    # The same points; the pixels differ only by the shape of the curve (the
    # exports' two ramps meet 128 halfway and aim at 256), by 2 at most.
    found, result = made
    assert found == points, (name, found, points)
    assert np.abs(result.astype(int) - ours).max() <= 2, name


def bench_arrays(runs):
    a = photo(4000, 6000, 1)
    megapixels = a.shape[0] * a.shape[1] / 1e6
    ours = zuzuviz.enhance(a, level=5)
    points = zuzuviz.analyse(a, level=5).combined_points
    check_peer("numpy", numpy_enhance(a), ours, points)
    calls = {
        "zuzuviz.enhance, new array, 1 thread": lambda: zuzuviz.enhance(a, level=5),
        "zuzuviz.enhance, new array, every core": lambda: zuzuviz.enhance(a, level=5, threads=0),
        "zuzuviz.enhance, in place, 1 thread": lambda: zuzuviz.enhance(work, level=5, out=work),
        "numpy (bincount, searchsorted, table[a])": lambda: numpy_enhance(a),
    }
    try:
        import cv2

        check_peer("OpenCV", opencv_enhance(cv2, a), ours, points)
        calls[f"OpenCV {cv2.__version__} (calcHist, LUT; {cv2.getNumThreads()} threads)"] = \
            lambda: opencv_enhance(cv2, a)
    except ImportError:
        print("OpenCV (python3-opencv) is not installed: its line is left out")
    work = a.copy()
    print(f"\n1. One {a.shape[1]} x {a.shape[0]} RGB array ({megapixels:.0f} MPix), level 5, "
          f"median of {runs}")
    times = {name: [] for name in calls}
    for _ in range(runs):
        for name, call in calls.items():
            times[name].append(timed(call, 1))
    for name, values in times.items():
        t = statistics.median(values)
        print(f"   {name:58s} {t * 1000:8.1f} ms  {megapixels / t:8.0f} MPix/s")

    arrays = [photo(2000, 3000, s) for s in range(4)]
    serial = timed(lambda: [zuzuviz.enhance(x, level=5) for x in arrays], runs)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        together = timed(lambda: list(pool.map(lambda x: zuzuviz.enhance(x, level=5), arrays)), runs)
    print(f"   four 6 MPix arrays one after another {serial * 1000:8.1f} ms, "
          f"on four Python threads {together * 1000:8.1f} ms ({serial / together:.1f}x: the GIL is let go)")


def make_batch(folder, count, extension):
    os.makedirs(folder, exist_ok=True)
    paths = [os.path.join(folder, f"photo-{i:02d}.{extension}") for i in range(count)]
    missing = [(i, p) for i, p in enumerate(paths) if not os.path.exists(p)]
    if missing:
        print(f"   writing {len(missing)} .{extension} files of 4000 x 3000 into {folder} (kept for the next run)")

        def write(item):
            index, path = item
            zuzuviz.write(path, photo(3000, 4000, index), quality=90, overwrite=True)

        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            list(pool.map(write, missing))
    return paths


def bench_batch(tool, folder, count, runs, workers, extension):
    from dask.distributed import Client, LocalCluster

    from zuzuviz.batch import enhance_files

    print(f"\n2. {count} .{extension} files of 12 MPix, level 5, median of {runs}")
    paths = make_batch(os.path.join(folder, "inputs"), count, extension)
    tool_out = os.path.join(folder, "tool-out")
    dask_out = os.path.join(folder, "dask-out")

    def run_tool():
        subprocess.run([tool, "enhance", "--level", "5", "--force", "-j", str(workers), "--out-dir", tool_out]
                       + paths, check=True, capture_output=True)

    with LocalCluster(n_workers=workers, threads_per_worker=1, dashboard_address=":0") as cluster, \
            Client(cluster) as client:
        def run_dask(linked=False):
            records = enhance_files(paths, dask_out, client=client, level=5, overwrite=True, linked=linked)
            assert all(r.ok for r in records), [r.message for r in records if not r.ok]

        # The same files, byte for byte, before any timing.
        run_tool()
        run_dask()
        for path in paths:
            name = os.path.basename(path)
            with open(os.path.join(tool_out, name), "rb") as t, open(os.path.join(dask_out, name), "rb") as d:
                assert t.read() == d.read(), name
        times = {"tool": [], "dask": [], "dask linked": []}
        for _ in range(runs):
            times["tool"].append(timed(run_tool, 1))
            times["dask"].append(timed(run_dask, 1))
            times["dask linked"].append(timed(lambda: run_dask(True), 1))
    tool_time = statistics.median(times["tool"])
    print(f"   zuzuviz enhance -j {workers}                         {tool_time:7.2f} s")
    for name in ("dask", "dask linked"):
        t = statistics.median(times[name])
        label = f"enhance_files{', linked' if 'linked' in name else ''} ({workers} workers x 1 thread)"
        print(f"   {label:44s} {t:7.2f} s  {t / tool_time:5.2f} x the tool")
    shutil.rmtree(tool_out, ignore_errors=True)
    shutil.rmtree(dask_out, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", default=shutil.which("zuzuviz"), help="the zuzuviz tool to time")
    parser.add_argument("--folder", default="bench-python", help="where the batch's JPEGs are kept")
    parser.add_argument("--files", type=int, default=64)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--workers", type=int, default=os.cpu_count())
    parser.add_argument("--formats", default="jpg,png", help="the batch's formats, by extension: jpg,png,tif,webp,bmp")
    parser.add_argument("--only", choices=["arrays", "batch"])
    arguments = parser.parse_args()
    print(f"zuzuviz {zuzuviz.__version__}, numpy {np.__version__}, {os.cpu_count()} cores")
    if arguments.only != "batch":
        bench_arrays(arguments.runs)
    if arguments.only != "arrays":
        if not arguments.tool:
            sys.exit("no zuzuviz tool: name it with --tool")
        for extension in arguments.formats.split(","):
            bench_batch(arguments.tool, arguments.folder, arguments.files, arguments.runs, arguments.workers,
                        extension)


if __name__ == "__main__":
    main()
