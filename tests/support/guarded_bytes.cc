/*
 * Maps whole pages for the requested bytes plus one page more, bars that last page from access,
 * and unmaps everything on destruction; without sys/mman.h it maps nothing.
 */
#include "support/guarded_bytes.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#define TAB2FIXED_GUARD_PAGES 1
#endif

namespace tab2fixed::testing {

#if TAB2FIXED_GUARD_PAGES

bool guard_pages_available() { return true; }

GuardedBytes::GuardedBytes(std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t usable = (size + page - 1) / page * page;
  void* mapping = mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  mapped_ = usable + page;
  end_ = static_cast<char8_t*>(mapping) + usable;
  // When this fails begin_ stays null, yet the destructor still unmaps; otherwise, with 4096-byte
  // pages, 80 bytes begin at offset 4016.
  if (mprotect(end_, page, PROT_NONE) != 0) return;
  begin_ = end_ - size;
}

GuardedBytes::~GuardedBytes() {
  if (mapping_ != nullptr) munmap(mapping_, mapped_);
}

#else

bool guard_pages_available() { return false; }

GuardedBytes::GuardedBytes(std::size_t) {}

GuardedBytes::~GuardedBytes() {}

#endif

}  // namespace tab2fixed::testing
