#!/usr/bin/env python3
"""The tool on file batches against their floor and its peers, in one run.

  batch_bench.py --tool zuzuviz --pictures batch_pictures --work DIR
                 [--floor jpeg_floor] [--vips-batch vips_batch] [--convert convert]
                 [--count 64] [--size 4000x3000] [--quality 90] [--level 5]
                 [--tiff-count 8] [--tiff-size 6000x4000] [--no-tiff-deflate] [--jobs N] [--rounds 3]
                 [--only jpeg|tiff]

The JPEG batch: COUNT photo-like JPEGs (made once in DIR/inputs), round
after round in the same run:

  zuzuviz enhance --level L --quality Q -j N --out-dir DIR/out ...
  zuzuviz levels (identity) -j N ...   the file road with no stretch
  jpeg_floor N L Q ...                 TurboJPEG and a plain stretch: the
                                       tool's bytes (checked), the floor
  jpeg_floor --copy ...                TurboJPEG decode and encode alone
  a pool of N Pillow processes         ImageOps.autocontrast(cutoff=L x 0.1)
  vips_batch N L Q ...                 libvips's C API, N files at a time
  a pool of N ImageMagick processes    convert -contrast-stretch

The 16-bit TIFF batch: TIFF_COUNT uncompressed 16-bit TIFFs (made once in
DIR/inputs-tiff16), the same rounds for the tool, libvips and ImageMagick;
then the same files with Deflate (made once in DIR/inputs-tiff16-deflate),
each writing Deflate again.

Prints each road's wall times (best of the rounds), its CPU time, how busy
it kept the cores it had (CPU time over wall time x jobs), its peak memory
per worker beside one decoded picture, and its ratio to the tool.  A
benchmark, not a test: it checks only that every output was written (and,
for the floor, that its bytes are the tool's).
"""
import argparse
import filecmp
import multiprocessing
import os
import resource
import shutil
import subprocess
import sys
import time


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--pictures", required=True, help="the batch_pictures program")
    parser.add_argument("--work", required=True)
    parser.add_argument("--floor", help="the jpeg_floor program")
    parser.add_argument("--vips-batch", help="the vips_batch program")
    parser.add_argument("--convert", default=shutil.which("convert-im6.q16") or "/usr/bin/convert",
                        help="ImageMagick's convert")
    parser.add_argument("--count", type=int, default=64)
    parser.add_argument("--size", default="4000x3000")
    parser.add_argument("--quality", type=int, default=90)
    parser.add_argument("--level", type=int, default=5)
    parser.add_argument("--tiff-count", type=int, default=8)
    parser.add_argument("--tiff-size", default="6000x4000")
    parser.add_argument("--tiff-deflate", action=argparse.BooleanOptionalAction, default=True,
                        help="also the same TIFFs with Deflate, read and written so")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", choices=["jpeg", "tiff"])
    return parser.parse_args()


def make_inputs(arguments, folder, count, width, height, kind):
    subprocess.run([arguments.pictures, folder, str(count), str(width), str(height), str(arguments.quality), kind],
                   check=True)
    suffix = ".tif" if kind == "tiff16" else ".jpg"
    names = sorted(name for name in os.listdir(folder) if name.startswith("batch-") and name.endswith(suffix))
    return [os.path.join(folder, name) for name in names[:count]]


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


class Measure:
    """Wall seconds, CPU seconds and the largest peak resident set of the
    children that ended meanwhile (a pool's workers, or one process)."""

    def __enter__(self):
        self.before = resource.getrusage(resource.RUSAGE_CHILDREN)
        self.start = time.perf_counter()
        return self

    def __exit__(self, *_):
        self.wall = time.perf_counter() - self.start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        self.cpu = (after.ru_utime - self.before.ru_utime) + (after.ru_stime - self.before.ru_stime)


def run_process(command, out, count, log):
    """One process over the batch: (wall, cpu, peak bytes of the process)."""
    fresh_folder(out)
    with open(log, "w+b") as said, Measure() as measure:
        child = subprocess.Popen(command, stderr=said, stdout=said)
        _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        with open(log, "rb") as said:
            sys.stderr.write(said.read().decode(errors="replace")[-2000:])
        sys.exit("batch_bench: %s failed with status %d" % (command[0], os.waitstatus_to_exitcode(status)))
    written = len(os.listdir(out))
    if written != count:
        sys.exit("batch_bench: %s wrote %d of %d outputs" % (command[0], written, count))
    return measure.wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def pillow_job(task):
    from PIL import Image, ImageOps
    path, out, cutoff, quality = task
    with Image.open(path) as picture:
        stretched = ImageOps.autocontrast(picture, cutoff=cutoff)
    stretched.save(os.path.join(out, os.path.basename(path)), quality=quality)
    return os.getpid(), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def convert_job(task):
    convert, path, out, level, quality = task
    clip = "%.1f%%" % (level * 0.1)
    target = os.path.join(out, os.path.basename(path))
    subprocess.run([convert, path, "-contrast-stretch", clip + "x" + clip, "-quality", str(quality), target],
                   check=True)
    return target, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024


