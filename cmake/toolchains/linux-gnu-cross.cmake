# Cross-builds for Linux on TAB2FIXED_CROSS_ARCH with Debian's
# g++-ARCH-linux-gnu; the tests run under qemu-user (Debian: qemu-user),
# with the target's libraries from /usr/ARCH-linux-gnu. Included by the
# toolchain file of each processor.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TAB2FIXED_CROSS_ARCH})
set(CMAKE_C_COMPILER ${TAB2FIXED_CROSS_ARCH}-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER ${TAB2FIXED_CROSS_ARCH}-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TAB2FIXED_CROSS_ARCH}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${TAB2FIXED_CROSS_ARCH};-L;/usr/${TAB2FIXED_CROSS_ARCH}-linux-gnu)
