// Memory that ends at a page with no access, where the system can make
// one: a read one byte further than a routine promises faults at once,
// where in ordinary memory it would pass unseen.
#pragma once

#include <cstddef>

namespace tab2fixed::testing {

// True where GuardedBytes can be made (POSIX systems, with mmap).
bool guard_pages_available();

// `size` bytes that can be read and written, the last of them right before
// a page that cannot be touched; all of them NUL at first.
class GuardedBytes {
 public:
  explicit GuardedBytes(std::size_t size);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  // The first byte, or nullptr when the memory could not be made.
  char8_t* begin() const { return begin_; }
  // The first byte of the page with no access.
  char8_t* end() const { return end_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  char8_t* begin_ = nullptr;
  char8_t* end_ = nullptr;
};

}  // namespace tab2fixed::testing
