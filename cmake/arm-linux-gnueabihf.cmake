# Cross build for 32-bit ARM Linux (armhf: the 32-bit Raspberry Pi OS, which
# most Raspberry Pis run, or Debian armhf) with Debian's cross toolchain
# (g++-arm-linux-gnueabihf) and the armhf libraries of a multiarch install
# (libgtest-dev:armhf, ...). As for aarch64 (aarch64-linux-gnu.cmake): the
# built programs and tests run here under qemu-user, which CMake puts in
# front of each test and the tests in front of each program they start.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# Without -L, so that the programs see the host's root as drive Z:; the armhf
# loader and libraries are at their multiarch places.
find_program(SIFTER_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SIFTER_QEMU_ARM})

# Find the armhf libraries only, and the host's programs.
set(CMAKE_FIND_ROOT_PATH /usr/${CMAKE_LIBRARY_ARCHITECTURE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig")
