#include "textio/text_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tab2fixed {

TextInput::TextInput(int fd, int open_error)
    : fd_(fd), open_error_(fd < 0 ? open_error : 0), ended_(fd < 0), file_(fd) {}

TextInput::~TextInput() { close(); }

int TextInput::refill() {
  next_ = end_ = buffer_;
  while (end_ == buffer_ && !ended_) {
    if (file_.fill() == 0) {
      ended_ = true;
      break;
    }
    // At most one buffer's worth of bytes is taken, so that even a block
    // without CR fits. A SUB among them ends the text there.
    const unsigned char* bytes = file_.head();
    std::size_t count = file_.available() < TEXT_BUFFER_SIZE ? file_.available() : TEXT_BUFFER_SIZE;
    if (const void* sub = std::memchr(bytes, SUB, count)) {
      count = static_cast<std::size_t>(static_cast<const unsigned char*>(sub) - bytes);
      ended_ = true;
    }
    file_.consume(count);
    // The runs between CRs are copied whole; the CRs are left behind.
    const unsigned char* const stop = bytes + count;
    while (bytes < stop) {
      const void* cr = std::memchr(bytes, CR, static_cast<std::size_t>(stop - bytes));
      const unsigned char* run_end = cr ? static_cast<const unsigned char*>(cr) : stop;
      std::size_t run = static_cast<std::size_t>(run_end - bytes);
      std::memcpy(end_, bytes, run);
      end_ += run;
      bytes = run_end + (cr ? 1 : 0);
    }
  }
  if (end_ == buffer_) return END_OF_INPUT;
  return *next_++;
}

bool TextInput::is_same_file(int fd) const {
  struct stat mine, theirs;
  if (fd_ < 0 || fstat(fd_, &mine) < 0 || fstat(fd, &theirs) < 0) return false;
  return S_ISREG(mine.st_mode) && mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

int TextInput::close() {
  if (fd_ < 0) return -1;
  int result = ::close(fd_);
  fd_ = -1;
  ended_ = true;
  return result < 0 ? -1 : 0;
}

TextInput open_input(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TextInput(-1, errno);
  struct stat status;
  int error = 0;
  if (fstat(fd, &status) < 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    ::close(fd);
    return TextInput(-1, error);
  }
  return TextInput(fd);
}

}  // namespace tab2fixed
