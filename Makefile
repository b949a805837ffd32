# The two commands a new user needs:
#   make demo   builds the library and runs the main job on a built-in sample
#   make test   builds everything and runs the whole suite
# Both install missing Debian packages first when run as root.

BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
FUZZ_CORPUS ?= $(HOME)/.cache/zuzuviz-fuzz
FUZZ_TARGETS ?= $(notdir $(wildcard fuzz/corpus/*))
WINDOWS_BUILD ?= build-windows
TSAN_BUILD ?= build-tsan
VALGRIND_BUILD ?= build-valgrind
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build demo test sanitize reference-test fuzz windows-test bench clean
.PHONY: fuzz-build fuzz-long tsan valgrind install uninstall package tidy format-check

all: build

deps:
	@scripts/install-deps build python

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/cli/zuzuviz demo $(BUILD)/demo

# Each build tree's tests keep their scratch files in a folder of its own, so
# that suites run from several trees at once never share a file.
test: build
	mkdir -p $(BUILD)/test-tmp
	TEST_TMPDIR=$(abspath $(BUILD))/test-tmp/ ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# clang-tidy's checks of .clang-tidy over every file the build compiles and
# the project's headers they include; any finding fails.
PROJECT_FOLDERS = platform|dib|image|tone|toolbox|exports|codecs|files|cli|python|include|tests|bench|examples|fuzz
tidy: build
	@scripts/install-deps lint
	run-clang-tidy -quiet -j $(JOBS) -p $(BUILD) -header-filter='^$(CURDIR)/($(PROJECT_FOLDERS))/' \
	    '^$(CURDIR)/($(PROJECT_FOLDERS))/'

# Every C and C++ file git tracks is as clang-format (with .clang-format)
# writes it; `clang-format -i FILE` mends one that is not.
format-check:
	@scripts/install-deps lint
	git ls-files '*.c' '*.cpp' '*.h' '*.hpp' | xargs clang-format --dry-run -Werror

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=$(SANITIZE_BUILD) \
	    CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DZUZUVIZ_SANITIZE=ON -DZUZUVIZ_BUILD_BENCH=OFF"

# The suite with the plain reference pixel loops in place of the fast ones.
reference-test:
	$(MAKE) test BUILD=build-reference \
	    CMAKE_FLAGS="-DZUZUVIZ_REFERENCE_PIXEL_PASSES=ON -DZUZUVIZ_BUILD_BENCH=OFF"

# The suite under ThreadSanitizer, in a tree of its own: the stress test
# runs sixteen threads through the exports, the image and the GDI stand-in
# at once.  Any report fails the test that made it.  The Python package is
# left out: an interpreter not built for ThreadSanitizer cannot load it.
tsan:
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(abspath tests/tsan.supp) $${TSAN_OPTIONS:-}" \
	    $(MAKE) test BUILD=$(TSAN_BUILD) \
	    CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUZUVIZ_TSAN=ON -DZUZUVIZ_BUILD_BENCH=OFF -DZUZUVIZ_BUILD_EXAMPLES=OFF -DZUZUVIZ_BUILD_PYTHON=OFF"

# Every test program under valgrind's memcheck, in a Debug tree of its own;
# fails on any error or leak (see tests/memcheck-suites for what is left out).
valgrind:
	@scripts/install-deps memcheck
	$(MAKE) build BUILD=$(VALGRIND_BUILD) \
	    CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DZUZUVIZ_BUILD_BENCH=OFF"
	tests/memcheck-suites $(VALGRIND_BUILD) $(JOBS)

# The fuzz targets of fuzz/ (one per seed folder in fuzz/corpus/), built
# with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# a tree of their own.
fuzz-build:
	@scripts/install-deps fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZUZUVIZ_BUILD_FUZZ=ON \
	    -DZUZUVIZ_BUILD_TESTS=OFF -DZUZUVIZ_BUILD_BENCH=OFF -DZUZUVIZ_BUILD_EXAMPLES=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Every target for FUZZ_SECONDS, all at once, from its seeds; fails on any
# finding, whose input is kept in $(FUZZ_BUILD)/fuzz-run/findings.
fuzz: fuzz-build
	fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_BUILD)/fuzz-run $(FUZZ_SECONDS) 1 $(FUZZ_TARGETS)

# A campaign: every target for FUZZ_SECONDS with FUZZ_WORKERS processes each,
# all at once, keeping the corpus (and any finding) in FUZZ_CORPUS, outside
# the tree, for the next campaign.
fuzz-long: fuzz-build
	fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_CORPUS) $(FUZZ_SECONDS) $(FUZZ_WORKERS) $(FUZZ_TARGETS)

# The library as the 32-bit Windows DLL, cross-built with mingw-w64 in a tree
# of its own, and the whole suite run under Wine (each test given 300 s
# rather than 60: Wine starts every process slowly); the golden test
# compares the DLL's output with that of the Linux build in $(BUILD).
windows-test: build
	@scripts/install-deps windows
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DZUZUVIZ_BUILD_BENCH=OFF -DZUZUVIZ_TEST_TIMEOUT=300 \
	    -DZUZUVIZ_NATIVE_GOLDEN_PROGRAM=$(abspath $(BUILD))/tests/golden_pictures
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# OpenCV and libvips are peers in the benchmark only: installed before the
# build configures, so that the benchmark finds them.  Then a 3 MPix photo
# written as PNG beside OpenCV.
bench:
	@scripts/install-deps bench
	$(MAKE) build
	$(BUILD)/bench/enhance_bench
	$(BUILD)/bench/batch_pictures $(BUILD)/bench-png 1 2000 1500 90
	$(BUILD)/bench/png_write_bench $(BUILD)/bench-png/batch-00.jpg

# The HEIF, AVIF, JPEG XL and raw decoders against heif-convert, djxl and
# dcraw_emu on the same files (made once, kept in $(BUILD)/bench-codecs).
.PHONY: bench-codecs
bench-codecs:
	@scripts/install-deps bench
	$(MAKE) build
	/usr/bin/python3 bench/codec_bench.py --bench $(BUILD)/bench/codec_bench --work $(abspath $(BUILD))/bench-codecs

# The Python package against numpy and OpenCV on one array, and its Dask
# batch against the tool on 64 JPEGs of 12 MPix (kept in $(BUILD)/bench-python).
.PHONY: bench-python
bench-python: build
	@scripts/install-deps python-bench
	PYTHONPATH=$(abspath $(BUILD))/python/site /usr/bin/python3 python/bench/bench_python.py \
	    --tool $(BUILD)/cli/zuzuviz --folder $(BUILD)/bench-python

# The tool, the libraries, their headers and package files under PREFIX
# (DESTDIR=... stages them elsewhere); uninstall removes every file the last
# install of $(BUILD) wrote.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	cmake --build $(BUILD) --target uninstall

# The Debian package, $(BUILD)/zuzuviz_X.Y.Z_amd64.deb, its dependencies
# computed by dpkg-shlibdeps; lintian checks it when installed.
package: build
	@scripts/install-deps package
	cd $(BUILD) && cpack -G DEB
	@if command -v lintian >/dev/null; then lintian $(BUILD)/zuzuviz_*.deb; fi

# Peak memory and time of small hostile files (bench/hostile_files.py), the
# tool beside Pillow and ImageMagick, and with --max-pixels raised.
.PHONY: bench-hostile
bench-hostile: build
	@scripts/install-deps peers
	/usr/bin/python3 bench/hostile_memory.py --tool $(BUILD)/cli/zuzuviz --raised

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) build-reference $(WINDOWS_BUILD)
	rm -rf $(TSAN_BUILD) $(VALGRIND_BUILD)

# The tool on 64 photo-like 12 MPix JPEGs (made once, kept in
# $(BUILD)/bench-batch) against its floor (TurboJPEG and a plain stretch,
# the same bytes), a Pillow process pool, libvips and ImageMagick, and on 8
# 16-bit TIFFs of 24 MPix, uncompressed and then with Deflate, against
# libvips and ImageMagick,
# side by side in one run: wall and CPU times, how busy the cores were,
# the ratios and the peak memory per worker.
.PHONY: bench-batch
BENCH_PYTHON ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || echo python3)
bench-batch:
	@scripts/install-deps bench
	$(MAKE) build
	$(BENCH_PYTHON) bench/batch_bench.py --tool $(BUILD)/cli/zuzuviz \
	    --pictures $(BUILD)/bench/batch_pictures --floor $(BUILD)/bench/jpeg_floor \
	    $(if $(wildcard $(BUILD)/bench/vips_batch),--vips-batch $(BUILD)/bench/vips_batch) \
	    --work $(abspath $(BUILD))/bench-batch

# Start-up: `zuzuviz --version`, a small invert and --help against
# ImageMagick's convert, run in turn, with the shared objects each loads.
.PHONY: bench-start
bench-start:
	@scripts/install-deps bench
	$(MAKE) build
	$(BENCH_PYTHON) bench/start_bench.py --tool $(BUILD)/cli/zuzuviz \
	    --pictures $(BUILD)/bench/batch_pictures --work $(abspath $(BUILD))/bench-start

# The levels page on a 24 MPix JPEG in headless Chromium: a handle's step
# to the picture on screen, a 1:1 crop and Save, beside `zuzuviz levels` and
# ImageMagick in the same run (the JPEG kept in $(BUILD)/bench-page).
.PHONY: bench-page
bench-page: build
	@scripts/install-deps browser
	cd web/tests && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
	node bench/levels_page_bench.mjs --tool $(BUILD)/cli/zuzuviz \
	    --pictures $(BUILD)/bench/batch_pictures --work $(abspath $(BUILD))/bench-page
