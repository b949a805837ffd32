# The two commands a new user needs:
#   make demo   builds the library and runs the main job on a built-in sample
#   make test   builds everything and runs the whole suite
# Both install missing Debian packages first when run as root.

BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build demo test sanitize reference-test fuzz windows-test bench clean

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

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=$(SANITIZE_BUILD) \
	    CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DZUZUVIZ_SANITIZE=ON -DZUZUVIZ_BUILD_BENCH=OFF"

# The suite with the plain reference pixel loops in place of the fast ones.
reference-test:
	$(MAKE) test BUILD=build-reference \
	    CMAKE_FLAGS="-DZUZUVIZ_REFERENCE_PIXEL_PASSES=ON -DZUZUVIZ_BUILD_BENCH=OFF"

# The BMP reader under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer for FUZZ_SECONDS, seeded with the files the
# suites build; fails on any finding (the input is kept in $(FUZZ_BUILD)).
fuzz: build
	@scripts/install-deps fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZUZUVIZ_BUILD_FUZZ=ON \
	    -DZUZUVIZ_BUILD_TESTS=OFF -DZUZUVIZ_BUILD_BENCH=OFF -DZUZUVIZ_BUILD_EXAMPLES=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target bmp_reader_fuzz
	rm -rf $(FUZZ_BUILD)/seeds && mkdir -p $(FUZZ_BUILD)/seeds $(FUZZ_BUILD)/corpus
	ZUZUVIZ_SEED_DIR=$(abspath $(FUZZ_BUILD)/seeds) ctest --test-dir $(BUILD) \
	    -R '^(Files|BmpReader|BmpWriter|DIBImageFiles)\.' -j $(JOBS) > $(FUZZ_BUILD)/seeds.log
	$(FUZZ_BUILD)/fuzz/bmp_reader_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/ \
	    $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/seeds

# The library as the 32-bit Windows DLL, cross-built with mingw-w64 in a tree
# of its own, and the whole suite run under Wine; the golden test compares
# the DLL's output with that of the Linux build in $(BUILD).
windows-test: build
	@scripts/install-deps windows
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DZUZUVIZ_BUILD_BENCH=OFF \
	    -DZUZUVIZ_NATIVE_GOLDEN_PROGRAM=$(abspath $(BUILD))/tests/golden_pictures
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --timeout 300 -j $(JOBS)

# OpenCV is a peer in the benchmark only: installed before the build
# configures, so that the benchmark finds it.
bench:
	@scripts/install-deps bench
	$(MAKE) build
	$(BUILD)/bench/enhance_bench

# The Python package against numpy and OpenCV on one array, and its Dask
# batch against the tool on 64 JPEGs of 12 MPix (kept in $(BUILD)/bench-python).
.PHONY: bench-python
bench-python: build
	@scripts/install-deps python-bench
	ctest --test-dir $(BUILD) -R python_package_installs --output-on-failure
	PYTHONPATH=$(abspath $(BUILD))/python/site /usr/bin/python3 python/bench/bench_python.py \
	    --tool $(BUILD)/cli/zuzuviz --folder $(BUILD)/bench-python

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) build-reference $(WINDOWS_BUILD)
