"""Batches of picture files on a Dask cluster.

One task a file reads it, enhances it and writes it atomically into the
output folder, through the same functions as the zuzuviz tool, and answers
a record; a file that fails is one failed record among the others.  With
linked=True every file gets one curve: the histograms of all the files are
counted (a task a file), summed by a tree reduction on the cluster, and
the one curve built from the sum is applied to each file.

    from dask.distributed import Client
    from zuzuviz.batch import enhance_files
    records = enhance_files(paths, "out", client=Client("tcp://HOST:8786"), level=5)

Records are collected as their tasks finish.  A worker lost in the middle
(killed, out of memory) costs only time: the cluster runs its tasks again,
and a task that finds the output it wrote itself before the loss (the same
bytes) reports "ok".  Without a client the batch starts a local cluster of
one single-threaded worker process a core, as programs of their own (no
worker imports the calling script, so a script needs no
`if __name__ == "__main__":` guard), and stops it afterwards.
"""

from __future__ import annotations

import dataclasses
import os
import shutil
import subprocess
import sys
import tempfile
import threading
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple, Union

import zuzuviz
from . import _core
from ._arguments import encoder_settings, flag, tone_options

__all__ = ["FileResult", "enhance_files"]

# enhance()'s options that make sense for a file of any size (mask and
# out belong to one array, order to arrays in memory): those that shape the
# curve, and those that say how to count and on how many threads.
_CURVE_OPTIONS = ("level", "clip", "mode", "output_levels", "gamma", "strength", "white_balance")
_ENHANCE_OPTIONS = _CURVE_OPTIONS + ("region", "ignore_alpha", "threads", "detect_borders")
_CODEC_OPTIONS = ("quality", "subsampling", "compression", "lossless", "compress_level")

# How long a local cluster's workers may take to start.
_WORKER_START_SECONDS = 120


@dataclasses.dataclass(frozen=True)
class FileResult:
    """What became of one input file."""

    path: str  # the input
    output: str  # where it was (or would have been) written
    status: str  # "ok" or "failed"
    message: str = ""  # for a failure, the tool's line: "INPUT: reason"
    points: Optional[Dict[str, Tuple[int, int, int]]] = None  # {"black": (r, g, b), "white": (r, g, b)} applied
    # The frame bars detect_borders left out of the counting, (top, bottom, left, right) rows and
    # columns; None when it is off or for a failure.
    frame: Optional[Tuple[int, int, int, int]] = None

    @property
    def ok(self) -> bool:
        return self.status == "ok"

    def as_dict(self) -> Dict[str, Any]:
        return dataclasses.asdict(self)


@dataclasses.dataclass(frozen=True)
class _Settings:
    options: Dict[str, Any]
    reduce_16_bit: bool
    overwrite: bool
    codec: Dict[str, Any]


@dataclasses.dataclass(frozen=True)
class _Count:
    """A file counted for a linked batch: its depth and histogram, or why not (the tool's line)."""

    error: Optional[str]
    bits: int = 0
    histogram: Optional[zuzuviz.Histogram] = None


def _points(curves: zuzuviz.Curves) -> Dict[str, Tuple[int, int, int]]:
    return {"black": curves.black, "white": curves.white}


def _failed(path: str, output: str, message: str) -> FileResult:
    return FileResult(path, output, "failed", message)


# Each worker thread's buffers, kept from file to file.
_work = threading.local()


def _file_work() -> Any:
    if not hasattr(_work, "files"):
        _work.files = _core.FileWork()
    return _work.files


