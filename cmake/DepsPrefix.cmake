# The libraries of a cross target, built by `scripts/build-deps
# ${VARNOK_DEPS_TARGET}` into VARNOK_DEPS_PREFIX (a cache variable, or the
# environment): included by the target's toolchain file, which sets
# VARNOK_DEPS_TARGET first. Libraries, headers, CMake packages and pkg-config
# modules are looked up in that prefix only, never on the build machine.

# The toolchain file is read again for every check CMake compiles; those
# inner projects get the prefix through the environment.
if(NOT VARNOK_DEPS_PREFIX AND DEFINED ENV{VARNOK_DEPS_PREFIX})
    set(VARNOK_DEPS_PREFIX "$ENV{VARNOK_DEPS_PREFIX}")
endif()
set(VARNOK_DEPS_PREFIX "${VARNOK_DEPS_PREFIX}" CACHE PATH
    "Libraries built by scripts/build-deps ${VARNOK_DEPS_TARGET} (the path it prints)")
if(NOT EXISTS "${VARNOK_DEPS_PREFIX}/varnok-deps.stamp")
    message(FATAL_ERROR
        "VARNOK_DEPS_PREFIX ('${VARNOK_DEPS_PREFIX}') is not a finished prefix of scripts/build-deps ${VARNOK_DEPS_TARGET}; "
        "pass -DVARNOK_DEPS_PREFIX=\"$(scripts/build-deps ${VARNOK_DEPS_TARGET} | tail -n 1)\"")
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
