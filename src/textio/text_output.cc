/*
 * Buffers outgoing bytes and delivers them in blocks to either a file descriptor or a ByteSink.
 * Characters gather between buffer_ and limit_, with tail_ marking the end of what is pending;
 * flush() passes that on and rewinds to the start. Failures are remembered in the stream rather
 * than thrown, so a writing loop can run on and learn the outcome from close() or error().
 * create_output() decides whether a path may be written before any stream holds its descriptor.
 */
#include "textio/text_output.h"

#include <algorithm>
#include <cerrno>

namespace tab2fixed {

// put_spaces() copies all BUFFER_SLACK entries even for a shorter run, so each entry must be a
// space; one left out of this list would be a zero byte.
const char8_t TextOutput::SPACES[BUFFER_SLACK] = {
    u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ',
    u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' ', u8' '};

TextOutput::TextOutput(int fd, int open_error, bool is_input_file, std::size_t capacity, LineEnd line_end)
    : fd_(fd),
      open_error_(fd < 0 ? open_error : 0),
      is_input_file_(is_input_file),
      line_end_(line_end),
      limit_(buffer_ + buffer_capacity(capacity)) {}

TextOutput::TextOutput(ByteSink& sink, std::size_t capacity, LineEnd line_end)
    : TextOutput(-1, 0, false, capacity, line_end) {
  sink_ = &sink;
}

TextOutput::~TextOutput() { close(); }

int TextOutput::error() const {
  if (open_error_ != 0) return open_error_;
  if (write_error_ != 0) return write_error_;
  return close_error_;
}

char8_t* TextOutput::flush(char8_t* tail) {
  if (sink_ != nullptr) {
    if (tail > buffer_) sink_->store(buffer_, static_cast<std::size_t>(tail - buffer_));
  } else {
    store(buffer_, tail);
  }
  // The buffer counts as empty even after a failed write, so the loops that wait for room still
  // finish.
  return buffer_;
}

void TextOutput::store(const char8_t* rest, const char8_t* end) {
  while (rest < end && fd_ >= 0 && write_error_ == 0) {
    const std::ptrdiff_t stored = write_file(fd_, rest, static_cast<std::size_t>(end - rest));
    if (stored <= 0) {
      // A write that stores nothing without saying why has met a full device.
      write_error_ = stored < 0 ? errno : ENOSPC;
      break;
    }
    // A short write stored part of the buffer: the rest is tried again, and
    // that attempt tells why the device took no more.
    rest += stored;
  }
}

void TextOutput::write_stored(const char8_t* bytes, std::size_t count) {
  // Pending bytes go first, or the new ones would overtake them.
  tail_ = flush(tail_);
  if (sink_ != nullptr) {
    sink_->store(bytes, count);
  } else {
    store(bytes, bytes + count);
  }
}

char8_t* TextOutput::write_in_parts(char8_t* tail, const char8_t* run, std::size_t count) {
  while (count > 0) {
    if (tail == limit_) tail = flush(tail);
    // With 3 bytes of room and a run of 10, this pass takes 3 and the next starts on an emptied
    // buffer.
    std::size_t part = std::min(count, static_cast<std::size_t>(limit_ - tail));
    std::memcpy(tail, run, part);
    tail += part;
    run += part;
    count -= part;
  }
  return tail;
}

char8_t* TextOutput::put_spaces_in_parts(char8_t* tail, std::size_t count) {
  while (count > 0) {
    if (tail == limit_) tail = flush(tail);
    std::size_t part = std::min(count, static_cast<std::size_t>(limit_ - tail));
    std::memset(tail, SPACE, part);
    tail += part;
    count -= part;
  }
  return tail;
}

int TextOutput::close() {
  if (!is_open()) return -1;
  tail_ = flush(tail_);
  if (sink_ != nullptr) {
    sink_ = nullptr;
    return 0;
  }
  int result = failed() ? -1 : 0;
  // The descriptor is closed even after a failed write, whose errno then stays the one reported.
  if (close_file(fd_) < 0 && result == 0) {
    close_error_ = errno;
    result = -1;
  }
  // A second close(), such as the destructor's, now finds the stream not open and cannot close a
  // reused descriptor number.
  fd_ = -1;
  return result;
}

TextOutput create_output(const char* path, const FileIdentity* source, std::size_t capacity, LineEnd line_end) {
  // The file is opened without O_TRUNC and truncated only once it is known
  // not to be the input, so a refused output keeps every byte.
  bool inherited;
  int fd = open_for_writing(path, &inherited);
  if (fd < 0) return TextOutput(-1, errno, false, capacity, line_end);
  FileIdentity identity;
  int error = 0;
  if (identify(fd, &identity) < 0) {
    // Kept now because close_file() below may change errno.
    error = errno;
  } else if (source != nullptr && is_same_file(*source, identity)) {
    close_file(fd);
    // The error is 0 here, so only is_input_file() tells the caller why the stream is not open.
    return TextOutput(-1, 0, true, capacity, line_end);
  } else if (!inherited && identity.kind == FileKind::regular && truncate_file(fd) < 0) {
    error = errno;
  }
  if (error != 0) {
    close_file(fd);
    return TextOutput(-1, error, false, capacity, line_end);
  }
  return TextOutput(fd, 0, false, capacity, line_end);
}

}  // namespace tab2fixed
