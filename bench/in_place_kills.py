#!/usr/bin/env python3
"""SIGKILL during `zuzuviz invert --in-place`, many times over: what is left.

  in_place_kills.py --tool zuzuviz --work DIR [--count 2000] [--kills 100]
                    [--jobs 4] [--seed 1]

Makes COUNT tiny PNGs in DIR, then KILLS times starts

  zuzuviz invert -j JOBS --in-place DIR/*.png

and kills it with SIGKILL after a random moment of its run (the first run,
left to finish, tells how long a run takes).  After each kill it counts the
hidden names the tool's temporary files have (.NAME.N.zuzuviz-tmp) and checks
that every picture is still a whole PNG; a final run then shows what a later
run in the folder leaves.  A probe, not a test: it prints the counts.
"""
import argparse
import glob
import os
import random
import signal
import struct
import subprocess
import sys
import time
import zlib


def tiny_png(seed):
    """A 4x4 RGB PNG whose colours follow from `seed`."""
    rows = b"".join(b"\x00" + bytes((seed * 7 + x * 3 + y) % 256 for x in range(12)) for y in range(4))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def whole_png(path):
    with open(path, "rb") as file:
        data = file.read()
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")


def hidden_names(folder):
    return [name for name in os.listdir(folder) if name.startswith(".") and name.endswith(".zuzuviz-tmp")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--kills", type=int, default=100)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    arguments = parser.parse_args()
    random.seed(arguments.seed)

    os.makedirs(arguments.work, exist_ok=True)
    for stale in glob.glob(os.path.join(arguments.work, "*.png")) + [
            os.path.join(arguments.work, name) for name in hidden_names(arguments.work)]:
        os.remove(stale)
    pictures = [os.path.join(arguments.work, "p%05d.png" % i) for i in range(arguments.count)]
    for i, path in enumerate(pictures):
        with open(path, "wb") as file:
            file.write(tiny_png(i))
    command = [arguments.tool, "invert", "-j", str(arguments.jobs), "--in-place"] + pictures

    started = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run_time = time.monotonic() - started
    print("one whole run: %.3f s over %d files" % (run_time, arguments.count))

    kills_leaving_names = 0
    seen = set()
    broken = 0
    for _ in range(arguments.kills):
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0.0, run_time))
        process.send_signal(signal.SIGKILL)
        process.wait()
        there = set(hidden_names(arguments.work))
        if there - seen:
            kills_leaving_names += 1
        seen |= there
        broken += sum(1 for path in pictures if not whole_png(path))
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    left_at_end = hidden_names(arguments.work)

    print("kills: %d; %d of them left new hidden names, %d names in all" %
          (arguments.kills, kills_leaving_names, len(seen)))
    print("pictures not whole after a kill: %d" % broken)
    print("hidden names after a final run: %d %s" % (len(left_at_end), left_at_end[:5]))
    return 0 if broken == 0 and not left_at_end else 1


if __name__ == "__main__":
    sys.exit(main())
