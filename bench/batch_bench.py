#!/usr/bin/env python3
"""The tool on a batch of photo-sized JPEGs against a Pillow process pool.

  batch_bench.py --tool zuzuviz --pictures batch_pictures --work DIR
                 [--count 64] [--size 4000x3000] [--quality 90] [--level 5]
                 [--jobs N] [--rounds 3]

Makes COUNT photo-like JPEGs in DIR/inputs once (batch_pictures keeps what
is there), then, round after round in the same run, times

  zuzuviz enhance --level L --quality Q -j N --out-dir DIR/tool ...

against a pool of N Pillow processes that each open a picture, run
ImageOps.autocontrast(cutoff=L x 0.1) and save it at the same quality.
Prints each side's wall times, the ratio of the best ones, and the peak
memory per worker beside the size of one decoded picture.  A benchmark,
not a test: it checks only that every output was written.
"""
import argparse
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
    parser.add_argument("--count", type=int, default=64)
    parser.add_argument("--size", default="4000x3000")
    parser.add_argument("--quality", type=int, default=90)
    parser.add_argument("--level", type=int, default=5)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--rounds", type=int, default=3)
    return parser.parse_args()


def make_inputs(arguments, width, height):
    folder = os.path.join(arguments.work, "inputs")
    subprocess.run([arguments.pictures, folder, str(arguments.count), str(width), str(height),
                    str(arguments.quality)], check=True)
    names = sorted(name for name in os.listdir(folder) if name.startswith("batch-") and name.endswith(".jpg"))
    return [os.path.join(folder, name) for name in names[:arguments.count]]


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def run_tool(arguments, inputs):
    """Wall seconds and the process's peak resident set in bytes."""
    out = os.path.join(arguments.work, "tool")
    fresh_folder(out)
    command = [arguments.tool, "enhance", "--level", str(arguments.level), "--quality",
               str(arguments.quality), "-j", str(arguments.jobs), "--out-dir", out] + inputs
    start = time.perf_counter()
    with open(os.path.join(arguments.work, "tool-stderr.txt"), "w+b") as said:
        child = subprocess.Popen(command, stderr=said)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            said.seek(0)
            sys.stderr.write(said.read().decode(errors="replace"))
            sys.exit("batch_bench: the tool failed with status %d" % os.waitstatus_to_exitcode(status))
    if len(os.listdir(out)) != len(inputs):
        sys.exit("batch_bench: the tool wrote %d of %d outputs" % (len(os.listdir(out)), len(inputs)))
    return seconds, usage.ru_maxrss * 1024


def pillow_job(task):
    from PIL import Image, ImageOps
    path, out, cutoff, quality = task
    with Image.open(path) as picture:
        stretched = ImageOps.autocontrast(picture, cutoff=cutoff)
    stretched.save(os.path.join(out, os.path.basename(path)), quality=quality)
    return os.getpid(), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def run_pillow(arguments, inputs):
    """Wall seconds and the largest peak resident set of one worker, in bytes."""
    import multiprocessing
    out = os.path.join(arguments.work, "pillow")
    fresh_folder(out)
    tasks = [(path, out, arguments.level * 0.1, arguments.quality) for path in inputs]
    start = time.perf_counter()
    with multiprocessing.get_context("fork").Pool(arguments.jobs) as pool:
        peaks = dict(pool.imap_unordered(pillow_job, tasks))
    seconds = time.perf_counter() - start
    if len(os.listdir(out)) != len(inputs):
        sys.exit("batch_bench: Pillow wrote %d of %d outputs" % (len(os.listdir(out)), len(inputs)))
    return seconds, max(peaks.values())


def megabytes(count):
    return "%.0f MB" % (count / 1e6)


def main():
    arguments = parse_arguments()
    width, height = (int(side) for side in arguments.size.lower().split("x"))
    inputs = make_inputs(arguments, width, height)
    decoded = width * height * 3
    try:
        import PIL  # noqa: F401
        pillow = True
    except ImportError:
        pillow = False
        print("batch_bench: Pillow is not installed for %s: the Pillow pool is left out "
              "(Debian: apt-get install python3-pil)" % sys.executable)

    print("%d JPEGs of %d x %d (%.1f MPix, %s decoded each), level %d, quality %d, %d jobs"
          % (len(inputs), width, height, width * height / 1e6, megabytes(decoded), arguments.level,
             arguments.quality, arguments.jobs))
    tool_times, pillow_times = [], []
    tool_peak, pillow_peak = 0, 0
    for _ in range(arguments.rounds):
        seconds, peak = run_tool(arguments, inputs)
        tool_times.append(seconds)
        tool_peak = max(tool_peak, peak)
        if pillow:
            seconds, peak = run_pillow(arguments, inputs)
            pillow_times.append(seconds)
            pillow_peak = max(pillow_peak, peak)

    workers = min(arguments.jobs, len(inputs))
    per_worker = tool_peak / workers
    print("zuzuviz enhance -j %d:  %s s  (best %.2f s)" % (arguments.jobs, " ".join("%.2f" % t for t in tool_times),
                                                          min(tool_times)))
    print("  peak %s for the process, %s per worker = %.2f x one decoded picture"
          % (megabytes(tool_peak), megabytes(per_worker), per_worker / decoded))
    if pillow:
        print("Pillow pool of %d:      %s s  (best %.2f s)" % (arguments.jobs, " ".join("%.2f" % t for t in pillow_times),
                                                             min(pillow_times)))
        print("  peak %s per worker process = %.2f x one decoded picture"
              % (megabytes(pillow_peak), pillow_peak / decoded))
        print("ratio zuzuviz / Pillow (best times): %.2f" % (min(tool_times) / min(pillow_times)))


if __name__ == "__main__":
    main()
