"""The zuzuviz package's build backend (PEP 517), kept in the tree.

It builds the package's C++ with the project's own CMake files, from the
tree or from the sdist, which carries the C++ it needs under cpp/; no
earlier build of the project is needed.  Every dependency is the
system's: CMake, a C++17 compiler, pybind11 and the codecs' libraries
(Debian: scripts/install-deps python).

    pip install --no-build-isolation --no-index ./python
    python -m build --no-isolation --sdist python

config settings: build-dir=DIR keeps the CMake build there (later builds
then only rebuild what changed); build-type=Debug|Release|RelWithDebInfo.
An editable install is refused: see build_editable.
"""

import os
import sys
import tempfile

from .archives import write_sdist, write_wheel
from .cmake_build import build_module
from .project import BuildError, Project

__all__ = ["build_editable", "build_sdist", "build_wheel", "get_requires_for_build_editable",
           "get_requires_for_build_sdist", "get_requires_for_build_wheel"]

_BUILD_TYPES = ("Debug", "Release", "RelWithDebInfo", "MinSizeRel")


def _fail(error):
    # One clear line at the end of pip's output, without the backend's traceback.
    print(f"zuzuviz build: {error}", file=sys.stderr)
    raise SystemExit(1)


def _setting(config_settings, key, default=None):
    value = (config_settings or {}).get(key, default)
    if isinstance(value, list):  # given more than once: the last one counts
        value = value[-1]
    return value


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    try:
        project = Project(os.getcwd())
        build_type = _setting(config_settings, "build-type", "Release")
        if build_type not in _BUILD_TYPES:
            raise BuildError(f"build-type must be one of {', '.join(_BUILD_TYPES)}, not {build_type!r}")
        kept = _setting(config_settings, "build-dir")
        with tempfile.TemporaryDirectory(prefix="zuzuviz-build-") as scratch:
            build_dir = os.path.abspath(kept) if kept else os.path.join(scratch, "cmake")
            staging = os.path.join(scratch, "wheel")
            build_module(project, build_dir, staging, build_type)
            return write_wheel(project, staging, wheel_directory)
    except BuildError as error:
        _fail(error)


def build_sdist(sdist_directory, config_settings=None):
    try:
        return write_sdist(Project(os.getcwd()), sdist_directory)
    except BuildError as error:
        _fail(error)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    # An editable install would have to rebuild the C++ module on import or
    # leave it stale; the tree's own build already gives a working copy.
    _fail("an editable install (pip install -e) is not offered: the C++ module is built with the rest of "
          "the project by CMake. Install the package (pip install --no-build-isolation --no-index ./python) "
          "again after a change, or work in the tree: make, then PYTHONPATH=build/python/site")
