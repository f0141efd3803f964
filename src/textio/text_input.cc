#include "textio/text_input.h"

#include <cerrno>
#include <cstring>


namespace tab2fixed {

TextInput::TextInput(int fd, int open_error, std::size_t capacity)
    : fd_(fd), error_(fd < 0 ? open_error : 0), ended_(fd < 0), capacity_(buffer_capacity(capacity)) {
  // The cell before the text is compared before anything is read into it.
  // The slack after it is left as it is (see BUFFER_SLACK): touching it
  // would cost a page at every start.
  storage_[0] = 0;
}

TextInput::~TextInput() { close(); }

TextInput::Refilled TextInput::get_past_cr(const char8_t* next) {
  for (;;) {
    while (next < end_) {
      int c = *next++;
      if (c != CR) return {c, next, end_};
    }
    if (ended_) return {END_OF_INPUT, next, end_};
    next = end_ = buffer_;
    if (halt_on_ != nullptr && *halt_on_ != 0) {
      ended_ = true;
      return {END_OF_INPUT, next, end_};
    }
    const std::ptrdiff_t got = read_file(fd_, buffer_, capacity_);
    if (got <= 0) {
      if (got < 0) error_ = errno;
      ended_ = true;
      return {END_OF_INPUT, next, end_};
    }
    end_ = buffer_ + got;
    // The first SUB ends the text there; the file is not read any further.
    if (void* sub = std::memchr(buffer_, SUB, static_cast<std::size_t>(got))) {
      end_ = static_cast<char8_t*>(sub);
      ended_ = true;
    }
  }
}

TextInput::Refilled TextInput::read_ahead(const char8_t* next) {
  if (ended_) return {0, next, end_};
  if (halt_on_ != nullptr && *halt_on_ != 0) {
    ended_ = true;
    return {0, next, end_};
  }
  const std::size_t kept = static_cast<std::size_t>(end_ - next);
  if (static_cast<std::size_t>(buffer_ + TEXT_BUFFER_SIZE - end_) < capacity_ && next > buffer_) {
    // The byte before next is kept too: a cursor compares it with the
    // character it returned last.
    storage_[0] = next[-1];
    std::memmove(buffer_, next, kept);
    next = buffer_;
    end_ = buffer_ + kept;
  }
  char8_t* const added = buffer_ + (end_ - buffer_);
  const std::size_t room = static_cast<std::size_t>(buffer_ + TEXT_BUFFER_SIZE - end_);
  if (room == 0) return {0, next, end_};
  const std::ptrdiff_t got = read_file(fd_, added, room < capacity_ ? room : capacity_);
  if (got <= 0) {
    if (got < 0) error_ = errno;
    ended_ = true;
    return {0, next, end_};
  }
  end_ += got;
  if (const void* sub = std::memchr(added, SUB, static_cast<std::size_t>(got))) {
    end_ = static_cast<const char8_t*>(sub);
    ended_ = true;
  }
  return {end_ > added ? 1 : 0, next, end_};
}

int TextInput::close() {
  if (fd_ < 0) return -1;
  int result = close_file(fd_);
  fd_ = -1;
  ended_ = true;
  next_ = end_ = buffer_;
  return result < 0 ? -1 : 0;
}

TextInput open_input(const char* path, std::size_t capacity) {
  bool inherited;
  int fd = open_for_reading(path, &inherited);
  if (fd < 0) return TextInput(-1, errno);
  FileIdentity identity;
  int error = 0;
  if (identify(fd, &identity) < 0) {
    error = errno;
  } else if (identity.kind == FileKind::directory) {
    error = EISDIR;
  }
  if (error != 0) {
    close_file(fd);
    return TextInput(-1, error);
  }
  return TextInput(fd, identity, capacity);
}

}  // namespace tab2fixed
