#!/usr/bin/env python3
"""make bench-codecs: our HEIF, AVIF, JPEG XL and raw decoders against
libheif's heif-convert, libjxl's djxl and LibRaw's dcraw_emu on the same
files, side by side in one run: the median wall time of whole runs (start,
read, decode; the peers also write their cheapest output, PPM or Y4M, to a
scratch file), and their ratio."""
import argparse
import os
import statistics
import subprocess
import sys
import time


def wall(command, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True, help="the codec_bench program")
    parser.add_argument("--work", required=True, help="folder for the files, kept between runs")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    if not os.path.exists(os.path.join(args.work, "shot.dng")):
        print("writing the files once (HEIC and AVIF encoding take a while) ...", flush=True)
        subprocess.run([args.bench, "write", args.work], check=True)
    scratch = os.path.join(args.work, "peer-output")
    cases = [
        ("photo.heic", "heif-convert", ["heif-convert", "--quiet", "{file}", scratch + ".y4m"]),
        ("photo.avif", "heif-convert", ["heif-convert", "--quiet", "{file}", scratch + ".y4m"]),
        ("photo.jxl", "djxl", ["djxl", "{file}", scratch + ".ppm", "--quiet"]),
        ("photo16.jxl", "djxl", ["djxl", "{file}", scratch + ".ppm", "--quiet"]),
        ("shot.dng", "dcraw_emu -w -o 1 -6 -g 2.4 12.92", ["dcraw_emu", "-w", "-o", "1", "-6", "-g", "2.4", "12.92",
                                                           "-Z", scratch + ".ppm", "{file}"]),
    ]
    print(f"{'file':<12} {'ours (s)':>9} {'peer (s)':>9} {'ratio':>6}  peer")
    worst = 0.0
    for name, label, peer in cases:
        path = os.path.join(args.work, name)
        ours = [args.bench, "decode", path]
        theirs = [part.replace("{file}", path) for part in peer]
        wall(ours, 1)  # warm the page cache
        wall(theirs, 1)
        a = wall(ours, args.runs)
        b = wall(theirs, args.runs)
        worst = max(worst, a / b)
        print(f"{name:<12} {a:9.3f} {b:9.3f} {a / b:6.2f}  {label}", flush=True)
    print(f"worst ratio {worst:.2f} (the goal: at most 1.20)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
