# Cross-build for 32-bit Windows with Debian's g++-mingw-w64-i686, running
# the built programs (tests, host, discovery) under Wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# The posix thread model of the compiler is used: it has std::thread and
# std::mutex, which the tests use.  Its runtime (libgcc, libstdc++,
# winpthreads) is linked statically into every module (see CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZUZUVIZ_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZUZUVIZ_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUZUVIZ_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUZUVIZ_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${ZUZUVIZ_MINGW_TRIPLET}-objdump)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZUZUVIZ_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every Windows program of the build runs through this wrapper: Wine, quiet,
# with a prefix of the build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
