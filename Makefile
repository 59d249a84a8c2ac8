# Kelvane: make demo runs a local session, make test runs every test.
BUILD ?= build
SANITIZED ?= build-sanitize
THREADS ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: all deps demo demo-screens demo-remote test bench fuzz soak clean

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

# Be the caller of a remote session, in tmux.
demo-remote: $(BUILD)/kelvane
	scripts/remote-demo gap

test: deps tests/e2e/node_modules/.installed
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(MAKE) -C $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j$(JOBS)
	cmake -S . -B $(SANITIZED) -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON
	$(MAKE) -C $(SANITIZED) -j$(JOBS)
	cd $(SANITIZED) && ctest --output-on-failure --timeout 300 -j$(JOBS)
	cmake -S . -B $(THREADS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_TSAN=ON
	$(MAKE) -C $(THREADS) -j$(JOBS) host_tests
	cd $(THREADS) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure --timeout 300 -j$(JOBS)
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON -DBUILD_TESTING=OFF -DKELVANE_FUZZ_SECONDS=3
	$(MAKE) -C $(BUILD)-fuzz -j$(JOBS)
	cd $(BUILD)-fuzz && ctest --output-on-failure --timeout 120 -j$(JOBS)
	JOBS=$(JOBS) scripts/tidy $(BUILD) $(BUILD)-fuzz

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DKELVANE_BENCH=ON -DBUILD_TESTING=OFF
	$(MAKE) -C $(BUILD)-bench -j$(JOBS)
	$(BUILD)-bench/bench_ansi < /dev/null
	$(BUILD)-bench/bench_serial < /dev/null

# Coverage-guided fuzzing of every parser (needs clang): each target for
# FUZZ_SECONDS, from its seeds in tests/fuzz/corpus/; what it finds stays in
# $(BUILD)-fuzz/corpus/. make test runs each for a few seconds.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON -DBUILD_TESTING=OFF -DKELVANE_FUZZ_SECONDS=$(FUZZ_SECONDS)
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

clean:
	rm -rf $(BUILD) $(SANITIZED) $(THREADS) $(BUILD)-bench $(BUILD)-fuzz

FORCE:
