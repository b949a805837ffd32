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

Without a client the batch starts a local cluster of one single-threaded
worker process a core, and stops it afterwards.
"""

import dataclasses
import os
from typing import Optional

import zuzuviz
from . import _core
from ._arguments import tone_options

__all__ = ["FileResult", "enhance_files"]

# enhance()'s options that make sense for a file of any size (mask and
# out belong to one array, order to arrays in memory): those that shape the
# curve, and those that say how to count and on how many threads.
_CURVE_OPTIONS = ("level", "clip", "mode", "output_levels", "gamma", "strength")
_ENHANCE_OPTIONS = _CURVE_OPTIONS + ("region", "ignore_alpha", "threads")
_CODEC_OPTIONS = ("quality", "subsampling", "compression")


@dataclasses.dataclass(frozen=True)
class FileResult:
    """What became of one input file."""

    path: str                 # the input
    output: str               # where it was (or would have been) written
    status: str               # "ok" or "failed"
    message: str = ""         # for a failure, the tool's line: "INPUT: reason"
    points: Optional[dict] = None  # {"black": (r, g, b), "white": (r, g, b)} of the curve applied

    @property
    def ok(self):
        return self.status == "ok"

    def as_dict(self):
        return dataclasses.asdict(self)


@dataclasses.dataclass(frozen=True)
class _Settings:
    options: dict
    reduce_16_bit: bool
    overwrite: bool
    codec: dict


@dataclasses.dataclass(frozen=True)
class _Count:
    """A file counted for a linked batch: its depth and histogram, or why not (the tool's line)."""

    error: Optional[str]
    bits: int = 0
    histogram: Optional[zuzuviz.Histogram] = None


def _points(curves):
    return {"black": curves.black, "white": curves.white}


def _failed(path, output, message):
    return FileResult(path, output, "failed", message)


def _read(path, settings):
    # The reader's messages already name the file.
    return _core.read(path, settings.reduce_16_bit)


def _write(path, output, picture, info, settings):
    zuzuviz.write(output, picture, info, overwrite=settings.overwrite, **settings.codec)


def _rewrite_file(path, output, settings, curves_of):
    """Reads a file, rewrites it through the curves curves_of(picture) gives, and writes it safely."""
    try:
        picture, info = _read(path, settings)
    except Exception as error:  # every failure becomes this file's record
        return _failed(path, output, str(error))
    try:
        curves = curves_of(picture)
        zuzuviz.apply(picture, curves, out=picture, threads=settings.options.get("threads", 1))
        _write(path, output, picture, info, settings)
    except Exception as error:
        return _failed(path, output, f"{path}: {error}")
    return FileResult(path, output, "ok", points=_points(curves))


def _enhance_file(path, output, settings):
    """One file of a batch: its own curves."""
    options = tone_options(**settings.options)
    return _rewrite_file(path, output, settings, lambda picture: _core.analyse(picture, options))


def _count_file(path, settings):
    """The first pass of a linked batch: one file's histogram."""
    try:
        picture, _ = _read(path, settings)
    except Exception as error:
        return _Count(str(error))
    try:
        options = settings.options
        counts = zuzuviz.histogram(picture, region=options.get("region"),
                                   ignore_alpha=options.get("ignore_alpha", False),
                                   threads=options.get("threads", 1))
    except Exception as error:
        return _Count(f"{path}: {error}")
    return _Count(None, counts.bits, counts)


def _count_summary(count):
    return count.error, count.bits


def _histogram_of(count):
    return count.histogram


def _add_histograms(first, second):
    return first + second


def _linked_curves(histogram, options):
    return zuzuviz.curves(histogram, **{key: value for key, value in options.items() if key in _CURVE_OPTIONS})


def _apply_file(path, output, curves, settings):
    """The second pass of a linked batch: the one curve on one file."""
    def linked(picture):
        if picture.dtype.itemsize * 8 != curves.bits:
            raise ValueError("its depth changed between the two passes")
        return curves

    return _rewrite_file(path, output, settings, linked)


def _tree_sum(client, futures):
    """The sum of the histograms, added pairwise on the cluster."""
    while len(futures) > 1:
        paired = [client.submit(_add_histograms, futures[i], futures[i + 1], pure=False)
                  for i in range(0, len(futures) - 1, 2)]
        if len(futures) % 2:
            paired.append(futures[-1])
        futures = paired
    return futures[0]


def _lost(path, error):
    return f"{path}: the task failed on the cluster: {error!r}"


def _gather(client, futures, paths, lost):
    """The tasks' results in one exchange; where a task itself was lost (a
    worker died), lost(path, error) in its place."""
    try:
        return client.gather(futures)
    except Exception:
        results = []
        for future, path in zip(futures, paths):
            try:
                results.append(future.result())
            except Exception as error:
                results.append(lost(path, error))
        return results


def _run_each(client, jobs, settings):
    futures = [client.submit(_enhance_file, path, output, settings, pure=False) for path, output in jobs]
    outputs = dict(jobs)
    return _gather(client, futures, [path for path, _ in jobs],
                   lambda path, error: _failed(path, outputs[path], _lost(path, error)))


def _run_linked(client, jobs, settings):
    paths = [path for path, _ in jobs]
    counted = [client.submit(_count_file, path, settings, pure=False) for path in paths]
    # Only the depths and failures come back here; the histograms stay on the cluster.
    summaries = _gather(client, [client.submit(_count_summary, c, pure=False) for c in counted], paths,
                        lambda path, error: (_lost(path, error), 0))
    records = [None] * len(jobs)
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
        done = _gather(client, applied, [paths[i] for i in kept],
                       lambda path, error: _failed(path, outputs[path], _lost(path, error)))
        for index, record in zip(kept, done):
            records[index] = record
    return records


def enhance_files(paths, out_dir, *, client=None, linked=False, overwrite=False, format=None,
                  reduce_16_bit=False, **options):
    """Enhances each file into out_dir (under its own name) on a Dask cluster; one FileResult a file, in order.

    Paths are made absolute here: the workers must see the same files at
    the same paths (one machine, or a shared file system).

    options: enhance()'s level, clip, mode, output_levels, gamma,
    strength, region, ignore_alpha and threads (each task's threads), and
    write()'s quality, subsampling and compression.  format ("bmp", "png"
    or "jpg") writes that format instead of each input's own; an existing
    output is replaced only with overwrite=True.  The outputs are planned
    as the tool plans them: an output that is its input, or that two inputs
    would share, fails that file.
    """
    codec = {key: options.pop(key) for key in _CODEC_OPTIONS if key in options}
    unknown = sorted(set(options) - set(_ENHANCE_OPTIONS))
    if unknown:
        raise TypeError(f"enhance_files() got options it cannot use on files: {unknown}; "
                        f"known: {list(_ENHANCE_OPTIONS + _CODEC_OPTIONS)}")
    # A wrong option fails the call, not every file.
    tone_options(**options)
    zuzuviz._codec_arguments(codec)
    # The workers may run elsewhere: they are given the paths from the root.
    paths = [os.path.abspath(os.fsdecode(os.fspath(p))) for p in paths]
    out_dir = os.path.abspath(os.fsdecode(os.fspath(out_dir)))
    settings = _Settings(dict(options), bool(reduce_16_bit), bool(overwrite), codec)

    plan = _core.plan_outputs(paths, out_dir, format or "", bool(overwrite))
    _core.create_folder(out_dir)
    records = {}
    jobs = []
    for index, (path, (output, refusal)) in enumerate(zip(paths, plan)):
        if refusal is not None:
            records[index] = _failed(path, output, f"{path}: {refusal}")
        else:
            jobs.append((index, path, output))
    if jobs:
        pairs = [(path, output) for _, path, output in jobs]
        if client is None:
            with _local_client() as local:
                done = (_run_linked if linked else _run_each)(local, pairs, settings)
        else:
            done = (_run_linked if linked else _run_each)(client, pairs, settings)
        for (index, _, _), record in zip(jobs, done):
            records[index] = record
    return [records[i] for i in range(len(paths))]


def _local_client():
    from dask.distributed import Client, LocalCluster

    cluster = LocalCluster(n_workers=os.cpu_count() or 1, threads_per_worker=1, dashboard_address=":0")
    return _ClusterClient(Client(cluster), cluster)


class _ClusterClient:
    """A client and the local cluster it owns, closed together."""

    def __init__(self, client, cluster):
        self.client, self.cluster = client, cluster

    def __enter__(self):
        return self.client

    def __exit__(self, *exc):
        self.client.close()
        self.cluster.close()
