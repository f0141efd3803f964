#include "textio/text_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tab2fixed {

TextOutput::TextOutput(int fd, int open_error) : TextOutput(fd, open_error, false) {}

TextOutput::TextOutput(int fd, int open_error, bool is_input_file)
    : fd_(fd), open_error_(fd < 0 ? open_error : 0), is_input_file_(is_input_file), file_(fd) {
  // A stream that failed to open has its buffer full, so that put() goes to
  // write_out(), which refuses.
  if (fd < 0) tail_ = buffer_ + TEXT_BUFFER_SIZE;
}

TextOutput::~TextOutput() { close(); }

int TextOutput::error() const {
  if (open_error_ != 0) return open_error_;
  if (file_.error() != 0) return file_.error();
  return close_error_;
}

int TextOutput::write_out() {
  if (fd_ < 0 || file_.error() != 0) return -1;
  // Each byte takes at most two in the block, so a block with room for two
  // buffers can take this one whole.
  if (file_.room() < 2 * TEXT_BUFFER_SIZE && file_.flush() < 0) return -1;
  // The runs up to and including each LF are copied whole, with a CR put
  // in before the LF.
  unsigned char* stored = file_.tail();
  const char8_t* text = buffer_;
  const char8_t* const stop = tail_;
  while (text < stop) {
    const void* lf = std::memchr(text, LF, static_cast<std::size_t>(stop - text));
    const char8_t* run_end = lf ? static_cast<const char8_t*>(lf) : stop;
    std::size_t run = static_cast<std::size_t>(run_end - text);
    std::memcpy(stored, text, run);
    stored += run;
    text = run_end;
    if (lf) {
      *stored++ = CR;
      *stored++ = LF;
      ++text;
    }
  }
  file_.commit(static_cast<std::size_t>(stored - file_.tail()));
  tail_ = buffer_;
  return 0;
}

int TextOutput::close() {
  if (fd_ < 0) return -1;
  int result = write_out() < 0 || file_.flush() < 0 ? -1 : 0;
  if (::close(fd_) < 0 && result == 0) {
    close_error_ = errno;
    result = -1;
  }
  fd_ = -1;
  tail_ = buffer_ + TEXT_BUFFER_SIZE;
  return result;
}

TextOutput create_output(const char* path, const TextInput* source) {
  // The file is opened without O_TRUNC and truncated only once it is known
  // not to be the input, so a refused output keeps every byte.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return TextOutput(-1, errno);
  if (source != nullptr && source->is_same_file(fd)) {
    ::close(fd);
    return TextOutput(-1, 0, true);
  }
  struct stat status;
  int error = 0;
  if (fstat(fd, &status) < 0) {
    error = errno;
  } else if (S_ISREG(status.st_mode) && ftruncate(fd, 0) < 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    return TextOutput(-1, error);
  }
  return TextOutput(fd);
}

TextOutput create_output(const char* path) { return create_output(path, nullptr); }

}  // namespace tab2fixed
