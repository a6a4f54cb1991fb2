# Cross build for 64-bit Windows with MinGW-w64 on Linux. Tests run through wine.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The libraries that Debian ships only for Linux are cross-built by scripts/build-windows into
# VOXMERE_WINDOWS_DEPS (default: build-windows-deps/prefix); only that prefix and the MinGW
# sysroot are searched, never the host's /usr/include or /usr/lib.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_voxmere_triplet x86_64-w64-mingw32)
# The posix thread model: the default win32 one has no std::thread in GCC 12.
set(CMAKE_C_COMPILER ${_voxmere_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_voxmere_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_voxmere_triplet}-windres)
set(CMAKE_AR ${_voxmere_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_voxmere_triplet}-ranlib CACHE FILEPATH "")

if(NOT DEFINED VOXMERE_WINDOWS_DEPS)
  if(DEFINED ENV{VOXMERE_WINDOWS_DEPS})
    set(VOXMERE_WINDOWS_DEPS "$ENV{VOXMERE_WINDOWS_DEPS}")
  else()
    get_filename_component(VOXMERE_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows-deps/prefix" ABSOLUTE)
  endif()
endif()
# try_compile projects re-read this file; hand the prefix on to them.
set(ENV{VOXMERE_WINDOWS_DEPS} "${VOXMERE_WINDOWS_DEPS}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VOXMERE_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${_voxmere_triplet} "${VOXMERE_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must describe the cross-built libraries, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${VOXMERE_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Header-only libraries copied into the prefix are found like system headers.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${VOXMERE_WINDOWS_DEPS}/include")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${VOXMERE_WINDOWS_DEPS}/include")

# A statically linked runtime: the executables import only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# Test discovery runs the test programs; under wine that belongs to the test run, not the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
