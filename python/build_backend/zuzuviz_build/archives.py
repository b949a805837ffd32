"""Wheels and sdists written byte for byte the same from the same files.

Entries go in sorted order with one time stamp (SOURCE_DATE_EPOCH, else
1980-01-01, the earliest a zip can hold) and plain permissions.
"""

import base64
import gzip
import hashlib
import io
import os
import stat
import subprocess
import sys
import sysconfig
import tarfile
import time
import zipfile

from .project import LICENSE_FILE, SDIST_TREE, TREE_PARTS, BuildError

_EARLIEST_ZIP_TIME = 315532800  # 1980-01-01


def _timestamp():
    return max(int(os.environ.get("SOURCE_DATE_EPOCH", _EARLIEST_ZIP_TIME)), _EARLIEST_ZIP_TIME)


def wheel_tag():
    """The tag of a wheel holding a module built for this interpreter: cp311-cp311-linux_x86_64."""
    if sys.implementation.name != "cpython":
        raise BuildError(f"the module is built for CPython, not {sys.implementation.name}")
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    soabi = sysconfig.get_config_var("SOABI") or ""
    abi = "cp" + soabi.split("-")[1] if soabi.startswith("cpython-") else python
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{python}-{abi}-{platform}"


def _files_under(folder):
    found = []
    for directory, folders, files in os.walk(folder):
        folders[:] = sorted(f for f in folders if f != "__pycache__")
        found += [os.path.relpath(os.path.join(directory, f), folder) for f in files if not f.endswith(".pyc")]
    return sorted(found)


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return f"{name},sha256={digest},{len(data)}"


def write_wheel(project, staging_dir, wheel_directory):
    """The wheel of the files installed in staging_dir, with its .dist-info; returns its file name."""
    tag = wheel_tag()
    name = f"{project.distribution}-{tag}.whl"
    info = f"{project.distribution}.dist-info"
    entries = []
    for relative in _files_under(staging_dir):
        path = os.path.join(staging_dir, relative)
        with open(path, "rb") as file:
            entries.append((relative.replace(os.sep, "/"), file.read(), os.stat(path).st_mode & 0o111 != 0))
    with open(project.license_path, "rb") as file:
        entries.append((f"{info}/{LICENSE_FILE}", file.read(), False))
    entries.append((f"{info}/METADATA", project.metadata().encode("utf-8"), False))
    wheel = f"Wheel-Version: 1.0\nGenerator: zuzuviz_build\nRoot-Is-Purelib: false\nTag: {tag}\n"
    entries.append((f"{info}/WHEEL", wheel.encode("utf-8"), False))
    record = "".join(_record_line(n, d) + "\n" for n, d, _ in entries) + f"{info}/RECORD,,\n"
    entries.append((f"{info}/RECORD", record.encode("utf-8"), False))

    stamp = time.gmtime(_timestamp())[:6]
    target = os.path.join(wheel_directory, name)
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
        for entry, data, executable in entries:
            member = zipfile.ZipInfo(entry, stamp)
            member.external_attr = (stat.S_IFREG | (0o755 if executable else 0o644)) << 16
            member.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(member, data)
    return name


def _listed_files(folder):
    """The files of a folder that git keeps or would keep (ignored ones left out); all of them outside git."""
    try:
        listed = subprocess.run(["git", "-C", folder, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                check=True, capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return _files_under(folder)
    names = [n for n in listed.decode("utf-8").split("\0") if n]
    return sorted(n for n in names if os.path.isfile(os.path.join(folder, n)))


def _sdist_members(project):
    """(path in the archive, path on disk): the package's folder and the licence, then the C++ tree under cpp/."""
    members = [(relative, os.path.join(project.root, relative)) for relative in _listed_files(project.root)
               if not relative.startswith(SDIST_TREE + "/") and relative != LICENSE_FILE]
    members.append((LICENSE_FILE, project.license_path))
    tree_files = set(_listed_files(project.tree))
    for part in TREE_PARTS:
        chosen = [f for f in tree_files if f == part or f.startswith(part + "/")]
        if not chosen:
            raise BuildError(f"the C++ tree at {project.tree} has no {part}")
        members += [(f"{SDIST_TREE}/{f}", os.path.join(project.tree, f)) for f in chosen]
    return sorted(members)


def write_sdist(project, sdist_directory):
    """The sdist: PKG-INFO, the package's folder and the C++ it builds; returns its file name."""
    top = project.distribution
    name = f"{top}.tar.gz"
    stamp = _timestamp()

    def member(path, size, executable):
        entry = tarfile.TarInfo(f"{top}/{path}")
        entry.size, entry.mtime, entry.mode = size, stamp, 0o755 if executable else 0o644
        entry.uid = entry.gid = 0
        entry.uname = entry.gname = ""
        return entry

    target = os.path.join(sdist_directory, name)
    # gzip without the file's name and time in its header, for the same bytes each time.
    with open(target, "wb") as raw, gzip.GzipFile(fileobj=raw, mode="wb", filename="", mtime=stamp) as packed:
        with tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as archive:
            info = project.metadata().encode("utf-8")
            archive.addfile(member("PKG-INFO", len(info), False), io.BytesIO(info))
            for inside, path in _sdist_members(project):
                with open(path, "rb") as file:
                    data = file.read()
                archive.addfile(member(inside, len(data), os.stat(path).st_mode & 0o111 != 0), io.BytesIO(data))
    return name
