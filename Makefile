# Kelvane: make demo runs a local session, make test runs every test.
BUILD ?= build
SANITIZED ?= build-sanitize
RELEASE ?= build-release
THREADS ?= build-tsan
WINDOWS ?= build-windows
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Compiler warnings are errors in these builds, as in CI: the code is kept
# clean of them with Debian's compilers. With another compiler: WERROR=OFF.
WERROR ?= ON

.PHONY: all deps test-deps demo demo-screens demo-remote test windows-tests windows windows-package bench fuzz soak install package screenshot clean

all: $(BUILD)/kelvane

deps:
	@scripts/need-packages

$(BUILD)/Makefile: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_WERROR=$(WERROR)

$(BUILD)/kelvane: deps $(BUILD)/Makefile FORCE
	$(MAKE) -C $(BUILD) -j$(JOBS) kelvane

# The sysop at the keyboard is the one who runs these: Alt-D may start a
# shell (a door on a BBS has none unless its sysop allows it).
DEMO_SHELL = KELVANE_SHELL="$${KELVANE_SHELL:-$${SHELL:-/bin/sh}}"

demo: $(BUILD)/kelvane
	cd examples && $(DEMO_SHELL) ../$(BUILD)/kelvane door.cfg LOCAL

# The same session with the sample screen files in place of the built-in texts.
demo-screens: $(BUILD)/kelvane
	cd examples/screens && $(DEMO_SHELL) ../../$(BUILD)/kelvane ../door.cfg LOCAL

# The terminal emulator that renders the caller's screen in the tests.
tests/e2e/node_modules/.installed: tests/e2e/package.json tests/e2e/package-lock.json | test-deps
	cd tests/e2e && npm ci --no-audit --no-fund
	touch $@

# Be the caller of a remote session, in tmux.
demo-remote: $(BUILD)/kelvane
	scripts/remote-demo gap

# The test toolchain, which the door itself does not need.
test-deps:
	@scripts/need-packages test

# Each stage of make test says where it is, so that a failure can be placed.
STAGE = @printf '\n=== make test, stage %s of 7: %s\n\n'

