"""The package as a whole: its one version, its types and texts, its metadata, and what its module links."""

import email.parser
import glob
import inspect
import os
import pathlib
import subprocess
import sys

import pytest

import zuzuviz
import zuzuviz.batch
from conftest import HEIF_LIBRARIES, JXL_LIBRARIES, RAW_LIBRARIES, needed_libraries, unwanted_libraries

PACKAGE = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(PACKAGE / "build_backend"))
from zuzuviz_build.project import BuildError, Project, read_version  # noqa: E402


def test_the_version_is_the_projects():
    if not os.environ.get("ZUZUVIZ_VERSION"):
        pytest.skip("ZUZUVIZ_VERSION (the project's version) is not set; make test sets it")
    assert zuzuviz.__version__ == os.environ["ZUZUVIZ_VERSION"]
    assert Project(PACKAGE).version == zuzuviz.__version__


@pytest.mark.parametrize("cmake, version", [
    ("project(zuzuviz VERSION 1.2.3 DESCRIPTION \"x\"\n        LANGUAGES C CXX)", "1.2.3"),
    ("cmake_minimum_required(VERSION 3.16)\nproject(zuzuviz\n  DESCRIPTION \"x\"\n  VERSION 2.0.1)", "2.0.1"),
    ("project(helper VERSION 9.9)\nproject(zuzuviz VERSION \"3.4.5\" LANGUAGES CXX)", "3.4.5"),
    ("project(zuzuviz LANGUAGES C CXX)", "names no VERSION"),
    ("# project(zuzuviz VERSION 1.0.0)\nadd_library(x)", "no project\\(zuzuviz"),
])
def test_the_version_is_read_off_the_project_call(tmp_path, cmake, version):
    (tmp_path / "CMakeLists.txt").write_text(cmake)
    if version[0].isdigit():
        assert read_version(tmp_path / "CMakeLists.txt") == version
    else:
        with pytest.raises(BuildError, match=version):
            read_version(tmp_path / "CMakeLists.txt")


def test_the_metadata_says_what_pip_and_indexes_read():
    project = Project(PACKAGE)
    fields = email.parser.Parser().parsestr(project.metadata())
    assert (fields["Name"], fields["Version"], fields["Metadata-Version"]) == ("zuzuviz", project.version, "2.1")
    assert fields["Requires-Python"] and fields["License"] and "Typing :: Typed" in fields.get_all("Classifier")
    assert "numpy" in fields.get_all("Requires-Dist")
    assert 'dask; extra == "batch"' in fields.get_all("Requires-Dist") and fields["Provides-Extra"] == "batch"
    assert fields.get_payload().startswith("# zuzuviz for Python")


def test_stubs_and_annotations_agree_with_the_code(tmp_path):
    site = pathlib.Path(zuzuviz.__file__).parent.parent
    # pybind11's classes have a metaclass of their own, which stubs do not name.
    allowed = tmp_path / "allowed.txt"
    allowed.write_text("".join(f"zuzuviz._core.{name}\n" for name in
                               ("Curves", "EncoderSettings", "FileWork", "Histogram", "Mode", "Options", "WhiteBalance")))
    environment = dict(os.environ, MYPY_CACHE_DIR=str(tmp_path / "cache"))
    stubs = subprocess.run([sys.executable, "-m", "mypy.stubtest", "zuzuviz._core", "--allowlist", str(allowed)],
                           cwd=site, env=environment, capture_output=True, text=True)
    assert stubs.returncode == 0, stubs.stdout[-3000:]

    package = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--allow-untyped-calls", "-p", "zuzuviz"],
                             cwd=site, env=environment, capture_output=True, text=True)
    assert package.returncode == 0, package.stdout[-3000:]

    # A caller's mistake shows in a caller's checks.
    user = tmp_path / "user.py"
    user.write_text("import numpy as np\nimport zuzuviz\n"
                    "a = np.zeros((4, 4, 3), np.uint8)\n"
                    "good = zuzuviz.enhance(a, level=5) + zuzuviz.read(b'')[0]\n"
                    "bad = zuzuviz.enhance(a, level='5')\n"
                    "black: int = zuzuviz.analyse(a).black[0]\n")
    checked = subprocess.run([sys.executable, "-m", "mypy", str(user)], cwd=site, env=environment,
                             capture_output=True, text=True)
    errors = [line for line in checked.stdout.splitlines() if ": error:" in line]
    assert len(errors) == 1 and "user.py:5:" in errors[0] and '"level"' in errors[0], checked.stdout


PUBLIC_CALLS = [getattr(zuzuviz, name) for name in zuzuviz.__all__ if inspect.isfunction(getattr(zuzuviz, name))]


@pytest.mark.parametrize("call", PUBLIC_CALLS + [zuzuviz.batch.enhance_files, zuzuviz.Options])
def test_every_keyword_is_described(call):
    doc = inspect.getdoc(call) or ""
    described = [p for p in inspect.signature(call).parameters if p not in ("a", "options")]
    assert [p for p in described if p not in doc] == []


def test_the_module_links_only_what_it_uses():
    [module] = glob.glob(os.path.join(os.path.dirname(zuzuviz._core.__file__), "_core*.so"))
    assert unwanted_libraries(needed_libraries(module)) == [], "add a new codec's library to conftest.py"


# The libraries of the process's maps before anything is read, after an
# AVIF and after a JPEG XL.
LOADED = r"""
import numpy as np
import zuzuviz
def maps():
    with open("/proc/self/maps") as f:
        return " ".join(sorted({line.split()[-1] for line in f if ".so" in line}))
print(maps())
ramp = np.dstack([np.tile(np.arange(60, 180, dtype=np.uint8), (8, 1))] * 3)
assert zuzuviz.read(zuzuviz.encode(ramp, "avif"))[1]["format"] == "avif"
print(maps())
assert zuzuviz.read(zuzuviz.encode(ramp, "jxl"))[1]["format"] == "jxl"
print(maps())
"""


def test_heavy_codecs_load_only_when_their_files_are_met():
    imported, avif, jxl = subprocess.run([sys.executable, "-c", LOADED], check=True, capture_output=True,
                                         text=True).stdout.splitlines()
    for family in (HEIF_LIBRARIES, JXL_LIBRARIES, RAW_LIBRARIES):
        assert not family.search(imported), imported
    assert HEIF_LIBRARIES.search(avif) and not JXL_LIBRARIES.search(avif) and not RAW_LIBRARIES.search(avif), avif
    assert JXL_LIBRARIES.search(jxl) and not RAW_LIBRARIES.search(jxl), jxl