def run_pool(job, tasks, out, jobs, count):
    """A fork pool of `jobs` processes: (wall, cpu, largest worker peak)."""
    fresh_folder(out)
    with Measure() as measure:
        with multiprocessing.get_context("fork").Pool(jobs) as pool:
            peaks = [peak for _, peak in pool.imap_unordered(job, tasks)]
    if len(os.listdir(out)) != count:
        sys.exit("batch_bench: a pool wrote %d of %d outputs" % (len(os.listdir(out)), count))
    return measure.wall, measure.cpu, max(peaks)


def megabytes(count):
    return "%.0f MB" % (count / 1e6)


def report(title, roads, decoded, jobs):
    """roads: (label, [(wall, cpu, peak)], workers, peak is per process)."""
    print(title)
    print("  %-34s %7s  %-20s %7s %6s %9s %9s %9s" % ("", "best s", "rounds", "CPU s", "busy", "peak/wkr",
                                                     "x picture", "vs tool"))
    tool_best = None
    for label, runs, workers, per_process in roads:
        if not runs:
            continue
        best = min(runs, key=lambda run: run[0])
        tool_best = tool_best or best[0]
        peak = max(run[2] for run in runs)
        per_worker = peak if per_process else peak / workers
        print("  %-34s %7.2f  %-20s %7.2f %5.0f%% %9s %9.2f %8.2fx" % (
            label, best[0], " ".join("%.2f" % run[0] for run in runs), best[1],
            100 * best[1] / (best[0] * jobs), megabytes(per_worker), per_worker / decoded, best[0] / tool_best))


def jpeg_batch(arguments):
    width, height = (int(side) for side in arguments.size.lower().split("x"))
    inputs = make_inputs(arguments, os.path.join(arguments.work, "inputs"), arguments.count, width, height, "jpeg")
    count, jobs, work = len(inputs), arguments.jobs, arguments.work
    level, quality = str(arguments.level), str(arguments.quality)
    out = os.path.join(work, "out")
    log = os.path.join(work, "stderr.txt")
    workers = min(jobs, count)
    have_pillow = True
    try:
        import PIL  # noqa: F401
    except ImportError:
        have_pillow = False
        print("batch_bench: Pillow is not installed for %s: its pool is left out (apt-get install python3-pil)"
              % sys.executable)
    have_convert = os.access(arguments.convert, os.X_OK)
    roads = {name: [] for name in ("tool", "identity", "floor", "copy", "pillow", "vips", "convert")}
    for _ in range(arguments.rounds):
        roads["tool"].append(run_process([arguments.tool, "enhance", "--level", level, "--quality", quality,
                                          "-j", str(jobs), "--out-dir", out] + inputs, out, count, log))
        if arguments.floor:
            tool_out = out + "-tool"
            shutil.rmtree(tool_out, ignore_errors=True)
            os.rename(out, tool_out)
            roads["floor"].append(run_process([arguments.floor, str(jobs), level, quality, out] + inputs,
                                              out, count, log))
            same = all(filecmp.cmp(os.path.join(out, name), os.path.join(tool_out, name), shallow=False)
                       for name in os.listdir(tool_out))
            if not same:
                sys.exit("batch_bench: the floor's bytes are not the tool's")
            roads["copy"].append(run_process([arguments.floor, "--copy", str(jobs), level, quality, out] + inputs,
                                             out, count, log))
        roads["identity"].append(run_process([arguments.tool, "levels", "--quality", quality, "-j", str(jobs),
                                              "--out-dir", out] + inputs, out, count, log))
        if have_pillow:
            tasks = [(path, out, arguments.level * 0.1, arguments.quality) for path in inputs]
            roads["pillow"].append(run_pool(pillow_job, tasks, out, jobs, count))
        if arguments.vips_batch:
            roads["vips"].append(run_process([arguments.vips_batch, str(jobs), level, quality, out] + inputs,
                                             out, count, log))
        if have_convert:
            tasks = [(arguments.convert, path, out, arguments.level, arguments.quality) for path in inputs]
            roads["convert"].append(run_pool(convert_job, tasks, out, jobs, count))
    report("%d JPEGs of %d x %d (%.1f MPix), level %d, quality %d, %d jobs" % (
        count, width, height, width * height / 1e6, arguments.level, arguments.quality, jobs), [
        ("zuzuviz enhance -j %d" % jobs, roads["tool"], workers, False),
        ("zuzuviz levels (identity)", roads["identity"], workers, False),
        ("floor: TurboJPEG + plain stretch", roads["floor"], workers, False),
        ("TurboJPEG decode + encode alone", roads["copy"], workers, False),
        ("Pillow pool", roads["pillow"], workers, True),
        ("libvips (C API), %d at a time" % jobs, roads["vips"], workers, False),
        ("ImageMagick pool", roads["convert"], workers, True),
    ], width * height * 3, jobs)
    if roads["floor"]:
        print("  the floor's bytes are the tool's; tool / floor %.2f, tool / decode + encode %.2f" % (
            min(r[0] for r in roads["tool"]) / min(r[0] for r in roads["floor"]),
            min(r[0] for r in roads["tool"]) / min(r[0] for r in roads["copy"])))


