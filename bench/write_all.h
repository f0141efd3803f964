// The one write loop of the benchmark's helper programs.
#pragma once

#include <unistd.h>

#include <cstddef>

// Writes all `count` bytes of `data` to `fd`; false when a write fails or
// stores nothing.
inline bool write_all(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t stored = write(fd, data, count);
    if (stored <= 0) return false;
    data += stored;
    count -= static_cast<std::size_t>(stored);
  }
  return true;
}
