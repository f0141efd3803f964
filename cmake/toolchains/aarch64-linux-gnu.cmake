# Linux on ARM64 (aarch64); see linux-gnu-cross.cmake.
set(TAB2FIXED_CROSS_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
