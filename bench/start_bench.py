#!/usr/bin/env python3
"""Start-up of the tool against ImageMagick's convert, in one run.

  start_bench.py --tool zuzuviz --pictures batch_pictures --work DIR
                 [--convert convert] [--runs 200]

Times, run after run in turn so that both sides see the same machine:

  zuzuviz --version                  against  convert -version
  zuzuviz invert small.png -o ...    against  convert small.png -negate ...
  zuzuviz --help

on a 320 x 240 PNG made once in DIR, and prints each command's best and
median wall time, their ratio, the shared objects it loaded, which of them
draw (X11, xcb, Cairo, Pango, HarfBuzz, fontconfig, FreeType) or serve
(OpenSSL), and the relocations and cycles the dynamic loader reports.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

DRAWING = re.compile(r"lib(X11|xcb|Xext|Xrender|cairo|pango|harfbuzz|fontconfig|freetype|pixman)[-.]")
SERVING = re.compile(r"lib(ssl|crypto)[.]")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--pictures", required=True, help="the batch_pictures program")
    parser.add_argument("--work", required=True)
    parser.add_argument("--convert", default=shutil.which("convert-im6.q16") or "/usr/bin/convert")
    parser.add_argument("--runs", type=int, default=200)
    return parser.parse_args()


def once(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def loaded(command):
    """The objects the loader started, and its share of start-up."""
    environment = dict(os.environ, LD_DEBUG="libs,statistics")
    said = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment,
                          check=True).stderr.decode(errors="replace")
    objects = sorted(set(re.findall(r"calling init: (\S+)", said)))
    cycles = re.search(r"total startup time in dynamic loader: (\d+) cycles", said)
    relocations = re.search(r"final number of relocations: (\d+)", said)
    return objects, int(cycles.group(1)) if cycles else 0, int(relocations.group(1)) if relocations else 0


def main():
    arguments = parse_arguments()
    os.makedirs(arguments.work, exist_ok=True)
    small = os.path.join(arguments.work, "small.png")
    out_tool = os.path.join(arguments.work, "small-tool.png")
    out_convert = os.path.join(arguments.work, "small-convert.png")
    if not os.path.exists(small):
        subprocess.run([arguments.pictures, arguments.work, "1", "320", "240", "90"], check=True)
        subprocess.run([arguments.tool, "resample", "320x240", os.path.join(arguments.work, "batch-00.jpg"),
                        "-o", small], stdout=subprocess.DEVNULL, check=True)
    have_convert = os.access(arguments.convert, os.X_OK)
    if not have_convert:
        print("start_bench: no ImageMagick convert at %s: its lines are left out" % arguments.convert)
    pairs = [
        ("--version", [arguments.tool, "--version"], [arguments.convert, "-version"]),
        ("invert a 320 x 240 PNG", [arguments.tool, "invert", "--force", small, "-o", out_tool],
         [arguments.convert, small, "-negate", out_convert]),
        ("--help", [arguments.tool, "--help"], None),
    ]
    times = {label: ([], []) for label, _, _ in pairs}
    for label, ours, theirs in pairs:  # warm the page cache
        once(ours)
        if theirs and have_convert:
            once(theirs)
    for _ in range(arguments.runs):
        for label, ours, theirs in pairs:
            times[label][0].append(once(ours))
            if theirs and have_convert:
                times[label][1].append(once(theirs))
    print("start-up, %d runs each in turn (ms: best / median)" % arguments.runs)
    print("  %-26s %17s %17s %8s" % ("", "zuzuviz", "convert", "ratio"))
    for label, _, _ in pairs:
        ours, theirs = times[label]
        cell = lambda values: "%6.2f / %6.2f" % (1e3 * min(values), 1e3 * statistics.median(values)) if values else ""
        ratio = "%.2f" % (statistics.median(ours) / statistics.median(theirs)) if theirs else ""
        print("  %-26s %17s %17s %8s" % (label, cell(ours), cell(theirs), ratio))
    print("shared objects started by the loader")
    for label, ours, theirs in pairs:
        for name, command in (("zuzuviz", ours), ("convert", theirs)):
            if command is None or (name == "convert" and not have_convert):
                continue
            objects, cycles, relocations = loaded(command)
            drawing = sorted({os.path.basename(o) for o in objects if DRAWING.search(os.path.basename(o))})
            serving = sorted({os.path.basename(o) for o in objects if SERVING.search(os.path.basename(o))})
            print("  %-8s %-24s %3d objects, %6d relocations, loader %5.2f Mcycles; drawing: %s; TLS: %s" % (
                name, label, len(objects), relocations, cycles / 1e6, len(drawing) or "none",
                " ".join(serving) or "none"))


if __name__ == "__main__":
    sys.exit(main())