def _rewrite_file(path: str, output: str, settings: _Settings,
                  curves_of: Callable[[Any], zuzuviz.Curves]) -> FileResult:
    """Reads a file, rewrites it through the curves curves_of(picture) gives, and writes it safely;
    an output that already holds the bytes computed here is this task's own, from a run before its
    worker was lost."""
    work = _file_work()
    try:
        picture, info = work.read(path, settings.reduce_16_bit)
    except Exception as error:  # every failure becomes this file's record; the reader names the file
        return _failed(path, output, str(error))
    try:
        frame = _frame_of(picture, settings)
        curves = curves_of(picture)
        zuzuviz.apply(picture, curves, out=picture, threads=settings.options.get("threads", 1))
        del picture  # the work's buffer is free for the next file
        work.write(output, info, encoder_settings(**settings.codec), settings.overwrite)
    except ValueError as error:
        text = str(error)
        return _failed(path, output, text if text.startswith(path + ": ") else f"{path}: {text}")
    except Exception as error:
        return _failed(path, output, f"{path}: {error}")
    return FileResult(path, output, "ok", points=_points(curves), frame=frame)


def _frame_of(picture: Any, settings: _Settings) -> Optional[Tuple[int, int, int, int]]:
    """What the border rule leaves out of the picture's counting, when the options turn it on."""
    if not settings.options.get("detect_borders"):
        return None
    found = zuzuviz.borders(picture, region=settings.options.get("region"))
    return (found["top"], found["bottom"], found["left"], found["right"])


def _enhance_file(path: str, output: str, settings: _Settings) -> FileResult:
    """One file of a batch: its own curves (refused, naming the file, when they stretch nothing)."""
    options = tone_options(**settings.options)
    return _rewrite_file(path, output, settings, lambda picture: _core.analyse(picture, options, None, "rgb", path))


def _count_file(path: str, settings: _Settings) -> _Count:
    """The first pass of a linked batch: one file's histogram."""
    try:
        picture, _ = _file_work().read(path, settings.reduce_16_bit)
    except Exception as error:
        return _Count(str(error))
    try:
        options = settings.options
        counts = zuzuviz.histogram(picture, region=options.get("region"),
                                   ignore_alpha=options.get("ignore_alpha", False),
                                   threads=options.get("threads", 1),
                                   detect_borders=options.get("detect_borders", False),
                                   white_balance=options.get("white_balance"))
    except Exception as error:
        return _Count(f"{path}: {error}")
    return _Count(None, counts.bits, counts)


def _count_summary(count: _Count) -> Tuple[Optional[str], int]:
    return count.error, count.bits


def _histogram_of(count: _Count) -> Optional[zuzuviz.Histogram]:
    return count.histogram


def _add_histograms(first: zuzuviz.Histogram, second: zuzuviz.Histogram) -> zuzuviz.Histogram:
    return first + second


def _linked_curves(histogram: zuzuviz.Histogram, options: Dict[str, Any]) -> Union[zuzuviz.Curves, str]:
    """The one curve of a linked batch, or why there is none, as the tool says it."""
    try:
        return zuzuviz.curves(histogram, **{key: value for key, value in options.items() if key in _CURVE_OPTIONS})
    except ValueError as refused:
        return "the linked pictures: " + str(refused).replace("histogram: ", "", 1)


def _apply_file(path: str, output: str, curves: Union[zuzuviz.Curves, str], settings: _Settings) -> FileResult:
    """The second pass of a linked batch: the one curve on one file."""
    if isinstance(curves, str):
        return _failed(path, output, f"{path}: {curves}")
    shared = curves

    def linked(picture: Any) -> zuzuviz.Curves:
        if picture.dtype.itemsize * 8 != shared.bits:
            raise ValueError("its depth changed between the two passes")
        return shared

    return _rewrite_file(path, output, settings, linked)


def _tree_sum(client: Any, futures: List[Any]) -> Any:
    """The sum of the histograms, added pairwise on the cluster."""
    while len(futures) > 1:
        paired = [client.submit(_add_histograms, futures[i], futures[i + 1], pure=False)
                  for i in range(0, len(futures) - 1, 2)]
        if len(futures) % 2:
            paired.append(futures[-1])
        futures = paired
    return futures[0]


def _lost(path: str, error: BaseException) -> str:
    return f"{path}: the cluster lost the task: {type(error).__name__}: {error}"


