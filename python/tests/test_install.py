"""The package installed as a user installs it, each road a clean build of its C++.

From the tree: pip install ./python into a venv that sees the system's
numpy, offline; an editable install refused in words.  From the sdist:
python -m build makes it, a wheel is built from it and installed into
another venv.  Each installed package is imported from outside the tree
and made to read, enhance and encode a picture.
"""

import os
import pathlib
import subprocess
import sys
import tarfile

import pytest

from conftest import needed_libraries, unwanted_libraries

PACKAGE = pathlib.Path(__file__).resolve().parents[1]

# What the installed package must do, run by the venv's Python outside the tree.
SMOKE = r"""
import importlib.metadata, os, pathlib, sys
import numpy as np
import zuzuviz
version = os.environ["ZUZUVIZ_VERSION"]
assert zuzuviz.__version__ == version == importlib.metadata.version("zuzuviz"), zuzuviz.__version__
folder = pathlib.Path(zuzuviz.__file__).parent
assert (folder / "py.typed").is_file() and (folder / "_core.pyi").is_file(), sorted(os.listdir(folder))
assert "LICENSE" in [p.name for p in importlib.metadata.files("zuzuviz")]
ramp = np.tile(np.arange(60, 180, dtype=np.uint8), (8, 1))
picture, info = zuzuviz.read(zuzuviz.encode(np.dstack([ramp] * 3), "png"))
assert info["format"] == "png"
assert zuzuviz.enhance(picture, level=1).min() == 0
# HEIF, AVIF and JPEG XL come from the format modules the wheel holds beside the extension.
for format in ("avif", "jxl"):
    assert zuzuviz.read(zuzuviz.encode(np.dstack([ramp] * 3), format))[1]["format"] == format
print(zuzuviz._core.__file__)
"""


def environment():
    settings = dict(os.environ)
    settings.pop("PYTHONPATH", None)  # the tree's build must not stand in for the installed package
    settings.setdefault("ZUZUVIZ_VERSION", "")
    return settings


def run(*command, cwd=None, check=True):
    done = subprocess.run([str(c) for c in command], cwd=cwd, env=environment(), capture_output=True, text=True)
    if check and done.returncode != 0:
        pytest.fail(f"{' '.join(map(str, command))} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    return done


def new_venv(folder):
    run(sys.executable, "-m", "venv", "--system-site-packages", folder)
    return folder / "bin" / "python"


def check_installed(python, scratch):
    """The smoke script passes, and the module installed links nothing it does not need."""
    if not os.environ.get("ZUZUVIZ_VERSION"):
        pytest.skip("ZUZUVIZ_VERSION (the project's version) is not set; make test sets it")
    module = run(python, "-c", SMOKE, cwd=scratch).stdout.strip()
    assert unwanted_libraries(needed_libraries(module)) == []


def untracked(folder):
    return run("git", "-C", folder, "status", "--porcelain", "--untracked-files=all", ".", check=False).stdout


def test_from_tree_with_pip_and_no_editable(tmp_path):
    before = untracked(PACKAGE)
    python = new_venv(tmp_path / "venv")
    run(python, "-m", "pip", "install", "--no-build-isolation", "--no-index", PACKAGE, cwd=tmp_path)
    check_installed(python, tmp_path)
    # The build happened outside the tree: nothing new in it.
    assert untracked(PACKAGE) == before

    refused = run(python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "-e", PACKAGE,
                  cwd=tmp_path, check=False)
    assert refused.returncode != 0
    assert "an editable install (pip install -e) is not offered" in refused.stdout + refused.stderr


def test_from_sdist_through_a_wheel_into_another_venv(tmp_path):
    sdists = tmp_path / "sdist"
    run(sys.executable, "-m", "build", "--no-isolation", "--sdist", "--outdir", sdists, PACKAGE, cwd=tmp_path)
    [sdist] = list(sdists.iterdir())
    with tarfile.open(sdist) as archive:
        names = archive.getnames()
        archive.extractall(tmp_path / "unpacked")
    top = sdist.name[:-len(".tar.gz")]
    for needed in ("PKG-INFO", "pyproject.toml", "LICENSE", "src/module.cpp", "cpp/CMakeLists.txt", "cpp/files/files.h",
                   "cpp/toolbox/CMakeLists.txt", "cpp/include/zuzuviz/toolbox.h"):
        assert f"{top}/{needed}" in names
    # The C++ it builds, and nothing above the libraries it links.
    assert not [n for n in names if n.startswith((f"{top}/cpp/cli/", f"{top}/cpp/tests/", f"{top}/cpp/web/"))]

    # The same files make the same bytes.
    run(sys.executable, "-m", "build", "--no-isolation", "--sdist", "--outdir", tmp_path / "again", PACKAGE,
        cwd=tmp_path)
    assert (tmp_path / "again" / sdist.name).read_bytes() == sdist.read_bytes()

    wheels = tmp_path / "wheels"
    run(sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", wheels, tmp_path / "unpacked" / top,
        cwd=tmp_path)
    [wheel] = list(wheels.iterdir())
    python = new_venv(tmp_path / "venv")
    run(python, "-m", "pip", "install", "--no-index", "--no-deps", wheel, cwd=tmp_path)
    check_installed(python, tmp_path)
