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

# The toolchain file is read again for every check CMake compiles; those
# inner projects get the prefix through the environment.
if(NOT VARNOK_DEPS_PREFIX AND DEFINED ENV{VARNOK_DEPS_PREFIX})
    set(VARNOK_DEPS_PREFIX "$ENV{VARNOK_DEPS_PREFIX}")
endif()
set(VARNOK_DEPS_PREFIX "${VARNOK_DEPS_PREFIX}" CACHE PATH
    "Libraries built by scripts/build-deps windows (the path it prints)")
if(NOT EXISTS "${VARNOK_DEPS_PREFIX}/varnok-deps.stamp")
    message(FATAL_ERROR
        "VARNOK_DEPS_PREFIX ('${VARNOK_DEPS_PREFIX}') is not a finished prefix of scripts/build-deps windows; "
        "pass -DVARNOK_DEPS_PREFIX=\"$(scripts/build-deps windows | tail -n 1)\"")
endif()
set(ENV{VARNOK_DEPS_PREFIX} "${VARNOK_DEPS_PREFIX}")

# A new prefix (new Debian sources or a changed build script) leaves the old
# one in place, so a build folder would go on linking whatever it found there
# before. When the prefix changes, the cached find results that point into the
# old one and every pkg-config check are dropped, to be looked up again.
if(DEFINED CACHE{VARNOK_DEPS_PREFIX_USED} AND NOT VARNOK_DEPS_PREFIX_USED STREQUAL VARNOK_DEPS_PREFIX)
    message(STATUS "Libraries prefix changed: looking everything up again in ${VARNOK_DEPS_PREFIX}")
    get_cmake_property(varnok_cached CACHE_VARIABLES)
    foreach(varnok_var IN LISTS varnok_cached)
        get_property(varnok_value CACHE ${varnok_var} PROPERTY VALUE)
        string(FIND "${varnok_value}" "${VARNOK_DEPS_PREFIX_USED}" varnok_at)
        if(NOT varnok_at EQUAL -1 OR varnok_var MATCHES "^__pkg_config_checked_")
            unset(${varnok_var} CACHE)
        endif()
    endforeach()
endif()
set(VARNOK_DEPS_PREFIX_USED "${VARNOK_DEPS_PREFIX}" CACHE INTERNAL "Prefix the cached find results come from")

set(CMAKE_FIND_ROOT_PATH "${VARNOK_DEPS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${VARNOK_DEPS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the prefix's modules only; their paths are absolute.
set(ENV{PKG_CONFIG_LIBDIR} "${VARNOK_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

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
