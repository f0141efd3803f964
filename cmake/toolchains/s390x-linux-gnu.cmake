# Linux on IBM Z (s390x), big-endian; see linux-gnu-cross.cmake.
set(TAB2FIXED_CROSS_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