def deflate_copies(arguments, inputs, folder):
    """The inputs written again with Deflate by the tool's identity levels,
    made once in `folder`."""
    names = [os.path.basename(path) for path in inputs]
    if not all(os.path.exists(os.path.join(folder, name)) for name in names):
        fresh_folder(folder)
        subprocess.run([arguments.tool, "levels", "--compression", "deflate", "-j", str(arguments.jobs),
                        "--out-dir", folder] + inputs, check=True, stderr=subprocess.DEVNULL)
    return [os.path.join(folder, name) for name in names]


def tiff_rounds(arguments, inputs, out, deflate):
    """The tool, libvips and ImageMagick on the TIFFs, writing them as they
    were (uncompressed or Deflate, each with the horizontal predictor where
    it writes one)."""
    count, jobs = len(inputs), arguments.jobs
    level = str(arguments.level)
    log = os.path.join(arguments.work, "stderr.txt")
    have_convert = os.access(arguments.convert, os.X_OK)
    roads = {name: [] for name in ("tool", "vips", "convert")}
    for _ in range(arguments.rounds):
        roads["tool"].append(run_process([arguments.tool, "enhance", "--level", level, "-j", str(jobs),
                                          "--out-dir", out] + inputs, out, count, log))
        if arguments.vips_batch:
            vips = [arguments.vips_batch] + (["--deflate"] if deflate else [])
            roads["vips"].append(run_process(vips + [str(jobs), level, "90", out] + inputs, out, count, log))
        if have_convert:
            # ImageMagick keeps the input's compression; for Deflate its
            # quality's tens are the zlib level: 6, libtiff's and the tool's.
            tasks = [(arguments.convert, path, out, arguments.level, 60 if deflate else 90) for path in inputs]
            roads["convert"].append(run_pool(convert_job, tasks, out, jobs, count))
    return roads


def tiff_batch(arguments):
    width, height = (int(side) for side in arguments.tiff_size.lower().split("x"))
    inputs = make_inputs(arguments, os.path.join(arguments.work, "inputs-tiff16"), arguments.tiff_count, width,
                         height, "tiff16")
    count, jobs, work = len(inputs), arguments.jobs, arguments.work
    out = os.path.join(work, "out-tiff16")
    workers = min(jobs, count)
    batches = [("uncompressed", inputs, False)]
    if arguments.tiff_deflate:
        batches.append(("Deflate", deflate_copies(arguments, inputs, os.path.join(work, "inputs-tiff16-deflate")),
                        True))
    for kind, files, deflate in batches:
        roads = tiff_rounds(arguments, files, out, deflate)
        report("%d %s 16-bit TIFFs of %d x %d (%s decoded each), level %d, %d jobs" % (
            count, kind, width, height, megabytes(width * height * 6), arguments.level, jobs), [
            ("zuzuviz enhance -j %d" % jobs, roads["tool"], workers, False),
            ("libvips (C API), %d at a time" % jobs, roads["vips"], workers, False),
            ("ImageMagick pool", roads["convert"], workers, True),
        ], width * height * 6, jobs)
        shutil.rmtree(out, ignore_errors=True)


def main():
    arguments = parse_arguments()
    if arguments.only != "tiff":
        jpeg_batch(arguments)
    if arguments.only != "jpeg":
        tiff_batch(arguments)


if __name__ == "__main__":
    main()