test: test-deps tests/e2e/node_modules/.installed
	$(STAGE) 1 "every test ($(BUILD)/)"
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKELVANE_WERROR=$(WERROR)
	$(MAKE) -C $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j$(JOBS)
	$(STAGE) 2 "the release build, tests included, built only ($(RELEASE)/)"
	# The release as a sysop builds it, tests and all: -O3 warns where -O2 does not.
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DKELVANE_WERROR=$(WERROR)
	$(MAKE) -C $(RELEASE) -j$(JOBS)
	$(STAGE) 3 "every test under AddressSanitizer and UndefinedBehaviorSanitizer ($(SANITIZED)/)"
	cmake -S . -B $(SANITIZED) -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON -DBUILD_TESTING=ON -DKELVANE_WERROR=$(WERROR)
	$(MAKE) -C $(SANITIZED) -j$(JOBS)
	cd $(SANITIZED) && ctest --output-on-failure --timeout 300 -j$(JOBS)
	$(STAGE) 4 "the host tests under ThreadSanitizer ($(THREADS)/)"
	cmake -S . -B $(THREADS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_TSAN=ON -DBUILD_TESTING=ON -DKELVANE_WERROR=$(WERROR)
	$(MAKE) -C $(THREADS) -j$(JOBS) host_tests
	cd $(THREADS) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure --timeout 300 -j$(JOBS)
	$(STAGE) 5 "the Windows build and its tests under wine ($(WINDOWS)/)"
	$(MAKE) --no-print-directory windows-tests
	$(STAGE) 6 "each fuzz target for a few seconds, with clang ($(BUILD)-fuzz/)"
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON -DBUILD_TESTING=OFF -DKELVANE_FUZZ_SECONDS=3 -DKELVANE_WERROR=$(WERROR)
	$(MAKE) -C $(BUILD)-fuzz -j$(JOBS)
	cd $(BUILD)-fuzz && ctest --output-on-failure --timeout 120 -j$(JOBS)
	$(STAGE) 7 "clang-tidy over the sources"
	JOBS=$(JOBS) scripts/tidy $(BUILD) $(BUILD)-fuzz
	@echo "=== make test: every stage passed"

# Only the Windows build's tests, under wine (make test's fifth stage).
windows-tests: test-deps
	cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
	    -DKELVANE_WERROR=$(WERROR)
	$(MAKE) -C $(WINDOWS) -j$(JOBS)
	# A few at a time: wine refuses a process now and then when many start at once.
	cd $(WINDOWS) && { ctest --output-on-failure --timeout 120 -j4; rc=$$?; ./wine-run --stop; exit $$rc; }

# kelvane.exe for Windows, cross-built (mingw-w64), its runtime linked in.
windows:
	@scripts/need-packages windows
	cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	    -DKELVANE_WERROR=$(WERROR)
	$(MAKE) -C $(WINDOWS) -j$(JOBS) kelvane
	@echo "Built $(WINDOWS)/kelvane.exe"

# A zip for Windows sysops: kelvane.exe, the samples, the README and LICENSE.
windows-package: windows
	$(MAKE) -C $(WINDOWS) windows_package
	@echo "Packed $$(ls $(WINDOWS)/kelvane-*-windows.zip)"

# Every benchmark and whole-process measurement, in interleaved rounds;
# writes docs/performance.md. No figure fails the run. ONLY chooses some
# of bench/run.sh's groups (make bench ONLY="display-telnet keys"): their
# rows go to standard output, and docs/performance.md stays as it is.
ROUNDS ?= 5
ONLY ?=
bench: deps
	@scripts/need-packages bench
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DKELVANE_BENCH=ON -DBUILD_TESTING=OFF -DKELVANE_WERROR=$(WERROR)
	$(MAKE) -C $(BUILD)-bench -j$(JOBS)
	bench/run.sh $(BUILD)-bench $(ROUNDS) $(ONLY) < /dev/null
	$(if $(ONLY),,$(BUILD)-bench/bench_watch < /dev/null)

# Coverage-guided fuzzing of every parser (needs clang): each target for
# FUZZ_SECONDS, from its seeds in tests/fuzz/corpus/; what it finds stays in
# $(BUILD)-fuzz/corpus/. make test runs each for a few seconds.
FUZZ_SECONDS ?= 60
fuzz: test-deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON -DBUILD_TESTING=OFF -DKELVANE_FUZZ_SECONDS=$(FUZZ_SECONDS) \
	    -DKELVANE_WERROR=$(WERROR)
	$(MAKE) -C $(BUILD)-fuzz -j$(JOBS)
	cd $(BUILD)-fuzz && { ctest -V -j$(JOBS) --timeout $$(($(FUZZ_SECONDS) + 120)) > fuzz.log; status=$$?; \
	    grep -E 'DONE|Test +#|ERROR|SUMMARY' fuzz.log; exit $$status; }

# SOAK_SESSIONS remote callers at once for SOAK_SECONDS, each walking the
# tutorial with think times, XOFF, floods and hang-ups.
SOAK_SESSIONS ?= 100
SOAK_SECONDS ?= 600
soak: $(BUILD)/kelvane
	$(MAKE) -C $(BUILD) -j$(JOBS) soak
	$(BUILD)/soak $(BUILD)/kelvane $(SOAK_SESSIONS) $(SOAK_SECONDS)

# The door, its samples and its manual page under $(PREFIX), staged under
# $(DESTDIR) when that is set.
install: $(BUILD)/kelvane
	$(MAKE) -C $(BUILD) manpage
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package in $(BUILD): sudo dpkg -i $(BUILD)/kelvane_*.deb
package: $(BUILD)/kelvane
	@scripts/need-packages package
	$(MAKE) -C $(BUILD) manpage
	cd $(BUILD) && cpack

# The door's local screen at a point of the remote GAP sample (SHOT: help1,
# keys, help2 or chat), its 4000-byte buffer as BIN rendered in the VGA font.
SHOT ?= help1
screenshot: $(BUILD)/Makefile
	@scripts/need-packages screenshot
	$(MAKE) -C $(BUILD) kelvane-screenshot
	cd examples/gap/remote && $(abspath $(BUILD))/kelvane-screenshot $(SHOT) door.cfg $(abspath $(BUILD))/$(SHOT).bin
	ansilove -q -c 80 -o docs/kelvane-$(SHOT).png $(BUILD)/$(SHOT).bin
	@echo "docs/kelvane-$(SHOT).png"

clean:
	rm -rf $(BUILD) $(SANITIZED) $(RELEASE) $(THREADS) $(WINDOWS) $(BUILD)-bench $(BUILD)-fuzz

FORCE:
