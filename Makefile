# Kumopad — the commands a newcomer needs.
#   make demo   set up, build, start the simulated VTube Studio and run Kumopad against it
#   make test   set up, build and run every test
#   make bench  build and run every benchmark, print one table, record it in bench/README.md
#   make fuzz   build the fuzz targets (clang, ASan + UBSan) and run each FUZZ_SECONDS seconds
#   make package  build the .deb and the .tar.gz into $(BUILD)/packages/
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps configure build run demo test clean fuzz-build fuzz fuzz-ci

deps:
	bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/kumopad

demo: build
	bash scripts/demo.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Renders the gallery pages (every glyph, in both themes) to PNG files under $(BUILD)/shots/.
.PHONY: shots
shots: configure
	cmake --build $(BUILD) -j $(JOBS) --target kumopad-gallery
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/kumopad-gallery $(BUILD)/shots

# The fuzz targets live in their own build folder: clang with the sanitizers and libFuzzer,
# leaving the normal build untouched.
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKUMOPAD_FUZZ=ON -DKUMOPAD_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# CI's short form: every target for 30 seconds.
fuzz-ci:
	$(MAKE) fuzz FUZZ_SECONDS=30

# Benchmarks are never part of `make test` or CI.
.PHONY: bench
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target kumopad-benchmarks
	bash bench/run.sh $(BUILD)

# Release packages (CPack): the .deb and the .tar.gz, both from the same install rules that
# tests/install checks.
.PHONY: package
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target kumopad
	cd $(BUILD) && cpack --config CPackConfig.cmake
	@ls -l $(BUILD)/packages/*.deb $(BUILD)/packages/*.tar.gz

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