def _collect(futures: Sequence[Any], paths: Sequence[str], lost: Callable[[str, BaseException], Any]) -> List[Any]:
    """Each task's result, taken as soon as it finishes (so that a worker lost later loses none of them);
    where the cluster gave a task up, lost(path, error) in its place."""
    from distributed import as_completed

    index = {future.key: i for i, future in enumerate(futures)}
    results: List[Any] = [None] * len(futures)
    for future in as_completed(futures):
        i = index[future.key]
        try:
            results[i] = future.result()
        except Exception as error:  # the task failed for good: the cluster's reason
            results[i] = lost(paths[i], error)
        future.release()
    return results


def _run_each(client: Any, jobs: List[Tuple[str, str]], settings: _Settings) -> List[FileResult]:
    futures = [client.submit(_enhance_file, path, output, settings, pure=False) for path, output in jobs]
    outputs = dict(jobs)
    return _collect(futures, [path for path, _ in jobs],
                    lambda path, error: _failed(path, outputs[path], _lost(path, error)))


def _run_linked(client: Any, jobs: List[Tuple[str, str]], settings: _Settings) -> List[FileResult]:
    paths = [path for path, _ in jobs]
    counted = [client.submit(_count_file, path, settings, pure=False) for path in paths]
    # Only the depths and failures come back here; the histograms stay on the cluster.
    summaries = _collect([client.submit(_count_summary, c, pure=False) for c in counted], paths,
                         lambda path, error: (_lost(path, error), 0))
    records: List[Optional[FileResult]] = [None] * len(jobs)
    # One curve has one depth: the first file counted chooses it.
    bits = next((b for error, b in summaries if error is None), None)
    kept = []
    for index, ((path, output), (error, file_bits)) in enumerate(zip(jobs, summaries)):
        if error is not None:
            records[index] = _failed(path, output, error)
        elif file_bits != bits:
            records[index] = _failed(path, output, f"{path}: a {file_bits}-bit picture cannot share the curve "
                                                   f"of the batch's {bits}-bit pictures: enhance it apart")
        else:
            kept.append(index)
    if kept:
        total = _tree_sum(client, [client.submit(_histogram_of, counted[i], pure=False) for i in kept])
        curves = client.submit(_linked_curves, total, settings.options, pure=False)
        applied = [client.submit(_apply_file, *jobs[i], curves, settings, pure=False) for i in kept]
        outputs = dict(jobs)
        done = _collect(applied, [paths[i] for i in kept],
                        lambda path, error: _failed(path, outputs[path], _lost(path, error)))
        for index, record in zip(kept, done):
            records[index] = record
    return [record for record in records if record is not None]


def _paths_of(paths: Any) -> List[str]:
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError(f"paths: expected a list of paths, got one {type(paths).__name__} ({paths!r}); "
                        "pass [path] for a single file")
    try:
        listed = list(paths)
    except TypeError:
        raise TypeError(f"paths: expected a list of paths, got {type(paths).__name__}") from None
    # The workers may run elsewhere: they are given the paths from the root.
    return [os.path.abspath(os.fsdecode(os.fspath(p))) for p in listed]


