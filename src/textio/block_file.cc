#include "textio/block_file.h"

#include <cerrno>
#include <unistd.h>

namespace tab2fixed {

std::size_t BlockReader::fill() {
  if (next_ < filled_) return filled_ - next_;
  next_ = filled_ = 0;
  if (error_ != 0) return 0;
  ssize_t got;
  do {
    got = ::read(fd_, block_, sizeof block_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    error_ = errno;
    return 0;
  }
  filled_ = static_cast<std::size_t>(got);
  return filled_;
}

int BlockWriter::flush() {
  const unsigned char* rest = block_;
  while (used_ > 0 && error_ == 0) {
    ssize_t stored = ::write(fd_, rest, used_);
    if (stored < 0 && errno == EINTR) continue;
    if (stored <= 0) {
      error_ = stored < 0 ? errno : ENOSPC;
      break;
    }
    // A short write stored part of the block: the rest is tried again, and
    // that attempt tells why the device took no more.
    rest += stored;
    used_ -= static_cast<std::size_t>(stored);
  }
  if (error_ != 0) {
    used_ = 0;
    return -1;
  }
  return 0;
}

}  // namespace tab2fixed
