# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (posix
# threads), against the libraries that `scripts/build-deps windows` builds:
#
#   cmake -S . -B build-windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/windows.toolchain.cmake \
#       -DVARNOK_DEPS_PREFIX="$(scripts/build-deps windows | tail -n 1)"
#
# VARNOK_DEPS_PREFIX may come from the environment instead. Libraries, headers,
# CMake packages and pkg-config modules are looked up in that prefix only,
# never on the build machine. Programs link the GCC runtime and winpthread
# statically: a program needs the system's DLLs and, when it uses OpenAL, the
# prefix's OpenAL32.dll (see VARNOK_DEPS_RUNTIME_DLLS below). Tests run under
# Wine through CMAKE_CROSSCOMPILING_EMULATOR, which finds that DLL in the prefix.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARNOK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNOK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNOK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNOK_MINGW}-windres)

set(VARNOK_DEPS_TARGET windows)
include(${CMAKE_CURRENT_LIST_DIR}/DepsPrefix.cmake)

# libgcc, libstdc++ and winpthread go into each program, so none of their
# DLLs has to ship. -static only picks static archives over import libraries;
# the system's import libraries are archives too, and OpenAL's import library
# is linked by its full path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests run under Wine. OpenAL32.dll is not copied beside every test: Wine
# finds it through WINEPATH, in the prefix's bin folder (drive Z: is the root
# of the build machine in every Wine prefix).
string(REPLACE "/" "\\" VARNOK_DEPS_WINE_BIN "Z:${VARNOK_DEPS_PREFIX}/bin")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env "WINEPATH=${VARNOK_DEPS_WINE_BIN}" /usr/bin/wine)

# For the game's folder: the DLLs to put beside the executable, and the
# licence texts of everything linked in (one folder per library).
set(VARNOK_DEPS_RUNTIME_DLLS "${VARNOK_DEPS_PREFIX}/bin/OpenAL32.dll")
set(VARNOK_DEPS_LICENSE_DIR "${VARNOK_DEPS_PREFIX}/licenses")
