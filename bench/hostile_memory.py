#!/usr/bin/env python3
"""Peak memory and time of small hostile files, the tool beside Pillow and
ImageMagick, in one run.

  hostile_memory.py --tool zuzuviz [--folder DIR] [--raised] [--limit-gb 6]

Writes the files of bench/hostile_files.py into DIR (default: a temporary
folder), then runs each through

  zuzuviz stats FILE                    (and enhance FILE -o OUT.png)
  Pillow: Image.open(FILE).load()       (its default bomb limit)
  ImageMagick: convert FILE null:       (Debian's policy)

and prints each one's outcome (ok, or the first words of its refusal), its
peak resident size and its wall time.  With --raised it also runs the tool
with --max-pixels 2^32 on pictures of about 1 GB, beside the bytes the
decoded picture needs, whose ratio the issue bounds at 1.2.  Every process
runs under an address-space limit of --limit-gb, so that a regression
cannot take the machine.  A benchmark, not a test: it fails on nothing.
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import hostile_files  # noqa: E402

PYTHON = "/usr/bin/python3"  # Debian's, with Pillow
PILLOW = "from PIL import Image; import sys; Image.open(sys.argv[1]).load()"


def run(command, limit_bytes, timeout=60):
    """(outcome, peak MB, seconds) of one process, its own peak from wait4."""

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))

    with tempfile.TemporaryFile() as error:
        start = time.monotonic()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=error, preexec_fn=limit)
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            seconds = time.monotonic() - start
            if pid == process.pid:
                break
            if seconds > timeout:
                process.kill()
                os.wait4(process.pid, 0)
                return "timed out", 0.0, seconds
            time.sleep(0.005)
        process.returncode = os.waitstatus_to_exitcode(status)
        error.seek(0)
        return outcome(process.returncode, error.read()), usage.ru_maxrss / 1024.0, seconds


def outcome(code, error):
    if code == 0:
        return "ok"
    lines = [line for line in error.decode(errors="replace").splitlines() if line.strip()]
    # The tool and ImageMagick say why first; Python ends with the exception.
    text = (lines[-1] if "Traceback" in lines[0] else lines[0]) if lines else "exit %d" % code
    for prefix in ("zuzuviz: ", "convert-im6.q16: ", "PIL.Image."):
        text = text.split(prefix, 1)[-1]
    text = text.split(": ", 1)[-1] if text.startswith("/") else text
    return text[:72]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--folder")
    parser.add_argument("--raised", action="store_true")
    parser.add_argument("--limit-gb", type=float, default=6.0)
    arguments = parser.parse_args()
    folder = arguments.folder or tempfile.mkdtemp(prefix="zuzuviz-hostile-")
    os.makedirs(folder, exist_ok=True)
    hostile_files.main(["hostile_files.py", folder])
    limit = int(arguments.limit_gb * (1 << 30))
    out = os.path.join(folder, "out.png")
    convert = shutil.which("convert-im6.q16") or "/usr/bin/convert"

    print("%-32s %5s  %-10s %8s %7s  %s" % ("file", "bytes", "who", "peak MB", "seconds", "outcome"))
    for name in sorted(hostile_files.DEFAULT_SET):
        path = os.path.join(folder, name)
        size = os.path.getsize(path)
        sides = [
            ("stats", [arguments.tool, "stats", path]),
            ("enhance", [arguments.tool, "enhance", path, "-o", out, "--force"]),
            ("Pillow", [PYTHON, "-c", PILLOW, path]),
            ("ImageMagick", [convert, path, "null:"]),
        ]
        for who, command in sides:
            result, peak, seconds = run(command, limit)
            print("%-32s %5d  %-10s %8.1f %7.2f  %s" % (name, size, who, peak, seconds, result))
        sys.stdout.flush()

    if arguments.raised:
        # Pictures of about 1 GB, read with the limit raised: the tool's
        # peak beside what the decoded picture needs.
        raised = [("rle8-end-of-picture-16384.bmp", hostile_files.rle8_end_of_picture(16384), 2),
                  ("vp8l-solid-16383.webp", hostile_files.vp8l_solid(16383, 16383), 3)]
        print()
        print("%-32s %10s %8s %7s %6s  %s" % ("raised --max-pixels 2^32", "picture MB", "peak MB", "seconds",
                                             "ratio", "outcome"))
        for name, data, channels in raised:
            path = os.path.join(folder, "raised-" + name)
            with open(path, "wb") as handle:
                handle.write(data)
            side = 16384 if name.startswith("rle") else 16383
            picture_mb = side * side * channels / float(1 << 20)
            result, peak, seconds = run([arguments.tool, "stats", "--max-pixels", str(1 << 32), path], limit)
            print("%-32s %10.1f %8.1f %7.2f %6.2f  %s" % (name, picture_mb, peak, seconds, peak / picture_mb,
                                                          result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
