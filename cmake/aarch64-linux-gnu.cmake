# 64-bit ARM Linux from Debian: the cross compilers of g++-aarch64-linux-gnu and
# the arm64 libraries of the same mirror (dpkg --add-architecture arm64), which
# sit in the multiarch folders beside the build machine's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config reads the arm64 .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Programs the build runs (JUCE's LV2 description step) run under qemu; the
# arm64 loader and libraries are the multiarch ones.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
# No fused multiply-adds: amd64 rounds every product and sum on its own, and
# so must arm64 for the same numbers.
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off")
# Debian's JUCE (module sources and CMake helpers, the same for every target)
# sits in the build machine's multiarch folder.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE CMake package")
