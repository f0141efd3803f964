/*
 * Compares the path's text alone, so the descriptor returned need not be open.
 */
#include "textio/standard_names.h"

#include <cstring>

namespace tab2fixed {

int named_descriptor(const char* path) {
  if (std::strcmp(path, "/dev/stdin") == 0) return 0;
  if (std::strcmp(path, "/dev/stdout") == 0) return 1;
  if (std::strcmp(path, "/dev/stderr") == 0) return 2;
  constexpr const char FD_PREFIX[] = "/dev/fd/";
  if (std::strncmp(path, FD_PREFIX, sizeof FD_PREFIX - 1) != 0) return -1;
  const char* digits = path + sizeof FD_PREFIX - 1;
  // Without this, a bare "/dev/fd/" would name descriptor 0.
  if (*digits == '\0') return -1;
  long fd = 0;
  for (const char* d = digits; *d != '\0'; ++d) {
    // Tested before each digit is added, the bound keeps fd at most 10000009, within int.
    if (*d < '0' || *d > '9' || fd > 1000000) return -1;
    fd = fd * 10 + (*d - '0');
  }
  return static_cast<int>(fd);
}

}  // namespace tab2fixed
