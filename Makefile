# Kumopad — the commands a newcomer needs.
#   make demo   set up, build, start the simulated VTube Studio and run Kumopad against it
#   make test   set up, build and run every test
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run demo test clean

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

clean:
	rm -rf $(BUILD)
