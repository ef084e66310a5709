# SPDX-License-Identifier: MIT
# The two commands of the README: `make run` and `make test`.
BUILD   ?= build
CMAKE   := cmake -G Ninja

.PHONY: all run test release deps build clean

all: build

deps:
	@tools/install-deps

build: deps
	@$(CMAKE) -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD)

# Only what the program needs: its packages and its one target, in the tree
# that `make test` goes on to build whole.
run:
	@tools/install-deps run
	@$(CMAKE) -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) --target korvenal
	@tools/run-example $(BUILD)/korvenal

test:
	@tools/run-tests

release:
	@tools/make-release

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench build-aarch64 build-armhf build-windows build-release build-packages dist
