# Cross build for 64-bit ARM Linux (a Raspberry Pi's Raspberry Pi OS or
# Debian arm64) with Debian's cross toolchain (g++-aarch64-linux-gnu) and
# the arm64 libraries of a multiarch install (libgtest-dev:arm64, ...).
# The built programs and tests run here under qemu-user: CMake puts the
# emulator in front of each test, and the tests in front of each program
# they start. Without binfmt_misc nothing else would run them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Without -L: qemu would then take /usr/aarch64-linux-gnu for the root of
# every path, and the programs' drive Z: (the host root) would list the
# wrong files. The arm64 loader and libraries are at their multiarch places.
find_program(SIFTER_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SIFTER_QEMU_AARCH64})

# Find the arm64 libraries only, and the host's programs.
set(CMAKE_FIND_ROOT_PATH /usr/${CMAKE_LIBRARY_ARCHITECTURE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig")
