// Raw file access in large blocks beneath the 512-byte text buffers, so that
// one system call moves many text buffers' worth of bytes.
#pragma once

#include <cstddef>

namespace tab2fixed {

// Bytes moved by one read or write system call.
inline constexpr std::size_t FILE_BLOCK_SIZE = 16 * 1024;

// Reads a file descriptor one block at a time; borrows the descriptor.
class BlockReader {
 public:
  explicit BlockReader(int fd) : fd_(fd) {}

  // Reads the next block when the current one is used up; returns the bytes
  // now available, 0 at the end of the file or once a read has failed.
  std::size_t fill();

  // The bytes of the block not yet consumed, and how many there are.
  const unsigned char* head() const { return block_ + next_; }
  std::size_t available() const { return filled_ - next_; }

  // Marks the first `count` available bytes as taken.
  void consume(std::size_t count) { next_ += count; }

  // The errno of the first failed read, or 0 when none has failed.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  unsigned char block_[FILE_BLOCK_SIZE];
};

// Writes a file descriptor one block at a time; borrows the descriptor.
// After the first failed write it writes nothing more.
class BlockWriter {
 public:
  explicit BlockWriter(int fd) : fd_(fd) {}

  // Room left in the block, and where the next bytes go; commit() counts
  // the bytes placed there.
  std::size_t room() const { return FILE_BLOCK_SIZE - used_; }
  unsigned char* tail() { return block_ + used_; }
  void commit(std::size_t count) { used_ += count; }

  // Writes out all the block holds, retrying after a short write; returns 0,
  // or -1 once any write has failed.
  int flush();

  // The errno of the first failed write (ENOSPC for one that stored nothing
  // without saying why), or 0 when none has failed.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
  std::size_t used_ = 0;
  unsigned char block_[FILE_BLOCK_SIZE];
};

}  // namespace tab2fixed
