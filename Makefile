# Varnok developer commands. Each target installs what it needs first.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR     ?= build-fuzz
WINDOWS_DIR  ?= build-windows
WEB_DIR      ?= build-web
WEB_PORT     ?= 8080
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 60
SOAK_MINUTES ?= 30
GENERATOR    := -G Ninja
# Windowed tests need an X display: every test run gets its own virtual one.
XVFB         := xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all deps build test test-sanitize soak bench bench-smoke fuzz-smoke demo clean \
	windows-deps build-windows test-windows windows web-deps build-web web web-serve test-web bench-web

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The Windows tests run wherever Wine is installed (scripts/install-deps
# installs it); without it they are skipped, and said to be.
# Each part says how long it took, building included.
test: build
	@started=$$(date +%s); $(XVFB) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE wine || exit 1; \
		echo "test: the Linux tests took $$(($$(date +%s) - started)) s"
	@if command -v wine >/dev/null 2>&1 && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then \
		started=$$(date +%s); $(MAKE) --no-print-directory test-windows || exit 1; \
		echo "test: the Windows part took $$(($$(date +%s) - started)) s"; \
	else echo "test: the Windows tests are skipped: Wine or the mingw-w64 toolchain is not installed"; fi
	@if command -v emcc >/dev/null 2>&1 && [ -x $(WEB_BROWSER) ]; then \
		started=$$(date +%s); $(MAKE) --no-print-directory test-web || exit 1; \
		echo "test: the browser part took $$(($$(date +%s) - started)) s"; \
	else echo "test: the browser tests are skipped: emscripten or $(WEB_BROWSER) is not installed"; fi

# The browser: Debian's emcc with Debian's Node.js modules and Python (see
# cmake/web.toolchain.cmake), the libraries built once from Debian's source
# packages into the same cache as Windows', the engine built as WebAssembly
# and the sample game staged as a page in build/web (content from the Linux
# build). Its tests drive the page in Debian's headless Chromium with
# puppeteer-core, installed from tests/web/package-lock.json.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
WEB_BROWSER  ?= /usr/bin/chromium-headless-shell

web-deps: deps
	@scripts/build-deps web >/dev/null

build-web: web-deps build
	@$(EMSCRIPTEN_ENV) cmake -S . -B $(WEB_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/web.toolchain.cmake) \
		-DVARNOK_DEPS_PREFIX=$$(scripts/build-deps web --print-prefix) >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_DIR) -j $(JOBS) --target varnok

web: build-web
	@EMSDK_PYTHON=/usr/bin/python3 scripts/stage-web $(WEB_DIR) $(BUILD_DIR)/demo-game build/web

web-serve: web
	@echo "web-serve: the game is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	@python3 -m http.server --bind 127.0.0.1 --directory build/web/varnok-demo $(WEB_PORT)

test-web: web
	@scripts/web-tests build/web/varnok-demo $(BUILD_DIR)/demo-game $(WEB_BROWSER)

# The sample game in headless Chromium against the desktop build: sizes, load
# times, processor time per frame (bench/web/frames.mjs).
bench-web: test-web
	@node bench/web/frames.mjs build/web/varnok-demo $(BUILD_DIR)/demo-game $(WEB_BROWSER)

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
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(WINDOWS_DIR) $(WEB_DIR) build/web