def enhance_files(paths: Iterable[Union[str, "os.PathLike[str]"]], out_dir: Union[str, "os.PathLike[str]"], *,
                  client: Any = None, linked: bool = False, overwrite: bool = False, format: Optional[str] = None,
                  reduce_16_bit: bool = False, **options: Any) -> List[FileResult]:
    """Enhances each file into out_dir (under its own name) on a Dask cluster; one FileResult a file, in order.

    paths: a list (any iterable) of paths; a single path is a TypeError.
    They are made absolute here: the workers must see the same files at
    the same paths (one machine, or a shared file system).

    client: a dask.distributed Client; None (the default) starts a local
    cluster of one single-threaded worker process a core for the batch.
    linked: one curve for every file, from the sum of their histograms
    (default False: each file its own).  format ("bmp", "png", "jpg",
    "tif" or "webp") writes that format instead of each input's own; an
    existing output is replaced only with overwrite=True.  reduce_16_bit:
    16-bit inputs read at 8 bits.  The outputs are planned as the tool
    plans them: an output that is its input, or that two inputs would
    share, fails that file.

    options: enhance()'s level, clip, mode, output_levels, gamma,
    strength, white_balance, region, ignore_alpha, detect_borders and
    threads (each task's threads), and write()'s quality, subsampling,
    compression, lossless and compress_level.  A wrong option fails the
    call before any file.

    Each record: path, output, status ("ok" or "failed"), message (the
    tool's line for a failure, "INPUT: reason"), points (the black and
    white points applied) and frame (with detect_borders=True, the frame
    bars left out of the counting: (top, bottom, left, right); else None).
    """
    codec = {key: options.pop(key) for key in _CODEC_OPTIONS if key in options}
    unknown = sorted(set(options) - set(_ENHANCE_OPTIONS))
    if unknown:
        raise TypeError(f"enhance_files() got options it cannot use on files: {unknown}; "
                        f"known: {list(_ENHANCE_OPTIONS + _CODEC_OPTIONS)}")
    # A wrong option fails the call, not every file.
    tone_options(**options)
    encoder_settings(**codec)
    paths = _paths_of(paths)
    out_dir = os.path.abspath(os.fsdecode(os.fspath(out_dir)))
    settings = _Settings(dict(options), flag(reduce_16_bit, "reduce_16_bit"), flag(overwrite, "overwrite"), codec)

    plan = _core.plan_outputs(paths, out_dir, format or "", settings.overwrite)
    _core.create_folder(out_dir)
    records: Dict[int, FileResult] = {}
    jobs = []
    for index, (path, (output, refusal)) in enumerate(zip(paths, plan)):
        if refusal is not None:
            records[index] = _failed(path, output, f"{path}: {refusal}")
        else:
            jobs.append((index, path, output))
    if jobs:
        pairs = [(path, output) for _, path, output in jobs]
        run = _run_linked if linked else _run_each
        if client is None:
            with _LocalCluster(os.cpu_count() or 1) as local:
                done = run(local, pairs, settings)
        else:
            done = run(client, pairs, settings)
        for (index, _, _), record in zip(jobs, done):
            records[index] = record
    return [records[i] for i in range(len(paths))]


class _LocalCluster:
    """A scheduler in this process and single-threaded workers in a program of their own (`dask worker`).

    multiprocessing would start the workers by importing the calling
    script again, which runs the batch again in each of them unless the
    script guards it; the worker program imports only what its tasks need.
    """

    def __init__(self, workers: int) -> None:
        self.workers = workers

    def __enter__(self) -> Any:
        from distributed import Client, LocalCluster

        self.folder = tempfile.mkdtemp(prefix="zuzuviz-workers-")
        self.cluster = LocalCluster(n_workers=0, host="127.0.0.1", scheduler_port=0, dashboard_address=None)
        self.client = Client(self.cluster)
        environment = dict(os.environ)
        # The workers import this package (and the caller's modules) from where this process does.
        environment["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p and os.path.isdir(p))
        self.log = open(os.path.join(self.folder, "workers.log"), "wb")
        self.process = subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_worker", self.cluster.scheduler_address,
             "--nworkers", str(self.workers), "--nthreads", "1", "--no-dashboard", "--host", "127.0.0.1",
             "--local-directory", self.folder, "--death-timeout", "60"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, env=environment)
        try:
            self.client.wait_for_workers(self.workers, timeout=_WORKER_START_SECONDS)
        except Exception:
            self.log.flush()
            with open(self.log.name, "rb") as log:
                said = log.read()[-2000:].decode("utf-8", "replace")
            self.__exit__()
            raise RuntimeError(f"the local cluster's {self.workers} workers did not start within "
                               f"{_WORKER_START_SECONDS} s; they said:\n{said}") from None
        return self.client

    def __exit__(self, *exc: Any) -> None:
        # The client first, so that it does not look for the scheduler
        # again; the workers close on SIGTERM, as `dask worker` does.
        try:
            self.client.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.cluster.close()
            self.log.close()
            shutil.rmtree(self.folder, ignore_errors=True)
