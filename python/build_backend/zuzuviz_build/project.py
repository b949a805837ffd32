"""What the package is: its folder, the C++ tree it builds, its version and its metadata.

The version is the project's one version, the VERSION of project(zuzuviz
...) in the tree's top CMakeLists.txt; everything else comes from
pyproject.toml's [project] table, as core metadata 2.1 writes it.
"""

import os
import re

try:
    import tomllib
except ImportError:  # Python before 3.11
    try:
        import tomli as tomllib
    except ImportError:
        tomllib = None

# The folders and files of the tree the package's build needs: the
# libraries below the tool, their CMake files and headers, and the files
# the top CMakeLists.txt reads or installs.  The sdist carries these under
# cpp/.
TREE_PARTS = ("CMakeLists.txt", "CHANGELOG.md", "README.md", "LICENSE", "cmake", "include", "platform", "dib",
              "image", "tone", "exports", "toolbox", "codecs", "files")
SDIST_TREE = "cpp"
# The project's licence, which wheels carry in their .dist-info and sdists at their top.
LICENSE_FILE = "LICENSE"

# The [project] keys this backend turns into metadata; another key is an
# error rather than something that silently goes missing.
_KNOWN_KEYS = {"name", "version", "dynamic", "description", "readme", "requires-python", "license", "authors",
               "maintainers", "keywords", "classifiers", "urls", "dependencies", "optional-dependencies"}


class BuildError(Exception):
    """A failure to build the package, said in one sentence for the person running pip."""


def _is_tree(folder):
    top = os.path.join(folder, "CMakeLists.txt")
    return os.path.isfile(top) and os.path.isdir(os.path.join(folder, "files"))


class Project:
    """The package in `root` (the folder of pyproject.toml): in the project's tree or an unpacked sdist."""

    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.table = self._read_pyproject()
        self.name = self.table["name"]
        self.tree = self._find_tree()
        self.version = read_version(os.path.join(self.tree, "CMakeLists.txt"))

    @property
    def from_sdist(self):
        return os.path.normpath(self.tree) == os.path.join(self.root, SDIST_TREE)

    @property
    def distribution(self):
        """The name and version as file names spell them: zuzuviz-1.0.0."""
        return f"{re.sub(r'[-_.]+', '_', self.name).lower()}-{self.version}"

    def _read_pyproject(self):
        if tomllib is None:
            raise BuildError("reading pyproject.toml needs Python 3.11 or the tomli package")
        with open(os.path.join(self.root, "pyproject.toml"), "rb") as file:
            table = tomllib.load(file).get("project", {})
        unknown = sorted(set(table) - _KNOWN_KEYS)
        if unknown:
            raise BuildError(f"pyproject.toml: the build backend does not write [project] keys {unknown}")
        if table.get("dynamic", []) != ["version"] or "version" in table:
            raise BuildError("pyproject.toml: the version is the project's, from CMakeLists.txt: "
                             "keep dynamic = [\"version\"] and no version key")
        return table

    def _find_tree(self):
        packed = os.path.join(self.root, SDIST_TREE)
        if _is_tree(packed):
            return packed
        parent = os.path.dirname(self.root)
        if _is_tree(parent):
            return parent
        raise BuildError(f"the C++ sources of zuzuviz are not beside {self.root}: install from the "
                         "project's tree (pip install ./python) or from its sdist")

    @property
    def license_path(self):
        return os.path.join(self.tree, LICENSE_FILE)

    def metadata(self):
        """The core metadata (METADATA of a wheel, PKG-INFO of an sdist) as text."""
        table = self.table
        lines = ["Metadata-Version: 2.1", f"Name: {self.name}", f"Version: {self.version}"]
        if "description" in table:
            lines.append(f"Summary: {table['description']}")
        for key, field in (("authors", "Author-email"), ("maintainers", "Maintainer-email")):
            people = [f"{p['name']} <{p['email']}>" if "email" in p else p["name"] for p in table.get(key, [])]
            if people:
                lines.append(f"{field}: {', '.join(people)}")
        if "keywords" in table:
            lines.append(f"Keywords: {','.join(table['keywords'])}")
        if "license" in table:
            licence = table["license"]
            text = licence.get("text") or self._text(licence["file"])
            lines.append("License: " + "\n        ".join(text.strip().splitlines()))
        lines += [f"Classifier: {c}" for c in table.get("classifiers", [])]
        lines += [f"Project-URL: {label}, {url}" for label, url in table.get("urls", {}).items()]
        if "requires-python" in table:
            lines.append(f"Requires-Python: {table['requires-python']}")
        lines += [f"Requires-Dist: {d}" for d in table.get("dependencies", [])]
        for extra, requirements in table.get("optional-dependencies", {}).items():
            lines.append(f"Provides-Extra: {extra}")
            lines += [f"Requires-Dist: {_with_extra(r, extra)}" for r in requirements]
        body = ""
        if "readme" in table:
            readme = table["readme"]
            path = readme if isinstance(readme, str) else readme["file"]
            kind = "text/markdown" if path.endswith(".md") else "text/x-rst" if path.endswith(".rst") else "text/plain"
            lines.append(f"Description-Content-Type: {kind}")
            body = self._text(path)
        return "\n".join(lines) + "\n\n" + body

    def _text(self, relative):
        with open(os.path.join(self.root, relative), encoding="utf-8") as file:
            return file.read()


def _with_extra(requirement, extra):
    name, _, marker = requirement.partition(";")
    condition = f'extra == "{extra}"'
    return f"{name.strip()}; ({marker.strip()}) and {condition}" if marker.strip() else f"{name.strip()}; {condition}"


_PROJECT_CALL = re.compile(r"^\s*project\s*\(\s*zuzuviz\b([^)]*)\)", re.IGNORECASE | re.MULTILINE)
_VERSION_ARGUMENT = re.compile(r"\bVERSION\s+\"?([0-9]+(?:\.[0-9]+){0,3})\"?", re.IGNORECASE)


def read_version(cmake_lists):
    """The VERSION of the project(zuzuviz ...) call in a CMakeLists.txt, as written (X.Y.Z)."""
    with open(cmake_lists, encoding="utf-8") as file:
        text = file.read()
    call = _PROJECT_CALL.search(text)
    if call is None:
        raise BuildError(f"{cmake_lists}: no project(zuzuviz ...) call")
    version = _VERSION_ARGUMENT.search(call.group(1))
    if version is None:
        raise BuildError(f"{cmake_lists}: project(zuzuviz ...) names no VERSION")
    return version.group(1)
