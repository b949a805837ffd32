"""The package's C++ built by the project's own CMake files, and installed for a wheel.

The tree is configured with the tool, the tests, the examples and the
benchmarks off, so that only the toolbox, the codecs, the file layer and
the module are built, against the Python running the build.  Warnings do
not stop a user's build (the project's own build treats them as errors).
"""

import os
import shutil
import subprocess
import sys

from .project import BuildError


def _cmake():
    cmake = shutil.which("cmake")
    if cmake is None:
        raise BuildError("cmake is not installed (Debian: apt-get install cmake, or scripts/install-deps python)")
    return cmake


def _run(command):
    print("+", " ".join(command), flush=True)
    try:
        subprocess.run(command, check=True)
    except subprocess.CalledProcessError as error:
        raise BuildError(f"{os.path.basename(command[0])} failed (exit status {error.returncode}); "
                         "its output is above") from None


def _pybind11_arguments():
    """Where the pybind11 of this Python keeps its CMake files, when it is importable."""
    try:
        import pybind11
    except ImportError:
        return []  # CMake's own search finds Debian's /usr/lib/cmake/pybind11
    return [f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"]


def build_module(project, build_dir, staging_dir, build_type="Release"):
    """Configures and builds the module in build_dir, and installs the package's files into staging_dir."""
    cmake = _cmake()
    _run([cmake, "-S", project.tree, "-B", build_dir, f"-DCMAKE_BUILD_TYPE={build_type}",
          "-DZUZUVIZ_BUILD_CLI=OFF", "-DZUZUVIZ_BUILD_TESTS=OFF", "-DZUZUVIZ_BUILD_EXAMPLES=OFF",
          "-DZUZUVIZ_BUILD_BENCH=OFF", "-DZUZUVIZ_BUILD_FUZZ=OFF", "-DZUZUVIZ_BUILD_PYTHON=ON",
          "-DZUZUVIZ_WERROR=OFF", f"-DZUZUVIZ_PYTHON_SOURCE_DIR={project.root}",
          f"-DPython_EXECUTABLE={sys.executable}", *_pybind11_arguments()])
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
    _run([cmake, "--build", build_dir, "--target", "zuzuviz_python_module", "--parallel", jobs])
    _run([cmake, "--install", build_dir, "--component", "python", "--prefix", staging_dir, "--strip"])
