# The two commands a new user needs:
#   make demo   builds the library and runs the main job on a built-in sample
#   make test   builds everything and runs the whole suite
# Both install missing Debian packages first when run as root.

BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build demo test sanitize reference-test bench clean

all: build

deps:
	@scripts/install-deps build

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/cli/zuzuviz demo $(BUILD)/demo

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=$(SANITIZE_BUILD) \
	    CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DZUZUVIZ_SANITIZE=ON -DZUZUVIZ_BUILD_BENCH=OFF"

# The suite with the plain reference pixel loops in place of the fast ones.
reference-test:
	$(MAKE) test BUILD=build-reference \
	    CMAKE_FLAGS="-DZUZUVIZ_REFERENCE_PIXEL_PASSES=ON -DZUZUVIZ_BUILD_BENCH=OFF"

bench: build
	$(BUILD)/bench/enhance_bench

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-reference
