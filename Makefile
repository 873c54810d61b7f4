# Varnok developer commands. Each target installs what it needs first.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR     ?= build-fuzz
WINDOWS_DIR  ?= build-windows
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 60
SOAK_MINUTES ?= 30
GENERATOR    := -G Ninja
# Windowed tests need an X display: every test run gets its own virtual one.
XVFB         := xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all deps build test test-sanitize soak bench bench-smoke fuzz-smoke demo clean \
	windows-deps build-windows test-windows windows

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The Windows tests run wherever Wine is installed (scripts/install-deps
# installs it); without it they are skipped, and said to be.
test: build
	@$(XVFB) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE wine
	@if command -v wine >/dev/null 2>&1 && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then \
		$(MAKE) --no-print-directory test-windows; \
	else echo "test: the Windows tests are skipped: Wine or the mingw-w64 toolchain is not installed"; fi

# Windows: the libraries built once from Debian's source packages into a
# cache outside the tree, the engine and its unit tests cross-built against
# them, the tests run under Wine, and the sample game staged as a Windows
# game folder in build/windows (content from the Linux build).
windows-deps: deps
	@scripts/build-deps windows >/dev/null

build-windows: windows-deps build
	@cmake -S . -B $(WINDOWS_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/windows.toolchain.cmake) \
		-DVARNOK_DEPS_PREFIX=$$(scripts/build-deps windows --print-prefix) \
		-DVARNOK_HOST_BUILD_DIR=$(abspath $(BUILD_DIR)) >/dev/null
	@cmake --build $(WINDOWS_DIR) -j $(JOBS)

windows: build-windows
	@scripts/stage-windows $(WINDOWS_DIR) $(BUILD_DIR)/demo-game $$(scripts/build-deps windows --print-prefix) build/windows

# The end-to-end tests of the staged folder are built by the Linux build and
# bring their own X server and Wine prefix.
test-windows: windows
	@WINEPREFIX=$(abspath $(WINDOWS_DIR))/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
		$(XVFB) ctest --test-dir $(WINDOWS_DIR) --output-on-failure -j $(JOBS)
	@ctest --test-dir $(BUILD_DIR) -L wine --output-on-failure

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVARNOK_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(SANITIZE_DIR) -L unit --output-on-failure -j $(JOBS)

# Random play for SOAK_MINUTES minutes with the sanitizer build's game (leaks
# of the system's graphics libraries at exit are not the game's: leak checks
# stay with the unit tests), then the memory over a long run and many level
# switches with the regular build.
soak: build
	@cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVARNOK_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS) --target demo_game
	@VARNOK_SOAK_MINUTES=$(SOAK_MINUTES) VARNOK_RANDOM_GAME=$(abspath $(SANITIZE_DIR))/demo-game \
		ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(BUILD_DIR)/tests/random_play_tests --gtest_filter='RandomPlayTest.Soak*:RandomPlayTest.Memory*'

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $(XVFB) $$b || exit 1; done

# Every benchmark in its short form (tiny counts, single runs, a few seconds
# each), so that none can break unseen: the figures are printed, not judged. A
# benchmark that fails, or hangs past five minutes, fails the target.
bench-smoke: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b (short form)"; \
		VARNOK_BENCH_SMOKE=1 $(XVFB) timeout 300 $$b || exit 1; done

fuzz-smoke: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@scripts/fuzz-smoke $(FUZZ_DIR) $(FUZZ_SECONDS)

demo: build
	@scripts/run-demo $(BUILD_DIR)/demo-game

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(WINDOWS_DIR)
