# Build for the browser (WebAssembly) with Debian's emscripten, against the
# libraries that `scripts/build-deps web` builds:
#
#   cmake -S . -B build-web -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/web.toolchain.cmake \
#       -DVARNOK_DEPS_PREFIX="$(scripts/build-deps web | tail -n 1)"
#
# Debian's emcc runs its JavaScript tools with the machine's Node.js; NODE_PATH
# must name Debian's module folder (/usr/share/nodejs), as the Makefile's web
# targets do. Its library cache is read-only: the prebuilt system libraries
# (GL, OpenAL, html5, exceptions) are there, emscripten's ports are not and
# are never used.

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# The toolchain's default adds a Node.js flag that Node.js 20 refuses.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node CACHE FILEPATH "" FORCE)

set(VARNOK_DEPS_TARGET web)
include(${CMAKE_CURRENT_LIST_DIR}/DepsPrefix.cmake)
# emscripten's own system headers and libraries stay visible too.
list(APPEND CMAKE_FIND_ROOT_PATH "${EMSCRIPTEN_SYSROOT}")
