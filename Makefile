# Kelvane: make demo runs a local session, make test runs every test.
BUILD ?= build
SANITIZED ?= build-sanitize
WINDOWS ?= build-windows
JOBS ?= $(shell nproc)

.PHONY: all deps demo demo-screens demo-remote test windows bench fuzz clean

all: $(BUILD)/kelvane

deps:
	@scripts/need-packages

$(BUILD)/Makefile: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD)/kelvane: deps $(BUILD)/Makefile FORCE
	$(MAKE) -C $(BUILD) -j$(JOBS) kelvane

demo: $(BUILD)/kelvane
	cd examples && ../$(BUILD)/kelvane door.cfg LOCAL

# The same session with the sample screen files in place of the built-in texts.
demo-screens: $(BUILD)/kelvane
	cd examples/screens && ../../$(BUILD)/kelvane ../door.cfg LOCAL

# The terminal emulator that renders the caller's screen in the tests.
tests/e2e/node_modules/.installed: tests/e2e/package.json tests/e2e/package-lock.json | deps
	cd tests/e2e && npm ci --no-audit --no-fund
	touch $@

# Be the caller of a remote session (needs socat and tmux).
demo-remote: $(BUILD)/kelvane
	scripts/remote-demo gap

test: deps tests/e2e/node_modules/.installed
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(MAKE) -C $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j$(JOBS)
	cmake -S . -B $(SANITIZED) -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON
	$(MAKE) -C $(SANITIZED) -j$(JOBS)
	cd $(SANITIZED) && ctest --output-on-failure --timeout 300 -j$(JOBS)
	cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
	$(MAKE) -C $(WINDOWS) -j$(JOBS)
	cd $(WINDOWS) && { ctest --output-on-failure --timeout 120 -j$(JOBS); rc=$$?; ./wine-run --stop; exit $$rc; }

# kelvane.exe for Windows, cross-built (mingw-w64), its runtime linked in.
windows: deps
	cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
	$(MAKE) -C $(WINDOWS) -j$(JOBS) kelvane
	@echo "Built $(WINDOWS)/kelvane.exe"

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DKELVANE_BENCH=ON -DBUILD_TESTING=OFF
	$(MAKE) -C $(BUILD)-bench -j$(JOBS)
	$(BUILD)-bench/bench_ansi < /dev/null
	$(BUILD)-bench/bench_serial < /dev/null

# A minute of coverage-guided fuzzing of the emulator (needs clang).
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON -DBUILD_TESTING=OFF
	$(MAKE) -C $(BUILD)-fuzz -j$(JOBS) ansi_fuzz
	$(BUILD)-fuzz/ansi_fuzz -max_total_time=60 -max_len=4096

clean:
	rm -rf $(BUILD) $(SANITIZED) $(WINDOWS) $(BUILD)-bench $(BUILD)-fuzz

FORCE:
